// Writes the sample terrain maps: `zrdmap island|ramp OUTFILE`.
//
// The maps are computed with integer arithmetic only, so every platform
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
        (void)std::fputs("Usage: zrdmap island|ramp outfile\n", stderr);
        return 2;
    }
    bool written = false;
    if (std::strcmp(argv[1], "island") == 0) {
        written = WriteMap(argv[2], IslandHeight, 6);
    } else if (std::strcmp(argv[1], "ramp") == 0) {
        written = WriteMap(argv[2], RampHeight, 16);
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
