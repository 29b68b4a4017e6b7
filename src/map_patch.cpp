#include <zrdconv/map_patch.h>

#include <algorithm>
#include <cstddef>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

namespace {
constexpr int kMaxHeight = 31;
constexpr int kGrayPerLevel = 8;
}  // namespace

int LevelOfGray(int gray) { return std::min(kMaxHeight, (gray + kGrayPerLevel / 2) / kGrayPerLevel); }

int PatchedHeight(int level, int oldHeight, int seaLevel, bool reduce)
{
    if (!reduce) {
        return level;
    }
    if (level > 0) {
        return std::min(kMaxHeight, level + seaLevel);
    }
    return oldHeight <= seaLevel ? oldHeight : std::min(seaLevel, kMaxHeight);
}

int PatchHeights(std::uint8_t* image, const std::uint8_t* gray, bool reduce)
{
    static_assert(CellOffset(1, 0) - CellOffset(0, 0) == kMapRows * kCellSize, "columns follow one another");
    // Cell i (column i / 64, row i % 64) lies at kGridOffset + 2 i, and its
    // gray at gray[i]: one straight pass over both, a column at a time.
    std::uint8_t* cells = image + kGridOffset;
    const int seaLevel = image[kSeaLevelOffset];
    int changed = 0;
    for (int column = 0; column < kMapColumns; ++column, cells += kColumnSize, gray += kMapRows) {
        if (!reduce) {
            // Branch-free and in bytes (a column's at most 64 changes fit
            // one), so that the compiler can patch many cells at once.
            std::uint8_t changedInColumn = 0;
            for (int row = 0; row < kMapRows; ++row) {
                std::uint8_t& cell = cells[kCellSize * static_cast<std::size_t>(row)];
                const std::uint8_t value = gray[row];
                // (value + 4) / 8 without leaving a byte, then at most 31.
                const auto rounded = static_cast<std::uint8_t>((value >> 3) + ((value & 4) >> 2));
                const std::uint8_t height = rounded < kMaxHeight ? rounded : kMaxHeight;
                changedInColumn = static_cast<std::uint8_t>(changedInColumn + ((cell & kHeightMask) != height ? 1 : 0));
                cell = static_cast<std::uint8_t>((cell & ~kHeightMask) | height);
            }
            changed += changedInColumn;
            continue;
        }
        for (int row = 0; row < kMapRows; ++row) {
            std::uint8_t& cell = cells[kCellSize * static_cast<std::size_t>(row)];
            const int oldHeight = static_cast<int>(cell & kHeightMask);
            const int height = PatchedHeight(LevelOfGray(gray[row]), oldHeight, seaLevel, true);
            changed += height != oldHeight ? 1 : 0;
            cell = static_cast<std::uint8_t>((cell & ~kHeightMask) | static_cast<unsigned>(height));
        }
    }
    return changed;
}

}  // namespace zrdconv
