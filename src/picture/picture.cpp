/*
 * Recognises BMP, PNG and PNM data by its first bytes and hands it to the matching decoder. It
 * also reads a whole picture file into memory for that. ReadPicture joins the two steps: the file
 * is read, up to kMaxPictureFile bytes, and then decoded into the caller's target.
 */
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

}  // namespace

PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    // Only the leading "BM" is checked; the BMP reader judges the rest.
    if (size >= 2 && data[0] == 'B' && data[1] == 'M') {
        return PictureFormat::kBmp;
    }
    if (size >= sizeof kPngSignature && std::memcmp(data, kPngSignature, sizeof kPngSignature) == 0) {
        return PictureFormat::kPng;
    }
    // Any of P1 to P7 counts here; the PNM reader decides which of them it can read.
    if (size >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') {
        return PictureFormat::kPnm;
    }
    return PictureFormat::kUnknown;
}

PictureStatus DecodePicture(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    switch (PictureFormatOf(data, size)) {
    case PictureFormat::kBmp: return detail::DecodeBmp(data, size, target);
    case PictureFormat::kPng: return detail::DecodePng(data, size, target);
    case PictureFormat::kPnm: return detail::DecodePnm(data, size, target);
    case PictureFormat::kUnknown: break;
    }
    // An empty file gets its own message, as no signature can match zero bytes.
    return detail::Corrupt(size == 0 ? "empty file" : "not a BMP, PNG or PNM file");
}

namespace detail {

PictureStatus ReadPictureFile(const char* path, FileBytes& file)
{
    std::FILE* stream = OpenForReading(path);
    if (stream == nullptr) {
        return CannotRead("cannot open the file");
    }
    return ReadPictureStream(stream, file);
}

PictureStatus ReadPictureStream(std::FILE* stream, FileBytes& file)
{
    // Each failure of the whole read maps to its own status; a stream longer than kMaxPictureFile
    // is reported as corrupt rather than read.
    switch (ReadWholeStream(stream, kMaxPictureFile, file)) {
    case ReadResult::kOk: break;
    case ReadResult::kCannotOpen: return detail::CannotRead("cannot open the file");
    case ReadResult::kReadError: return detail::CannotRead("read error");
    case ReadResult::kTooLarge: return Corrupt("file too large");
    case ReadResult::kNoMemory: return NoMemory();
    }
    return PictureStatus{};
}

}  // namespace detail

PictureStatus ReadPicture(const char* path, const GrayTarget& target)
{
    detail::FileBytes file;
    const PictureStatus read = detail::ReadPictureFile(path, file);
    if (read.result != PictureResult::kOk) {
        return read;
    }
    // The decode reads from file's bytes, which stay held until this returns.
    return DecodePicture(file.data.get(), file.size, target);
}

}  // namespace zrdconv
