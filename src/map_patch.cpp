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
    const int seaLevel = image[kSeaLevelOffset];
    int changed = 0;
    for (int row = 0; row < kMapRows; ++row) {
        for (int column = 0; column < kMapColumns; ++column) {
            std::uint8_t& cell = image[CellOffset(column, row)];
            const int oldHeight = static_cast<int>(cell & kHeightMask);
            const int level = LevelOfGray(gray[static_cast<std::size_t>(row) * kMapColumns + static_cast<std::size_t>(column)]);
            const int height = PatchedHeight(level, oldHeight, seaLevel, reduce);
            changed += height != oldHeight ? 1 : 0;
            cell = static_cast<std::uint8_t>((cell & ~kHeightMask) | static_cast<unsigned>(height));
        }
    }
    return changed;
}

}  // namespace zrdconv
