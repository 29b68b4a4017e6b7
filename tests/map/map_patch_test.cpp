#include <zrdconv/map_patch.h>

#include <gtest/gtest.h>

#include <zrdconv/gray_raster.h>
#include <zrdconv/terrain_map.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

// The rules of map_patch.h, stated here on their own terms rather than
// through the functions under test: the level is the one of the 32 whose
// gray (8 k) lies nearest to the painted gray, the higher one on a tie.
int NearestLevel(int gray)
{
    int nearest = 0;
    for (int level = 1; level <= 31; ++level) {
        if (std::abs(gray - 8 * level) <= std::abs(gray - 8 * nearest)) {
            nearest = level;
        }
    }
    return nearest;
}

int ExpectedHeight(int gray, int oldHeight, int seaLevel, bool reduce)
{
    const int level = NearestLevel(gray);
    if (!reduce) {
        return level;
    }
    if (level == 0) {
        // Black: at or below the sea. A cell that was already there stays;
        // one that stood above it goes down to it.
        return oldHeight <= seaLevel ? oldHeight : (seaLevel < 31 ? seaLevel : 31);
    }
    return level + seaLevel < 31 ? level + seaLevel : 31;
}

// Patches `image` as a map from `picture` (in the map's order) and
// returns how many cells changed.
int Patch(Bytes& image, const Bytes& picture, bool reduce)
{
    TerrainMap map;
    EXPECT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
    const int changed = PatchHeights(map, picture.data(), reduce);
    image.assign(map.Bytes(), map.Bytes() + map.Size());
    return changed;
}

// The gray raster ZRDCONV draws (bottom row first) in the map's order,
// column by column from the top line down, as a picture reader hands it
// over to the patch.
Bytes PictureOf(const Bytes& image, bool reduce, const std::string& scratch)
{
    WriteFile(scratch, image);
    TerrainMap map;
    EXPECT_EQ(map.Load(scratch.c_str()), 1);
    Bytes raster(kRasterSize);
    BuildGrayRaster(map, reduce, raster.data());
    Bytes picture(kRasterSize);
    for (int line = 0; line < 64; ++line) {
        for (int column = 0; column < 128; ++column) {
            const int inMapOrder = column * 64 + line;
            const int inRaster = (63 - line) * 128 + column;
            picture[static_cast<std::size_t>(inMapOrder)] = raster[static_cast<std::size_t>(inRaster)];
        }
    }
    return picture;
}

TEST(MapPatchTest, GrayIsReadAsTheNearestLevel)
{
    const std::pair<int, int> cases[] = {
        {0, 0}, {3, 0}, {4, 1}, {8, 1}, {11, 1}, {12, 2}, {123, 15}, {124, 16},
        {243, 30}, {244, 31}, {248, 31}, {255, 31},
    };
    for (const auto& [gray, level] : cases) {
        EXPECT_EQ(LevelOfGray(gray), level) << "gray " << gray;
    }
    for (int gray = 0; gray <= 255; ++gray) {
        EXPECT_EQ(LevelOfGray(gray), NearestLevel(gray)) << "gray " << gray;
    }
}

TEST(MapPatchTest, HeightsFromLevels)
{
    struct Case {
        int level, oldHeight, seaLevel;
        bool reduce;
        int height;
    };
    const Case cases[] = {
        {7, 20, 5, false, 7},     // plain: the level is the height
        {0, 20, 5, false, 0},
        {7, 20, 5, true, 12},     // reduced: raised by the sea level
        {30, 0, 5, true, 31},     // ... to at most 31
        {0, 3, 5, true, 3},       // black, and was under the sea: kept
        {0, 5, 5, true, 5},       // at the sea level: kept
        {0, 20, 5, true, 5},      // painted black: down to the sea level
        {0, 31, 200, true, 31},   // a sea above every height keeps them all
        {1, 0, 200, true, 31},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PatchedHeight(test.level, test.oldHeight, test.seaLevel, test.reduce), test.height)
            << "level " << test.level << ", old " << test.oldHeight << ", sea " << test.seaLevel
            << (test.reduce ? ", reduced" : "");
    }
}

// Painting a cell moves the level the picture shows, by the same rules as
// a picture put back: with reduce, level 0 is at or below the sea.
TEST(MapPatchTest, PaintingMovesTheShownLevel)
{
    struct Case {
        int oldHeight, seaLevel;
        bool reduce;
        PaintTool tool;
        int level;
        int height;
    };
    const Case cases[] = {
        {20, 5, false, PaintTool::kSet, 7, 7},
        {10, 5, false, PaintTool::kRaise, 0, 11},
        {10, 5, false, PaintTool::kLower, 0, 9},
        {31, 5, false, PaintTool::kRaise, 0, 31},   // the top stays the top
        {0, 5, false, PaintTool::kLower, 0, 0},     // and the bottom the bottom
        {20, 5, true, PaintTool::kSet, 0, 5},       // set to the sea: down to it
        {3, 5, true, PaintTool::kSet, 0, 3},        // already under it: kept
        {3, 5, true, PaintTool::kSet, 4, 9},        // level 4 is 4 above the sea
        {3, 5, true, PaintTool::kSet, 30, 31},
        {3, 5, true, PaintTool::kRaise, 0, 6},      // out of the sea: sea level + 1
        {6, 5, true, PaintTool::kRaise, 0, 7},
        {6, 5, true, PaintTool::kLower, 0, 5},      // level 1 down to the sea
        {3, 5, true, PaintTool::kLower, 0, 3},      // under the sea already
        {31, 5, true, PaintTool::kRaise, 0, 31},
        {10, 40, true, PaintTool::kRaise, 0, 31},   // a sea above every height
        {10, 5, false, PaintTool::kSet, 40, 31},    // a level beyond the top is the top
        {10, 5, false, PaintTool::kSet, -3, 0},     // and one below the bottom the bottom
        {10, 5, true, PaintTool::kSet, -3, 5},
    };
    for (const Case& test : cases) {
        EXPECT_EQ(PaintedHeight(test.oldHeight, test.seaLevel, test.reduce, test.tool, test.level), test.height)
            << "old " << test.oldHeight << ", sea " << test.seaLevel << (test.reduce ? ", reduced" : "")
            << ", tool " << static_cast<int>(test.tool) << ", level " << test.level;
    }
}

// The patch of a whole map, plain and vectorised, agrees cell by cell with
// the rules, for every gray with many old heights, in both modes and at sea
// levels below, inside and above the heights.
TEST(MapPatchTest, EveryGrayPatchesAsTheRulesSay)
{
    for (const int seaLevel : {0, 9, 31, 200}) {
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "sea level " << seaLevel << (reduce ? ", reduced" : ""));
            const MapBuilder map = MapBuilder(static_cast<unsigned>(seaLevel) + 3)
                                       .SetHeights([](int column, int row) { return (column * 3 + row * 7) % 32; })
                                       .SetSeaLevel(seaLevel);
            Bytes picture(kRasterSize);
            for (std::size_t cell = 0; cell < picture.size(); ++cell) {
                picture[cell] = static_cast<std::uint8_t>(cell * 37 % 256);  // every gray, 32 times
            }
            Bytes image = map.bytes();
            const int changed = Patch(image, picture, reduce);
            int expectedChanged = 0;
            for (int column = 0; column < 128; ++column) {
                for (int row = 0; row < 64; ++row) {
                    const std::size_t offset = MapBuilder::CellOffset(column, row);
                    const int oldHeight = map.bytes()[offset] & 0x1F;
                    const int gray = picture[static_cast<std::size_t>(column) * 64 + static_cast<std::size_t>(row)];
                    const int height = ExpectedHeight(gray, oldHeight, seaLevel, reduce);
                    expectedChanged += height != oldHeight ? 1 : 0;
                    ASSERT_EQ(image[offset], (map.bytes()[offset] & 0xE0) | height)
                        << "gray " << gray << ", old height " << oldHeight;
                }
            }
            EXPECT_EQ(changed, expectedChanged);
        }
    }
}

// A picture that ZRDCONV drew, put back unchanged, gives the same map, in
// both modes and whatever the sea level.
TEST(MapPatchTest, UnchangedPictureGivesTheSameMap)
{
    TempDir dir;
    for (const int seaLevel : {0, 6, 17, 31, 40, 255}) {
        for (const bool reduce : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "sea level " << seaLevel << (reduce ? ", reduced" : ""));
            MapBuilder map(static_cast<unsigned>(seaLevel + 1));
            map.SetHeights([](int column, int row) { return (column * 7 + row * 3) % 32; }).SetSeaLevel(seaLevel);
            Bytes image = map.bytes();
            const Bytes picture = PictureOf(image, reduce, dir.Path("map.zrd"));
            EXPECT_EQ(Patch(image, picture, reduce), 0);
            EXPECT_EQ(image, map.bytes());
        }
    }
}

// Painting changes only the low five bits of the painted cells' first
// bytes, and the count says how many cells changed.
TEST(MapPatchTest, OnlyTheHeightBitsOfPaintedCellsChange)
{
    const MapBuilder map = MapBuilder(5).SetHeights([](int column, int) { return column % 32; }).SetSeaLevel(4);
    // In the map's order: column c, row r at c * 64 + r.
    Bytes picture(kRasterSize);
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            const int inMapOrder = column * 64 + row;
            picture[static_cast<std::size_t>(inMapOrder)] = static_cast<std::uint8_t>(column % 32 * 8);
        }
    }
    picture[1 * 64 + 0] = 200;   // column 1, row 0: height 1 -> 25
    picture[127 * 64 + 63] = 8;  // column 127, row 63: height 31 -> 1
    picture[3 * 64 + 10] = 26;   // column 3, row 10: 26 is still level 3
    Bytes image = map.bytes();
    EXPECT_EQ(Patch(image, picture, false), 2);

    Bytes expected = map.bytes();
    auto setHeight = [&expected](int column, int row, int height) {
        std::uint8_t& byte = expected[MapBuilder::CellOffset(column, row)];
        byte = static_cast<std::uint8_t>((byte & 0xE0) | height);
    };
    setHeight(1, 0, 25);
    setHeight(127, 63, 1);
    EXPECT_EQ(image, expected);
}

}  // namespace

namespace {

// The map's heights as a plain grid, [column][row], read from its bytes.
using Grid = std::vector<std::vector<int>>;

Grid GridOf(const Bytes& map)
{
    Grid grid(128, std::vector<int>(64));
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] =
                map[MapBuilder::CellOffset(column, row)] & 0x1F;
        }
    }
    return grid;
}

void Take(TerrainMap& map, const Bytes& bytes) { ASSERT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk); }

// Smoothing, as its rule says: the mean of the neighbourhood's cells inside
// the map, a half rounded up.
TEST(MapPatchTest, SmoothingTakesTheMeanOfTheNeighbourhood)
{
    struct Case {
        const char* name;
        int column, row;
        std::vector<std::array<int, 3>> heights;  // column, row, height; all else 0
        int expected;
    };
    const Case cases[] = {
        {"a corner: 4 cells, 10 / 4 = 2.5 up to 3", 0, 0, {{0, 0, 4}, {1, 0, 3}, {0, 1, 2}, {1, 1, 1}}, 3},
        {"an edge: 6 cells, 15 / 6 = 2.5 up to 3", 60, 0, {{59, 0, 5}, {60, 0, 5}, {61, 1, 5}}, 3},
        {"the far corner", 127, 63, {{127, 63, 31}, {126, 62, 31}}, 16},  // 62 / 4 = 15.5
        {"inside: 9 cells, 40 / 9 = 4.4 down to 4", 50, 30, {{49, 29, 20}, {51, 31, 20}}, 4},
        {"inside: 9 cells, 43 / 9 = 4.8 up to 5", 50, 30, {{49, 29, 20}, {51, 31, 23}}, 5},
        {"cells two away do not count", 50, 30, {{48, 30, 31}, {52, 30, 31}, {50, 28, 31}}, 0},
        {"all 31 stays 31", 10, 10, {{9, 9, 31}, {10, 9, 31}, {11, 9, 31}, {9, 10, 31}, {10, 10, 31}, {11, 10, 31},
                                     {9, 11, 31}, {10, 11, 31}, {11, 11, 31}}, 31},
    };
    for (const Case& test : cases) {
        MapBuilder builder(8);
        builder.SetHeights([](int, int) { return 0; });
        for (const auto& [column, row, height] : test.heights) {
            builder.SetHeight(column, row, height);
        }
        TerrainMap map;
        Take(map, builder.bytes());
        HeightGrid heights;
        CopyHeights(map, heights);
        EXPECT_EQ(SmoothedHeight(heights, test.column, test.row), test.expected) << test.name;
    }

    // Every cell of a random map, against the mean in floating point.
    const Bytes random = MapBuilder(9).bytes();
    const Grid grid = GridOf(random);
    TerrainMap map;
    Take(map, random);
    HeightGrid heights;
    CopyHeights(map, heights);
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            double sum = 0;
            int count = 0;
            for (int c = column - 1; c <= column + 1; ++c) {
                for (int r = row - 1; r <= row + 1; ++r) {
                    if (c >= 0 && c < 128 && r >= 0 && r < 64) {
                        sum += grid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                        ++count;
                    }
                }
            }
            ASSERT_EQ(SmoothedHeight(heights, column, row), static_cast<int>(std::floor(sum / count + 0.5)))
                << column << ", " << row;
        }
    }
}

// Fill changes the 4-connected region of the level the clicked cell shows,
// and nothing else: against a flood fill written here.
TEST(MapPatchTest, FillSetsTheConnectedRegionOfTheShownLevel)
{
    // Blocks of 3 levels, so that regions are large, touch only by corners
    // in places, and the sea (level 0 in the reduced view) joins several.
    // A checkerboard joins its like cells only by their corners: a fill
    // takes one cell of it.
    const Bytes blocks = MapBuilder(10)
                             .SetHeights([](int column, int row) {
                                 return (column / 8 + row / 8) % 3 * 4 + (column * row) % 2;
                             })
                             .SetSeaLevel(4)
                             .bytes();
    const Bytes checkerboard =
        MapBuilder(11).SetHeights([](int column, int row) { return (column + row) % 2 * 7; }).SetSeaLevel(4).bytes();
    struct Case {
        const Bytes* bytes;
        int column, row, level;
        bool reduce;
    };
    for (const Case& test : {Case{&blocks, 3, 3, 20, false}, Case{&blocks, 9, 1, 2, false},
                             Case{&blocks, 0, 0, 7, true}, Case{&blocks, 12, 3, 3, true},
                             Case{&blocks, 127, 63, 31, false}, Case{&blocks, 64, 32, 9, false},
                             Case{&checkerboard, 10, 10, 3, false}, Case{&checkerboard, 11, 10, 5, true}}) {
        SCOPED_TRACE(::testing::Message() << (test.bytes == &blocks ? "blocks " : "checkerboard ") << test.column
                                          << ", " << test.row << " to " << test.level
                                          << (test.reduce ? ", reduced" : ""));
        const Bytes& bytes = *test.bytes;
        const Grid grid = GridOf(bytes);
        const auto shown = [&](int c, int r) {
            const int height = grid[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
            return test.reduce ? std::max(height - 4, 0) : height;
        };
        std::vector<std::vector<bool>> inside(128, std::vector<bool>(64, false));
        std::vector<std::pair<int, int>> todo = {{test.column, test.row}};
        inside[static_cast<std::size_t>(test.column)][static_cast<std::size_t>(test.row)] = true;
        while (!todo.empty()) {
            const auto [c, r] = todo.back();
            todo.pop_back();
            for (const auto& [dc, dr] : {std::pair{1, 0}, std::pair{-1, 0}, std::pair{0, 1}, std::pair{0, -1}}) {
                const int nc = c + dc;
                const int nr = r + dr;
                if (nc >= 0 && nc < 128 && nr >= 0 && nr < 64 &&
                    !inside[static_cast<std::size_t>(nc)][static_cast<std::size_t>(nr)] &&
                    shown(nc, nr) == shown(test.column, test.row)) {
                    inside[static_cast<std::size_t>(nc)][static_cast<std::size_t>(nr)] = true;
                    todo.emplace_back(nc, nr);
                }
            }
        }
        TerrainMap map;
        Take(map, bytes);
        const int changed = FillLevel(map, test.column, test.row, test.level, test.reduce);
        int expectedChanged = 0;
        for (int column = 0; column < 128; ++column) {
            for (int row = 0; row < 64; ++row) {
                const int old = grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
                int expected = old;
                if (inside[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]) {
                    // Set: the level itself, or with reduce level 0 keeps
                    // what is under the sea and brings the rest down to it.
                    expected = !test.reduce ? test.level
                               : test.level > 0 ? std::min(31, test.level + 4)
                                                : std::min(old, 4);
                }
                expectedChanged += expected != old ? 1 : 0;
                ASSERT_EQ(map.HeightAt(column, row), expected) << column << ", " << row;
            }
        }
        EXPECT_EQ(changed, expectedChanged);
        EXPECT_GT(expectedChanged, 0) << "each case changes something";
    }
}

// A fill from a cell off the map changes nothing, not even the bytes that
// lie beyond the cells.
TEST(FillTest, CellsOffTheMapFillNothing)
{
    MapBuilder builder(31);
    builder.SetHeights([](int column, int row) { return (column / 8 + row / 8) % 32; }).SetSeaLevel(4);
    for (const auto& [column, row] :
         {std::pair{128, 0}, std::pair{128, 63}, std::pair{-1, 0}, std::pair{0, 64}, std::pair{0, -1}, std::pair{200, 70}}) {
        TerrainMap map;
        Take(map, builder.bytes());
        EXPECT_EQ(FillLevel(map, column, row, 17, false), 0) << column << ", " << row;
        EXPECT_EQ(Bytes(map.Bytes(), map.Bytes() + map.Size()), builder.bytes()) << column << ", " << row;
    }
}

}  // namespace
