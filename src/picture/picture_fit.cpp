#include <zrdconv/picture_fit.h>

#include <memory>
#include <new>

#include "files/native_file.h"
#include "picture/bmp_reader.h"
#include "picture/cell_sums.h"
#include "picture/picture_rules.h"
#include "picture/png_reader.h"
#include "picture/pnm_reader.h"

namespace zrdconv {

PictureStatus DecodeFittedPicture(const std::uint8_t* data, std::size_t size, FitSizes sizes, FittedGrays& grays)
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
    switch (PictureFormatOf(data, size)) {
    case PictureFormat::kBmp:
        status = detail::FitBmp(data, size, sizes, sums);
        scale = 257;
        break;
    case PictureFormat::kPng: status = detail::FitPng(data, size, sizes, sums); break;
    case PictureFormat::kPnm: status = detail::FitPnm(data, size, sizes, sums); break;
    case PictureFormat::kUnknown:
        return detail::Corrupt(size == 0 ? "empty file" : "not a BMP, PNG or PNM file");
    }
    if (status.result == PictureResult::kOk) {
        sums.Means(scale, grays);
        status.width = sums.Width();
        status.height = sums.Height();
    }
    return status;
}

PictureStatus FitPicture(const char* path, FitSizes sizes, FittedGrays& grays)
{
    detail::FileBytes file;
    const PictureStatus read = detail::ReadPictureFile(path, file);
    if (read.result != PictureResult::kOk) {
        return read;
    }
    return DecodeFittedPicture(file.data.get(), file.size, sizes, grays);
}

}  // namespace zrdconv
