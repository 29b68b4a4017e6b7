// libFuzzer target: arbitrary bytes as a picture of the heights, through
// the real readers (BMP, PNG, PGM/PPM, told apart by their first bytes).
//
// Every input must come back with a result, never a crash, an overrun or
// a leak (the sanitizers watch for those), and the result must hold:
//   - success fills every pixel of the target (the buffer is poisoned
//     first, and a second decode into a differently poisoned buffer must
//     give the same grays);
//   - the size error reports dimensions other than the target's;
//   - any other failure names a reason.
// The fitting reader takes the same bytes, and must hold too:
//   - the same bytes give the same cells, whatever the buffer held;
//   - a size beyond the limits is reported as such, with that size;
//   - a picture of the map's size that the plain read takes is fitted to
//     exactly the grays that read gives.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>

namespace {

void Check(bool condition, const char* what)
{
    if (!condition) {
        (void)std::fprintf(stderr, "invariant broken: %s\n", what);
        std::abort();
    }
}

constexpr int kWidth = 128;
constexpr int kHeight = 64;

void CheckFit(const std::uint8_t* data, std::size_t size, const std::uint8_t* plainGrays)
{
    static zrdconv::FittedGrays first;
    static zrdconv::FittedGrays second;
    first.fill(0xA5A5);
    second.fill(0x5A5A);
    using zrdconv::FitSizes;
    using zrdconv::PictureResult;
    const zrdconv::PictureStatus status = zrdconv::DecodeFittedPicture(data, size, FitSizes::kAny, first);
    const zrdconv::PictureStatus again = zrdconv::DecodeFittedPicture(data, size, FitSizes::kAny, second);
    Check(status.result == again.result, "the same bytes give the same fit");
    switch (status.result) {
    case PictureResult::kOk: Check(first == second, "every cell is written"); break;
    case PictureResult::kTooLarge:
        Check(status.width > zrdconv::kMaxFitSide || status.height > zrdconv::kMaxFitSide,
              "the limit error names a size beyond the limits");
        break;
    case PictureResult::kCorrupt:
        Check(status.reason != nullptr && status.reason[0] >= 'a' && status.reason[0] <= 'z',
              "a reason in lower case");
        break;
    default: Check(false, "no other result of a fit from memory");
    }
    if (plainGrays != nullptr) {
        Check(status.result == PictureResult::kOk, "a picture read plainly is fitted too");
        std::size_t cell = 0;  // column by column, as the map keeps them
        for (std::size_t x = 0; x < std::size_t{kWidth}; ++x) {
            for (std::size_t y = 0; y < std::size_t{kHeight}; ++y, ++cell) {
                Check(zrdconv::GrayOfWide(first[cell]) == plainGrays[y * std::size_t{kWidth} + x],
                      "a map-sized picture is fitted to the grays of its plain read");
            }
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static std::uint8_t first[kWidth * kHeight];
    static std::uint8_t second[kWidth * kHeight];
    std::memset(first, 0xA5, sizeof first);
    std::memset(second, 0x5A, sizeof second);
    const zrdconv::PictureStatus status = zrdconv::DecodePicture(data, size, {kWidth, kHeight, first});
    const zrdconv::PictureStatus again = zrdconv::DecodePicture(data, size, {kWidth, kHeight, second});
    Check(status.result == again.result, "the same bytes give the same result");
    switch (status.result) {
    case zrdconv::PictureResult::kOk:
        Check(std::memcmp(first, second, sizeof first) == 0, "every pixel is written");
        break;
    case zrdconv::PictureResult::kWrongSize:
        Check(status.width != kWidth || status.height != kHeight, "the size error names another size");
        Check(status.width == again.width && status.height == again.height, "the same size twice");
        break;
    case zrdconv::PictureResult::kCorrupt:
        Check(status.reason != nullptr && status.reason[0] >= 'a' && status.reason[0] <= 'z',
              "a reason in lower case");
        break;
    default:
        Check(false, "no other result from memory");
    }
    CheckFit(data, size, status.result == zrdconv::PictureResult::kOk ? first : nullptr);
    return 0;
}
