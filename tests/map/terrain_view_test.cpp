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

// The 3D view's cells: the level shown, and the terrain colour, except that
// a cell exactly at the sea level is shore in the plain view (the sea's
// surface lies on it) and sea in the reduced one (it shows level 0).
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
                const Rgb color{cell[0], cell[1], cell[2]};
                ASSERT_EQ(Blue(color), reduce ? height <= 9 : height < 9) << column << ", " << row;
                if (height != 9) {
                    const Rgb terrain = TerrainColor(height, 9, reduce);
                    ASSERT_EQ(Brightness(color), Brightness(terrain)) << column << ", " << row;
                }
            }
        }
    }
    // The shore is the land of its height: the flat map at height 0 under a
    // sea level of 0 is meadow, not sea.
    EXPECT_FALSE(Blue(ReliefColor(0, 0, false)));
    EXPECT_EQ(Brightness(ReliefColor(9, 9, false)), Brightness(TerrainColor(9, 0, false)));
    EXPECT_TRUE(Blue(ReliefColor(0, 5, false)));
}

}  // namespace
