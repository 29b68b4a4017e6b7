#include <zrdconv/picture_fit.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <new>

#include "files/native_file.h"
#include "picture/bmp_reader.h"
#include "picture/byte_cursor.h"
#include "picture/cell_sums.h"
#include "picture/picture_rules.h"
#include "picture/png_reader.h"
#include "picture/pnm_reader.h"

namespace zrdconv {

namespace {

// A reader's pieces as the cursor's stream.
class ReaderStream final : public detail::ByteStream {
public:
    ReaderStream(PictureReader read, void* context) : read_(read), context_(context) {}

    std::ptrdiff_t Read(std::uint8_t* out, std::size_t count) override { return read_(context_, out, count); }

private:
    PictureReader read_;
    void* context_;
};

std::ptrdiff_t ReadFile(void* file, std::uint8_t* out, std::size_t count)
{
    auto* stream = static_cast<std::FILE*>(file);
    const std::size_t got = std::fread(out, 1, count, stream);
    return std::ferror(stream) != 0 ? -1 : static_cast<std::ptrdiff_t>(got);
}

// Fits the picture that `in` reads from its start.
PictureStatus FitFrom(detail::ByteCursor& in, FitSizes sizes, FittedGrays& grays)
{
    // The sums are 64 KiB: on the heap, not on a stack that may be small
    // (a thread's, or WebAssembly's).
    const std::unique_ptr<detail::CellSums> cellSums(new (std::nothrow) detail::CellSums);
    if (!cellSums) {
        return detail::NoMemory();
    }
    detail::CellSums& sums = *cellSums;
    PictureStatus status;
    // BMP samples have at most 8 bits, and are summed as grays; the others
    // as 16-bit values.
    std::uint32_t scale = 1;
    const std::size_t signature = in.size() < 8 ? in.size() : 8;
    const std::uint8_t* first = in.Peek(signature);
    switch (first != nullptr ? PictureFormatOf(first, signature) : PictureFormat::kUnknown) {
    case PictureFormat::kBmp:
        status = detail::FitBmp(in, sizes, sums);
        scale = 257;
        break;
    case PictureFormat::kPng: status = detail::FitPng(in, sizes, sums); break;
    case PictureFormat::kPnm: status = detail::FitPnm(in, sizes, sums); break;
    case PictureFormat::kUnknown:
        status = detail::Corrupt(in.size() == 0 ? "empty file" : "not a BMP, PNG or PNM file");
        break;
    }
    // What stopped the reading, when it was not the file's content.
    switch (in.failure()) {
    case detail::ByteCursor::Failure::kNone: break;
    case detail::ByteCursor::Failure::kReadError: return detail::CannotRead("read error");
    case detail::ByteCursor::Failure::kNoMemory: return detail::NoMemory();
    case detail::ByteCursor::Failure::kBackwards: return detail::Corrupt("not readable in one pass");
    }
    // A stream that ends before the size it was said to have (a file cut
    // short while it is read) leaves its last samples unread: the reader
    // got zeros for them, which are no picture.
    if (status.result == PictureResult::kOk && !in.ok()) {
        return detail::Corrupt("truncated");
    }
    if (status.result == PictureResult::kOk) {
        sums.Means(scale, grays);
        status.width = sums.Width();
        status.height = sums.Height();
    }
    return status;
}

}  // namespace

PictureStatus DecodeFittedPicture(const std::uint8_t* data, std::size_t size, FitSizes sizes, FittedGrays& grays)
{
    detail::ByteCursor in(data, size);
    return FitFrom(in, sizes, grays);
}

PictureStatus FitPictureStream(PictureReader read, void* context, std::uint64_t size, FitSizes sizes,
                               FittedGrays& grays)
{
    if (size > kMaxFitFile || size > SIZE_MAX) {
        return detail::Corrupt("file too large");
    }
    ReaderStream stream(read, context);
    detail::ByteCursor in(stream, static_cast<std::size_t>(size));
    return FitFrom(in, sizes, grays);
}

PictureStatus FitPicture(const char* path, FitSizes sizes, FittedGrays& grays)
{
    std::FILE* file = detail::OpenForReading(path);
    if (file == nullptr) {
        return detail::CannotRead("cannot open the file");
    }
    bool regular = false;
    std::uint64_t size = 0;
    if (!detail::RegularFileSize(file, regular, size)) {
        (void)std::fclose(file);  // only read from
        return detail::CannotRead("read error");
    }
    if (!regular) {
        // A pipe or a device tells no size: read whole, as a plain read is.
        detail::FileBytes bytes;
        const PictureStatus read = detail::ReadPictureStream(file, bytes);
        return read.result != PictureResult::kOk ? read : DecodeFittedPicture(bytes.data.get(), bytes.size, sizes, grays);
    }
    // A regular file is read as a stream: its memory is a window of a few
    // rows, whatever its size.
    (void)std::setvbuf(file, nullptr, _IONBF, 0);  // the window is the buffer
    const PictureStatus status = FitPictureStream(ReadFile, file, size, sizes, grays);
    if (std::fclose(file) != 0 && status.result == PictureResult::kOk) {
        return detail::CannotRead("read error");
    }
    return status;
}

}  // namespace zrdconv
