// The conversion run: command line in, gray bitmap and sea-level report out.
#ifndef ZRDCONV_CONVERSION_RUN_H
#define ZRDCONV_CONVERSION_RUN_H

#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

// The gray raster is one byte per map cell, 128 x 64, stored bottom row
// first as the BMP pixel data is; each byte is height * 8 (0-248).
constexpr int kRasterWidth = kMapColumns;
constexpr int kRasterHeight = kMapRows;
constexpr std::size_t kRasterSize = static_cast<std::size_t>(kRasterWidth) * kRasterHeight;
constexpr int kGrayPerHeight = 8;

// Fills `raster` (kRasterSize bytes) from the map. In reduce mode every
// height is lowered by the sea level, and heights at or below it become 0.
void BuildGrayRaster(const TerrainMap& map, bool reduce, std::uint8_t* raster);

// Runs `ZRDCONV infile outfile [/r]` with the given argument vector
// (argv[0] is the program name) and prints its messages on `out`. Returns
// the exit status: 0 after a conversion whose report reached `out`, 1 on
// any failure.
int RunConversion(int argc, const char* const* argv, std::FILE* out);

}  // namespace zrdconv

#endif
