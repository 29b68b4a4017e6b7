/*
 * Turns map heights into colours. A sea cell blends from a shallow to a deep blue by its depth
 * below sea level, and a land cell blends between the two stops of the height ramp that enclose
 * its shown level. BuildTerrainView writes one opaque RGBA pixel per cell, column by column within
 * each row, and brightens or darkens land by its height difference to the cell up and to the left.
 * BuildRelief writes the same colours without shading and keeps the shown level in the fourth
 * byte.
 */
#include <zrdconv/terrain_view.h>

#include <algorithm>
#include <iterator>

#include <zrdconv/gray_raster.h>

namespace zrdconv {

namespace {

// One point of the land ramp: a level and the colour it has exactly there.
struct Stop {
    int level;
    Rgb color;
};

// Land from the shore to the top.
constexpr Stop kLand[] = {
    {0, {74, 150, 74}},     // low meadow
    {10, {138, 178, 84}},   // upland grass
    {18, {156, 124, 76}},   // brown hills
    {25, {132, 118, 108}},  // bare rock
    {31, {250, 250, 250}},  // snow
};
constexpr Rgb kShallow = {64, 140, 220};
constexpr Rgb kDeep = {12, 36, 110};
// Depths are measured in levels below the sea level and blend over this many levels.
constexpr int kDeepest = 31;  // deeper than this looks the same

std::uint8_t Mix(std::uint8_t from, std::uint8_t to, int part, int whole)
{
    // Blends one channel with rounding, for example from 74 to 138 at part 5 of whole 10: (370 +
    // 690 + 5) / 10 = 106. The whole must not be zero.
    return static_cast<std::uint8_t>((from * (whole - part) + to * part + whole / 2) / whole);
}

Rgb Mix(Rgb from, Rgb to, int part, int whole)
{
    return {Mix(from.red, to.red, part, whole), Mix(from.green, to.green, part, whole),
            Mix(from.blue, to.blue, part, whole)};
}

std::uint8_t Shade(std::uint8_t channel, int factor)
{
    return static_cast<std::uint8_t>(std::min(255, channel * factor / 256));
}

}  // namespace

Rgb TerrainColor(int height, int seaLevel, bool reduce)
{
    if (IsSea(height, seaLevel)) {
        // At sea level 6 and height 2, this is 4 of 31 levels toward the deep blue. Anything
        // deeper than 31 below gets the deep blue itself.
        return Mix(kShallow, kDeep, std::min(seaLevel - height, kDeepest), kDeepest);
    }
    const int level = ShownLevel(height, seaLevel, reduce);
    // The first stop whose level reaches the shown level closes the span. Level 14 stops at 18,
    // four of eight levels from upland grass toward brown hills.
    for (std::size_t stop = 1; stop < std::size(kLand); ++stop) {
        if (level <= kLand[stop].level) {
            const Stop& low = kLand[stop - 1];
            const Stop& high = kLand[stop];
            return Mix(low.color, high.color, level - low.level, high.level - low.level);
        }
    }
    // Levels above the last stop show as snow.
    return kLand[std::size(kLand) - 1].color;
}

Rgb ShadedTerrainColor(int height, int seaLevel, bool reduce, int rise)
{
    const Rgb color = TerrainColor(height, seaLevel, reduce);
    if (IsSea(height, seaLevel)) {
        return color;
    }
    // A step of one level changes the light by an eighth; steep slopes stop
    // at about half and one and a half.
    const int factor = std::clamp(256 + 32 * rise, 128, 384);
    // With a rise of 2 the factor is 320, and a channel of 200 becomes 250. Bright channels stop
    // at 255.
    return {Shade(color.red, factor), Shade(color.green, factor), Shade(color.blue, factor)};
}

void BuildTerrainView(const TerrainMap& map, bool reduce, std::uint8_t* rgba)
{
    const int seaLevel = map.SeaLevel();
    for (int row = 0; row < kMapRows; ++row) {
        // Four bytes per cell: rgba must hold kMapRows × kMapColumns × 4 bytes.
        for (int column = 0; column < kMapColumns; ++column, rgba += 4) {
            const int height = map.HeightAt(column, row);
            // The first row and column have no cell up and to the left, so their rise is 0 and
            // they stay unshaded.
            const int neighbour = column > 0 && row > 0 ? map.HeightAt(column - 1, row - 1) : height;
            const Rgb color = ShadedTerrainColor(height, seaLevel, reduce, height - neighbour);
            rgba[0] = color.red;
            rgba[1] = color.green;
            rgba[2] = color.blue;
            rgba[3] = 255;
        }
    }
}

Rgb ReliefColor(int height, int seaLevel, bool reduce)
{
    return TerrainColor(height, seaLevel, reduce);
}

void BuildRelief(const TerrainMap& map, bool reduce, std::uint8_t* cells)
{
    const int seaLevel = map.SeaLevel();
    for (int row = 0; row < kMapRows; ++row) {
        for (int column = 0; column < kMapColumns; ++column, cells += 4) {
            const int height = map.HeightAt(column, row);
            const Rgb color = ReliefColor(height, seaLevel, reduce);
            cells[0] = color.red;
            cells[1] = color.green;
            cells[2] = color.blue;
            // The fourth byte carries the shown level instead of an alpha value.
            cells[3] = static_cast<std::uint8_t>(ShownLevel(height, seaLevel, reduce));
        }
    }
}

}  // namespace zrdconv
