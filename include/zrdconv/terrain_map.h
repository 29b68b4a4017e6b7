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
#include <cstdint>

namespace zrdconv {

constexpr std::size_t kMapImageSize = 40988;
constexpr std::size_t kGridOffset = 128;
constexpr std::size_t kSeaLevelOffset = 39374;

constexpr int kMapColumns = 128;
constexpr int kMapRows = 64;
constexpr int kMapCells = kMapColumns * kMapRows;
constexpr std::size_t kCellSize = 2;
constexpr std::size_t kColumnSize = kMapRows * kCellSize;
// Heights are the low five bits of a cell, so the highest one is also
// their mask.
constexpr unsigned kMaxHeight = 31;
static_assert((kMaxHeight & (kMaxHeight + 1)) == 0, "the height is a bit field");

// A map file may be longer than its image: ZRDPATCH keeps what follows,
// up to a size no map file comes near.
constexpr std::size_t kMaxMapFile = std::size_t{1} << 30;

// Offset of the first byte of the cell of `column` (0-127), `row` (0-63).
constexpr std::size_t CellOffset(int column, int row)
{
    return kGridOffset + kColumnSize * static_cast<std::size_t>(column) + kCellSize * static_cast<std::size_t>(row);
}

// Whether (column, row) is a cell of the map.
constexpr bool CellOnMap(int column, int row)
{
    return column >= 0 && column < kMapColumns && row >= 0 && row < kMapRows;
}

// A cell's place in a grid of the map's cells, column by column (as the
// file stores them): column * 64 + row.
constexpr std::size_t GridIndex(int column, int row)
{
    return static_cast<std::size_t>(column) * kMapRows + static_cast<std::size_t>(row);
}

static_assert(kGridOffset + kMapColumns * kColumnSize <= kSeaLevelOffset,
              "the grid ends before the sea-level byte");
static_assert(kSeaLevelOffset < kMapImageSize, "the sea level lies inside the image");

enum class MapResult {
    kOk,
    kCannotRead,  // the file cannot be opened, read or closed
    kTooLarge,    // longer than kMaxMapFile
    kNoMemory,
};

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

    // Reads the whole file at `path`, keeping every byte after the image
    // so that the map can be written back unchanged but for its heights.
    // A short file is extended with zeros, as Load() extends it. On any
    // failure the map is left as it was.
    MapResult ReadFile(const char* path);

    // The same from `size` bytes in memory, which are copied.
    MapResult Assign(const std::uint8_t* data, std::size_t size);

    // The map's bytes: the image, then whatever a longer file held after
    // it. Size() is at least kMapImageSize.
    const std::uint8_t* Bytes() const { return image_; }
    std::uint8_t* Bytes() { return image_; }
    std::size_t Size() const { return size_; }

    // Height 0-31 of a cell; column 0-127, row 0-63, not bounds-tested.
    int HeightAt(int column, int row) const
    {
        return static_cast<int>(image_[CellOffset(column, row)] & kMaxHeight);
    }

    // Sets a cell's height (0-31, not tested), changing only its low five
    // bits.
    void SetHeight(int column, int row, int height)
    {
        std::uint8_t& cell = image_[CellOffset(column, row)];
        cell = static_cast<std::uint8_t>((cell & ~kMaxHeight) | (static_cast<unsigned>(height) & kMaxHeight));
    }

    // The whole sea-level byte, 0-255. It is deliberately not masked: a
    // sea level above 31 lies above every height.
    int SeaLevel() const { return image_[kSeaLevelOffset]; }

    // Sets the sea-level byte (0-255, not tested).
    void SetSeaLevel(int seaLevel) { image_[kSeaLevelOffset] = static_cast<std::uint8_t>(seaLevel); }

private:
    void Adopt(std::uint8_t* image, std::size_t size);

    std::uint8_t* image_;
    std::size_t size_ = kMapImageSize;
};

}  // namespace zrdconv

#endif
