#include <zrdconv/terrain_view.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

int Brightness(Rgb color) { return color.red + color.green + color.blue; }
bool Blue(Rgb color) { return color.blue > color.red + 40 && color.blue > color.green + 20; }

// What the view promises a person: the sea is blue and darker the deeper
// it lies; land is never blue; the top is white; the reduced view colours
// the level shown, and the relief lights north-west slopes.
TEST(TerrainViewTest, SeaIsBlueAndLandIsNot)
{
    struct Case {
        int height, seaLevel;
        bool reduce;
        bool sea;
    };
    const Case cases[] = {
        {0, 0, false, true},   {5, 5, false, true},   {6, 5, false, false}, {0, 31, true, true},
        {31, 31, false, true}, {31, 30, false, false}, {12, 200, false, true}, {20, 4, true, false},
    };
    for (const Case& test : cases) {
        const Rgb color = TerrainColor(test.height, test.seaLevel, test.reduce);
        EXPECT_EQ(Blue(color), test.sea) << "height " << test.height << ", sea " << test.seaLevel;
    }
    for (int depth = 1; depth <= 31; ++depth) {
        EXPECT_LT(Brightness(TerrainColor(31 - depth, 31, false)), Brightness(TerrainColor(32 - depth, 31, false)))
            << "depth " << depth << " is darker than " << depth - 1;
    }
    EXPECT_EQ(Brightness(TerrainColor(0, 200, false)), Brightness(TerrainColor(0, 40, false)))
        << "deeper than 31 looks the same";
    const Rgb top = TerrainColor(31, 0, false);
    EXPECT_GE(top.red, 240);
    EXPECT_GE(top.green, 240);
    EXPECT_GE(top.blue, 240);
    for (int height = 1; height <= 31; ++height) {
        EXPECT_FALSE(Blue(TerrainColor(height, 0, false))) << "land of height " << height;
        // With reduce the ramp follows the level above the sea: height 10
        // over a sea of 6 looks like level 4 over a sea of 0.
        if (height > 6) {
            const Rgb reduced = TerrainColor(height, 6, true);
            const Rgb level = TerrainColor(height - 6, 0, false);
            EXPECT_EQ(Brightness(reduced), Brightness(level)) << "height " << height;
        }
    }
}

TEST(TerrainViewTest, ReliefAndLayout)
{
    // Land rising to the south-east: each cell one level above its
    // north-west neighbour, so all but the top line and left column are lit.
    MapBuilder builder(12);
    builder.SetHeights([](int column, int row) { return 2 + (column + row) / 8; }).SetSeaLevel(1);
    builder.SetHeight(0, 63, 0);  // a sea cell at the bottom left
    TerrainMap map;
    ASSERT_EQ(map.Assign(builder.bytes().data(), builder.bytes().size()), MapResult::kOk);
    std::vector<std::uint8_t> rgba(std::size_t{128} * 64 * 4);
    BuildTerrainView(map, false, rgba.data());
    const auto pixel = [&](int column, int line) {
        const std::size_t at = 4 * (static_cast<std::size_t>(line) * 128 + static_cast<std::size_t>(column));
        return Rgb{rgba[at], rgba[at + 1], rgba[at + 2]};
    };
    for (int row = 0; row < 64; ++row) {
        for (int column = 0; column < 128; ++column) {
            const int height = map.HeightAt(column, row);
            const int rise = column > 0 && row > 0 ? height - map.HeightAt(column - 1, row - 1) : 0;
            const Rgb expected = ShadedTerrainColor(height, 1, false, rise);
            const Rgb got = pixel(column, row);  // line r is map row r: no flip
            ASSERT_EQ(got.red, expected.red) << column << ", " << row;
            ASSERT_EQ(got.green, expected.green);
            ASSERT_EQ(got.blue, expected.blue);
            ASSERT_EQ(rgba[4 * (static_cast<std::size_t>(row) * 128 + static_cast<std::size_t>(column)) + 3], 255);
        }
    }
    EXPECT_TRUE(Blue(pixel(0, 63))) << "the sea cell";
    EXPECT_GT(Brightness(ShadedTerrainColor(10, 1, false, 2)), Brightness(TerrainColor(10, 1, false)));
    EXPECT_LT(Brightness(ShadedTerrainColor(10, 1, false, -2)), Brightness(TerrainColor(10, 1, false)));
    EXPECT_EQ(Brightness(ShadedTerrainColor(0, 1, false, 5)), Brightness(TerrainColor(0, 1, false)))
        << "the sea is flat";
}

// Exact colours, from the rule as the view states it: the sea mixes
// shallow (64, 140, 220) into deep (12, 36, 110) over 31 levels of depth;
// land mixes between the stops 0 (74, 150, 74), 10 (138, 178, 84),
// 18 (156, 124, 76), 25 (132, 118, 108) and 31 (250, 250, 250); each mix
// rounds halves up. Shading multiplies land by (256 + 32 * rise) / 256,
// kept within 1/2 and 3/2, cut to whole numbers and stopped at 255; the sea
// is never shaded.
TEST(TerrainViewTest, ColoursAreExactlyTheStatedRule)
{
    struct Case {
        int height, seaLevel, rise;
        bool reduce;
        Rgb expected;
    };
    const Case cases[] = {
        {0, 16, 0, false, {37, 86, 163}},     // depth 16 of 31
        {3, 5, 0, false, {61, 133, 213}},     // depth 2: halves up (60.6, 133.2, 212.9)
        {5, 5, 0, false, {64, 140, 220}},     // at the sea level: shallow sea
        {5, 5, 3, false, {64, 140, 220}},     // ... and not shaded
        {0, 0, 0, false, {64, 140, 220}},
        {0, 200, 0, false, {12, 36, 110}},    // deeper than 31 is the deepest
        {0, 31, 0, true, {12, 36, 110}},
        {31, 31, 0, false, {64, 140, 220}},
        {5, 4, 0, false, {106, 164, 79}},     // land one level above the sea
        {6, 5, 0, false, {112, 167, 80}},
        {7, 0, 0, false, {119, 170, 81}},     // 7/10 of the way: 118.8, 169.6
        {13, 0, 0, false, {145, 158, 81}},
        {21, 0, 0, false, {146, 121, 90}},
        {28, 0, 0, false, {191, 184, 179}},
        {31, 0, 0, false, {250, 250, 250}},
        {31, 30, 0, false, {250, 250, 250}},
        {20, 4, 0, true, {152, 138, 78}},     // reduced: level 16
        {31, 0, 1, false, {255, 255, 255}},   // 281.25 stops at 255
        {31, 0, 4, false, {255, 255, 255}},   // 375 too, never wrapping
        {7, 0, 2, false, {148, 212, 101}},    // x 1.25, cut
        {7, 0, -1, false, {104, 148, 70}},    // x 0.875, cut
        {13, 0, -9, false, {72, 79, 40}},     // x 0.5 at the least
        {7, 0, 9, false, {178, 255, 121}},    // x 1.5 at the most
    };
    for (const Case& test : cases) {
        const Rgb got = test.rise == 0 ? TerrainColor(test.height, test.seaLevel, test.reduce)
                                       : ShadedTerrainColor(test.height, test.seaLevel, test.reduce, test.rise);
        EXPECT_EQ((std::vector<int>{got.red, got.green, got.blue}),
                  (std::vector<int>{test.expected.red, test.expected.green, test.expected.blue}))
            << "height " << test.height << ", sea " << test.seaLevel << (test.reduce ? " reduced" : "") << ", rise "
            << test.rise;
        if (test.rise == 0) {
            const Rgb flat = ShadedTerrainColor(test.height, test.seaLevel, test.reduce, 0);
            EXPECT_EQ((std::vector<int>{flat.red, flat.green, flat.blue}),
                      (std::vector<int>{got.red, got.green, got.blue}))
                << "a flat cell is not shaded";
        }
    }
}

// The 3D view's cells: the level shown, in the terrain view's colour; a
// cell is sea in both views alike, exactly when it is at or below the sea
// level.
TEST(TerrainViewTest, ReliefCellsStandAtTheirLevelInTheirColours)
{
    MapBuilder builder(13);
    builder.SetHeights([](int column, int row) { return (column + 3 * row) % 32; }).SetSeaLevel(9);
    TerrainMap map;
    ASSERT_EQ(map.Assign(builder.bytes().data(), builder.bytes().size()), MapResult::kOk);
    std::vector<std::uint8_t> cells(std::size_t{128} * 64 * 4);
    for (const bool reduce : {false, true}) {
        BuildRelief(map, reduce, cells.data());
        for (int row = 0; row < 64; ++row) {
            for (int column = 0; column < 128; ++column) {
                const int height = (column + 3 * row) % 32;
                const std::uint8_t* cell = cells.data() + 4 * (static_cast<std::size_t>(row) * 128 + static_cast<std::size_t>(column));
                const int level = reduce ? std::max(height - 9, 0) : height;
                ASSERT_EQ(cell[3], level) << column << ", " << row << (reduce ? " reduced" : "");
                const Rgb terrain = TerrainColor(height, 9, reduce);
                ASSERT_EQ((std::vector<int>{cell[0], cell[1], cell[2]}),
                          (std::vector<int>{terrain.red, terrain.green, terrain.blue}))
                    << column << ", " << row;
                ASSERT_EQ(Blue({cell[0], cell[1], cell[2]}), height <= 9) << column << ", " << row;
            }
        }
    }
}

// Sea or land at heights 0, 5 and 31, with the sea level just below, equal
// and just above: the same answer, and the same colour, in both views.
TEST(TerrainViewTest, ACellAtTheSeaLevelIsSeaInBothViews)
{
    struct Case {
        int height, seaLevel;
        bool sea;
    };
    const Case cases[] = {
        {0, 0, true},  {0, 1, true},  {5, 4, false},  {5, 5, true},
        {5, 6, true},  {31, 30, false}, {31, 31, true}, {31, 32, true},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(IsSea(test.height, test.seaLevel), test.sea) << test.height << " at sea level " << test.seaLevel;
        for (const bool reduce : {false, true}) {
            const Rgb view = TerrainColor(test.height, test.seaLevel, reduce);
            const Rgb relief = ReliefColor(test.height, test.seaLevel, reduce);
            EXPECT_EQ(Blue(view), test.sea) << test.height << " at sea level " << test.seaLevel;
            EXPECT_EQ((std::vector<int>{relief.red, relief.green, relief.blue}),
                      (std::vector<int>{view.red, view.green, view.blue}))
                << test.height << " at sea level " << test.seaLevel << (reduce ? " reduced" : "");
        }
    }
}

}  // namespace
