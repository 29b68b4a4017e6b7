// The picture of a map: one gray byte per cell, brighter meaning higher.
//
// Height h becomes the gray h * 8 (0-248). In reduce mode the terrain is
// first lowered by the sea level s: the gray is max(h - s, 0) * 8, so that
// everything at or below the sea is black.
//
// The raster is 128 x 64 bytes, stored bottom row first as BMP pixel data
// is: map row 0 is the top line of the picture, so it is the raster's last
// row. Map column c is picture column c.
#ifndef ZRDCONV_GRAY_RASTER_H
#define ZRDCONV_GRAY_RASTER_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

constexpr int kRasterWidth = kMapColumns;
constexpr int kRasterHeight = kMapRows;
constexpr std::size_t kRasterSize = static_cast<std::size_t>(kRasterWidth) * kRasterHeight;
constexpr int kGrayPerHeight = 8;

// The level a cell of height `height` shows in the picture (its gray is
// that times 8).
constexpr int ShownLevel(int height, int seaLevel, bool reduce)
{
    return !reduce ? height : (height > seaLevel ? height - seaLevel : 0);
}

// Fills `raster` (kRasterSize bytes) from the map.
void BuildGrayRaster(const TerrainMap& map, bool reduce, std::uint8_t* raster);

// The gray at which the sea level lies in that picture: the sea level
// times 8 without reduce mode (not cut to a byte, so a sea level above 31
// gives more than 255), and 0 with it.
int SeaLevelGray(const TerrainMap& map, bool reduce);

}  // namespace zrdconv

#endif
