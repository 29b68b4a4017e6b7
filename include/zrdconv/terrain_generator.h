// Maps made from nothing: generated terrain, or flat land.
//
// The same settings give the same 40988 bytes on every platform: the
// terrain comes from integer arithmetic alone and from this library's own
// seeded generator. Every byte of a made map is zero but the cells' heights
// (the low five bits of each cell's first byte) and the sea-level byte.
//
// Generated terrain keeps these rules:
//   - the land share is exact: the number of cells higher than the sea
//     level is LandCells(landPercent, mirror), the multiple of the mirror's
//     copies nearest to landPercent * 8192 / 100 (halves up);
//   - the whole range is used: with any land the highest cell is 31, with
//     any sea the lowest is 0;
//   - a mirror makes the same land for every side: kX, column c equals
//     column 127 - c; kY, row r equals row 63 - r; kXY both; kCentre, cell
//     (c, r) equals cell (127 - c, 63 - r);
//   - roughness 1 is gentle (neighbouring cells mostly a level apart at
//     most), and every step up to 9 makes the land more rugged.
#ifndef ZRDCONV_TERRAIN_GENERATOR_H
#define ZRDCONV_TERRAIN_GENERATOR_H

#include <cstdint>

#include <zrdconv/mirror.h>

namespace zrdconv {

constexpr std::uint32_t kMaxSeed = 4294967295u;  // any 32-bit seed
constexpr int kMaxLandPercent = 100;
constexpr int kMinRoughness = 1;
constexpr int kMaxRoughness = 9;
constexpr int kMaxGeneratedSeaLevel = 30;  // so that some land can stand above it

struct TerrainSettings {
    std::uint32_t seed = 0;
    int landPercent = 40;  // 0-100
    int roughness = 5;     // kMinRoughness-kMaxRoughness
    int seaLevel = 6;      // 0-kMaxGeneratedSeaLevel
    Mirror mirror = Mirror::kNone;
};

// The number of cells above the sea that generated terrain has.
int LandCells(int landPercent, Mirror mirror);

// Writes the terrain `settings` describe over the kMapImageSize bytes at
// `image`. Returns the number of cells higher than the sea level, or -1
// (the image untouched) when a setting is out of its range.
int GenerateTerrain(const TerrainSettings& settings, std::uint8_t* image);

// Writes a map whose every cell stands at `height` (0-31) under the sea
// level `seaLevel` (0-kMaxGeneratedSeaLevel). Returns the number of cells
// higher than the sea level (8192 or 0), or -1 when a value is out of its
// range.
int GenerateFlat(int height, int seaLevel, std::uint8_t* image);

}  // namespace zrdconv

#endif
