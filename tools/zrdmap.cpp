// Writes the samples: the terrain maps, `zrdmap island|ramp OUTFILE`, and
// a heightmap of another size to fit into a map, `zrdmap highlands
// OUTFILE`, a 1024 x 512 PGM of 16-bit heights.
//
// Everything is computed with integer arithmetic only, so every platform
// writes the same bytes. Bytes that the converter does not interpret are 0.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

#include <zrdconv/file_replacement.h>
#include <zrdconv/terrain_map.h>

using namespace zrdconv;

namespace {

struct Hill {
    int column;
    int row;
    int radius;  // in cells, horizontally; the picture's rows are as wide
    int peak;    // height added at the centre
};

// A hill is a paraboloid: peak at the centre, 0 at its radius.
int HillHeight(const Hill& hill, int column, int row)
{
    const int dx = column - hill.column;
    const int dy = (row - hill.row) * 2;  // 64 rows span the 128 columns' extent
    const int distance2 = dx * dx + dy * dy;
    const int radius2 = hill.radius * hill.radius;
    return distance2 >= radius2 ? 0 : hill.peak * (radius2 - distance2) / radius2;
}

// An island whose coast lies near height 6 and whose hills reach 31, with
// the sea level at 6: "/r" turns the sea black and lowers the land.
int IslandHeight(int column, int row)
{
    static const Hill kHills[] = {
        {64, 32, 62, 12},  // the island's body
        {44, 24, 22, 14},  // western ridge
        {50, 36, 16, 9},
        {84, 28, 18, 17},  // eastern summit
        {92, 42, 12, 6},
        {30, 40, 10, 4},   // a headland
    };
    int height = 0;
    for (const Hill& hill : kHills) {
        height += HillHeight(hill, column, row);
    }
    // A ripple on the land, so that the slopes are not perfectly smooth;
    // the open sea stays flat.
    if (height >= 3 && (column * 7 + row * 13) % 11 == 0) {
        ++height;
    }
    return height > 31 ? 31 : height;
}

// Heights 0 to 31 from left to right, four columns each.
int RampHeight(int column, int /*row*/) { return column / 4; }

// The highlands: a coast with bays and a mountain range, as elevation
// data would give them: 16-bit heights whose low bits matter.
constexpr int kHeightmapWidth = 1024;
constexpr int kHeightmapHeight = 512;

// A value 0-65535 for each point of a lattice, from a hash of its place.
std::uint32_t LatticeValue(int x, int y, std::uint32_t octave)
{
    std::uint32_t hash = static_cast<std::uint32_t>(x) * 73856093u ^ static_cast<std::uint32_t>(y) * 19349663u ^
                         octave * 83492791u;
    hash ^= hash >> 13;
    hash *= 0x5BD1E995u;
    hash ^= hash >> 15;
    return hash & 0xFFFF;
}

// Value noise: the lattice of `cell` pixels, interpolated bilinearly;
// 0-65535.
std::int64_t Noise(int x, int y, int cell, std::uint32_t octave)
{
    const int x0 = x / cell;
    const int y0 = y / cell;
    const std::int64_t fx = x % cell;
    const std::int64_t fy = y % cell;
    const std::int64_t top =
        LatticeValue(x0, y0, octave) * (cell - fx) + LatticeValue(x0 + 1, y0, octave) * fx;
    const std::int64_t bottom =
        LatticeValue(x0, y0 + 1, octave) * (cell - fx) + LatticeValue(x0 + 1, y0 + 1, octave) * fx;
    return (top * (cell - fy) + bottom * fy) / (std::int64_t{cell} * cell);
}

std::uint16_t HighlandsHeight(int x, int y)
{
    // An island of land, with the open sea to the west and south, and a
    // range that runs from the north-east towards the middle; the rest is
    // detail.
    const std::int64_t dx = x - 640;
    const std::int64_t dy = std::int64_t{y - 220} * 2;
    std::int64_t height = 34000 - (dx * dx + dy * dy) / 7;
    // The range: a ridge from (900, 60) towards (520, 280), highest at its
    // north-eastern end and falling away beyond both.
    const std::int64_t along = std::int64_t{900 - x} * 380 + std::int64_t{y - 60} * 220;   // 0 to 439 * 439 along it
    const std::int64_t across = std::int64_t{x - 900} * 220 + std::int64_t{y - 60} * 380;  // 439 a pixel off it
    const std::int64_t ridge = 26000 - (across < 0 ? -across : across) / 2 - (along < 0 ? -along / 6 : along / 18);
    if (ridge > 0) {
        height += ridge;
    }
    height += (Noise(x, y, 128, 1) - 32768) / 2 + (Noise(x, y, 32, 2) - 32768) / 6 +
              (Noise(x, y, 8, 3) - 32768) / 24;
    return static_cast<std::uint16_t>(height < 0 ? 0 : height > 65535 ? 65535 : height);
}

bool WriteHeightmap(const char* path)
{
    static const char kHeader[] = "P5\n1024 512\n65535\n";
    std::vector<std::uint8_t> file(kHeader, kHeader + sizeof kHeader - 1);
    for (int y = 0; y < kHeightmapHeight; ++y) {
        for (int x = 0; x < kHeightmapWidth; ++x) {
            const std::uint16_t height = HighlandsHeight(x, y);
            file.push_back(static_cast<std::uint8_t>(height >> 8));
            file.push_back(static_cast<std::uint8_t>(height & 0xFF));
        }
    }
    FileReplacement out;
    return out.Open(path, FileReplacement::kRecreatable) == 0 && out.Write(file.data(), file.size()) == 0 &&
           out.Commit() == 0;
}

bool WriteMap(const char* path, int (*heightAt)(int, int), std::uint8_t seaLevel)
{
    std::vector<std::uint8_t> image(kMapImageSize, 0);
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            image[CellOffset(column, row)] = static_cast<std::uint8_t>(heightAt(column, row));
        }
    }
    image[kSeaLevelOffset] = seaLevel;

    // Like every file the project writes, it replaces an old one only when
    // it is complete.
    FileReplacement file;
    return file.Open(path, FileReplacement::kRecreatable) == 0 && file.Write(image.data(), image.size()) == 0 &&
           file.Commit() == 0;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        (void)std::fputs("Usage: zrdmap island|ramp|highlands outfile\n", stderr);
        return 2;
    }
    bool written = false;
    if (std::strcmp(argv[1], "island") == 0) {
        written = WriteMap(argv[2], IslandHeight, 6);
    } else if (std::strcmp(argv[1], "ramp") == 0) {
        written = WriteMap(argv[2], RampHeight, 16);
    } else if (std::strcmp(argv[1], "highlands") == 0) {
        written = WriteHeightmap(argv[2]);
    } else {
        (void)std::fprintf(stderr, "zrdmap: unknown map '%s'\n", argv[1]);
        return 2;
    }
    if (!written) {
        (void)std::fprintf(stderr, "zrdmap: could not write '%s'\n", argv[2]);
        return 1;
    }
    return 0;
}
