// Terrain map reader.
//
// A terrain map file is a fixed image of 40988 bytes. Every field is one
// byte, so byte order never matters:
//
//   offset          size   content
//   0 - 127          128   not interpreted
//   128 - 16511    16384   height grid: 128 columns of 64 cells, 2 bytes each
//   16512 - 39373  22862   not interpreted
//   39374              1   sea level, unsigned 0-255
//   39375 - 40987   1613   not interpreted
//
// The cell of column c, row r is the pair at 128 + 128 * c + 2 * r. Its
// height is the low five bits of the first byte (0-31); the top three bits
// and the second byte carry data this tool does not use.
#ifndef ZRDCONV_TERRAIN_MAP_H
#define ZRDCONV_TERRAIN_MAP_H

#include <cstddef>

namespace zrdconv {

constexpr std::size_t kMapImageSize = 40988;
constexpr std::size_t kGridOffset = 128;
constexpr std::size_t kSeaLevelOffset = 39374;

constexpr int kMapColumns = 128;
constexpr int kMapRows = 64;
constexpr std::size_t kCellSize = 2;
constexpr std::size_t kColumnSize = kMapRows * kCellSize;
constexpr unsigned kHeightMask = 0x1F;

// Offset of the first byte of the cell of `column` (0-127), `row` (0-63).
constexpr std::size_t CellOffset(int column, int row)
{
    return kGridOffset + kColumnSize * static_cast<std::size_t>(column) + kCellSize * static_cast<std::size_t>(row);
}

static_assert(kGridOffset + kMapColumns * kColumnSize <= kSeaLevelOffset,
              "the grid ends before the sea-level byte");
static_assert(kSeaLevelOffset < kMapImageSize, "the sea level lies inside the image");

class TerrainMap {
public:
    // Allocates the image without throwing; IsAllocated() tells whether it
    // could be had.
    TerrainMap();
    ~TerrainMap();
    TerrainMap(const TerrainMap&) = delete;
    TerrainMap& operator=(const TerrainMap&) = delete;

    bool IsAllocated() const { return image_ != nullptr; }

    // Reads the map at `path`. Returns 1 when the file was opened and read
    // to its end (or to 40988 bytes), 0 when it could not be opened or a
    // read failed. A short file is accepted; the part of the image it did
    // not fill is zero. Requires IsAllocated().
    int Load(const char* path);

    // Height 0-31 of a cell; column 0-127, row 0-63, not bounds-tested.
    int HeightAt(int column, int row) const
    {
        return static_cast<int>(image_[CellOffset(column, row)] & kHeightMask);
    }

    // The whole sea-level byte, 0-255. It is deliberately not masked: a
    // sea level above 31 lies above every height.
    int SeaLevel() const { return image_[kSeaLevelOffset]; }

private:
    unsigned char* image_;
};

}  // namespace zrdconv

#endif
