#include <zrdconv/picture_fit.h>

#include <algorithm>

#include "files/native_file.h"
#include "picture/bmp_reader.h"
#include "picture/cell_sums.h"
#include "picture/picture_rules.h"
#include "picture/png_reader.h"
#include "picture/pnm_reader.h"

namespace zrdconv {

PictureStatus DecodeFittedPicture(const std::uint8_t* data, std::size_t size, FitSizes sizes, FittedGrays& grays)
{
    detail::CellSums sums;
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

int GrayOfWide(std::uint16_t value) { return static_cast<int>((value * 255u + 32767u) / 65535u); }

int StretchTopLevel(int seaLevel, bool reduce)
{
    const int top = static_cast<int>(kMaxHeight);
    return reduce ? std::max(1, top - seaLevel) : top;
}

void FittedLevels(const FittedGrays& grays, bool stretch, int topLevel, LevelGrid& levels)
{
    const auto [lowest, highest] = std::minmax_element(grays.begin(), grays.end());
    const std::uint32_t low = *lowest;
    const std::uint32_t range = *highest - low;
    for (std::size_t cell = 0; cell < grays.size(); ++cell) {
        if (!stretch || range == 0) {
            levels[cell] = static_cast<std::uint8_t>(LevelOfGray(GrayOfWide(grays[cell])));
            continue;
        }
        const std::uint64_t above = grays[cell] - low;
        levels[cell] = static_cast<std::uint8_t>((2 * above * static_cast<std::uint64_t>(topLevel) + range) / (std::uint64_t{2} * range));
    }
}

int PatchFitted(TerrainMap& map, const FittedGrays& grays, bool stretch, bool reduce)
{
    LevelGrid levels;
    FittedLevels(grays, stretch, StretchTopLevel(map.SeaLevel(), reduce), levels);
    return PatchLevels(map, levels, reduce);
}

}  // namespace zrdconv
