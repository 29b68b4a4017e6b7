#include <zrdconv/gray_raster.h>

#include <algorithm>

namespace zrdconv {

void BuildGrayRaster(const TerrainMap& map, bool reduce, std::uint8_t* raster)
{
    // ShownLevel(height, seaLevel, reduce), with the choice made once: a
    // sea level of 0 lowers nothing.
    const int seaLevel = reduce ? map.SeaLevel() : 0;
    // The cells are read through a local pointer: the raster's bytes may
    // alias anything, so the map's own pointer would be read again for
    // every cell.
    const std::uint8_t* const image = map.Bytes();
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            // Lowered by the sea level, and never below 0: a sea level of
            // 31 or more leaves the whole picture black.
            const int cellHeight = static_cast<int>(image[CellOffset(column, row)] & kMaxHeight);
            const int height = std::max(cellHeight - seaLevel, 0);
            const std::size_t line = static_cast<std::size_t>(kMapRows - 1 - row);
            raster[line * kRasterWidth + static_cast<std::size_t>(column)] =
                static_cast<std::uint8_t>(height * kGrayPerHeight);
        }
    }
}

int SeaLevelGray(const TerrainMap& map, bool reduce) { return reduce ? 0 : map.SeaLevel() * kGrayPerHeight; }

}  // namespace zrdconv
