#include <zrdconv/picture.h>

#include <cstring>

#include "files/native_file.h"
#include "picture/bmp_reader.h"
#include "picture/picture_rules.h"
#include "picture/png_reader.h"
#include "picture/pnm_reader.h"

namespace zrdconv {

namespace {

// No picture of the heights comes near this; a larger file is not one.
constexpr std::size_t kMaxPictureFile = std::size_t{256} << 20;

PictureStatus CannotRead(const char* reason)
{
    PictureStatus status = detail::Corrupt(reason);
    status.result = PictureResult::kCannotOpen;
    return status;
}

}  // namespace

PictureStatus DecodePicture(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    static const std::uint8_t kPngSignature[4] = {0x89, 'P', 'N', 'G'};
    if (size == 0) {
        return detail::Corrupt("empty file");
    }
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return detail::DecodeBmp(data, size, target);
    }
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        return detail::DecodePng(data, size, target);
    }
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') {
        return detail::DecodePnm(data, size, target);
    }
    return detail::Corrupt("not a BMP, PNG or PNM file");
}

PictureStatus ReadPicture(const char* path, const GrayTarget& target)
{
    detail::FileBytes file;
    switch (detail::ReadWholeFile(path, kMaxPictureFile, file)) {
    case detail::ReadResult::kOk: break;
    case detail::ReadResult::kCannotOpen: return CannotRead("cannot open the file");
    case detail::ReadResult::kReadError: return CannotRead("read error");
    case detail::ReadResult::kTooLarge: return detail::Corrupt("file too large");
    case detail::ReadResult::kNoMemory: return detail::NoMemory();
    }
    return DecodePicture(file.data.get(), file.size, target);
}

}  // namespace zrdconv
