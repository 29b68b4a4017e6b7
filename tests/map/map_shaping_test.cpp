#include <zrdconv/map_shaping.h>

#include <gtest/gtest.h>

#include <zrdconv/map_patch.h>
#include <zrdconv/mirror.h>
#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>

#include <algorithm>
#include <array>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

using Cell = std::pair<int, int>;

// The images of a cell under each mirror, written out from what the
// mirrors promise: column c <-> 127 - c, row r <-> 63 - r.
std::set<Cell> ExpectedImages(Mirror mirror, int c, int r)
{
    switch (mirror) {
    case Mirror::kNone: return {{c, r}};
    case Mirror::kX: return {{c, r}, {127 - c, r}};
    case Mirror::kY: return {{c, r}, {c, 63 - r}};
    case Mirror::kXY: return {{c, r}, {127 - c, r}, {c, 63 - r}, {127 - c, 63 - r}};
    case Mirror::kCentre: return {{c, r}, {127 - c, 63 - r}};
    }
    return {};
}

constexpr std::array<Mirror, 5> kMirrors = {Mirror::kNone, Mirror::kX, Mirror::kY, Mirror::kXY, Mirror::kCentre};

const char* NameOf(Mirror mirror)
{
    switch (mirror) {
    case Mirror::kNone: return "none";
    case Mirror::kX: return "x";
    case Mirror::kY: return "y";
    case Mirror::kXY: return "xy";
    case Mirror::kCentre: return "c";
    }
    return "?";
}

TEST(MirrorTest, ImagesAreTheCellAndItsMirroredPlaces)
{
    for (const Mirror mirror : kMirrors) {
        for (const auto& [column, row] : {Cell{0, 0}, Cell{10, 5}, Cell{63, 31}, Cell{64, 32}, Cell{127, 63}}) {
            SCOPED_TRACE(::testing::Message() << NameOf(mirror) << " " << column << ", " << row);
            MapCell images[4];
            const int count = MirrorImages(mirror, column, row, images);
            ASSERT_EQ(count, MirrorCopies(mirror));
            EXPECT_EQ(images[0].column, column);
            EXPECT_EQ(images[0].row, row);
            std::set<Cell> found;
            for (int i = 0; i < count; ++i) {
                found.emplace(images[i].column, images[i].row);
            }
            EXPECT_EQ(found, ExpectedImages(mirror, column, row)) << "each image once";
        }
    }
    MapCell images[4];
    for (const auto& [column, row] : {Cell{-1, 0}, Cell{128, 0}, Cell{0, 64}, Cell{0, -1}}) {
        EXPECT_EQ(MirrorImages(Mirror::kXY, column, row, images), 0) << column << ", " << row;
    }
}

// The round brush of size 2r + 1 holds (dx, dy) when dx^2 + dy^2 <= r (r + 1),
// for every size; counted by hand for the small ones.
TEST(BrushTest, RoundBrushHoldsTheCellsOfItsCircle)
{
    for (int size = 1; size <= 31; size += 2) {
        const int r = size / 2;
        int round = 0;
        for (int dx = -17; dx <= 17; ++dx) {
            for (int dy = -17; dy <= 17; ++dy) {
                const bool inSquare = std::abs(dx) <= r && std::abs(dy) <= r;
                const bool inCircle = dx * dx + dy * dy <= r * (r + 1);
                ASSERT_EQ(InBrush(BrushShape::kSquare, size, dx, dy), inSquare) << size << ": " << dx << ", " << dy;
                ASSERT_EQ(InBrush(BrushShape::kRound, size, dx, dy), inSquare && inCircle)
                    << size << ": " << dx << ", " << dy;
                round += InBrush(BrushShape::kRound, size, dx, dy) ? 1 : 0;
            }
        }
        const std::array<std::pair<int, int>, 5> counted = {{{1, 1}, {3, 9}, {5, 21}, {7, 37}, {9, 69}}};
        for (const auto& [countedSize, cells] : counted) {
            if (size == countedSize) {
                EXPECT_EQ(round, cells) << "size " << size;
            }
        }
    }
    for (const int size : {0, 2, 4, 32, 33, -1}) {
        EXPECT_FALSE(InBrush(BrushShape::kSquare, size, 0, 0)) << size;
        EXPECT_FALSE(InBrush(BrushShape::kRound, size, 0, 0)) << size;
    }
}

// The cells a brush paints: the test's own brush, its images, each once,
// nothing off the map.
TEST(BrushTest, BrushCellsAreTheBrushAndItsImagesOnTheMap)
{
    struct Case {
        BrushShape shape;
        int size;
        Mirror mirror;
        int column, row;
    };
    const Case cases[] = {
        {BrushShape::kRound, 31, Mirror::kXY, 64, 32},     // over the centre: overlaps every image
        {BrushShape::kSquare, 5, Mirror::kX, 63, 10},      // overlaps its image across the axis
        {BrushShape::kRound, 7, Mirror::kCentre, 0, 0},    // clipped at a corner
        {BrushShape::kSquare, 1, Mirror::kNone, 127, 63},  // one cell
        {BrushShape::kRound, 31, Mirror::kY, 10, 31},      // larger than half the map's height
        {BrushShape::kRound, 5, Mirror::kXY, 20, 50},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << (test.shape == BrushShape::kRound ? "round " : "square ") << test.size
                                          << " " << NameOf(test.mirror) << " at " << test.column << ", " << test.row);
        const int r = test.size / 2;
        std::set<Cell> expected;
        for (int dx = -r; dx <= r; ++dx) {
            for (int dy = -r; dy <= r; ++dy) {
                const int c = test.column + dx;
                const int w = test.row + dy;
                if (c < 0 || c > 127 || w < 0 || w > 63 ||
                    (test.shape == BrushShape::kRound && dx * dx + dy * dy > r * (r + 1))) {
                    continue;
                }
                for (const Cell& image : ExpectedImages(test.mirror, c, w)) {
                    expected.insert(image);
                }
            }
        }
        std::vector<std::uint16_t> cells(kMapCells);
        const int count = BrushCells(test.shape, test.size, test.mirror, test.column, test.row, cells.data());
        std::set<Cell> found;
        for (int i = 0; i < count; ++i) {
            found.emplace(cells[static_cast<std::size_t>(i)] / 64, cells[static_cast<std::size_t>(i)] % 64);
        }
        EXPECT_EQ(static_cast<std::size_t>(count), found.size()) << "a cell is listed once";
        EXPECT_EQ(found, expected);
        EXPECT_EQ(cells[0] / 64, std::clamp(test.column - r, 0, 127)) << "the brush's own cells come first";
    }
    std::vector<std::uint16_t> cells(kMapCells);
    EXPECT_EQ(BrushCells(BrushShape::kRound, 4, Mirror::kNone, 10, 10, cells.data()), 0);
    EXPECT_EQ(BrushCells(BrushShape::kRound, 33, Mirror::kNone, 10, 10, cells.data()), 0);
}

// A map's heights as a plain grid, [column][row].
using Grid = std::vector<std::vector<int>>;

Grid HeightsOf(const TerrainMap& map)
{
    Grid grid(128, std::vector<int>(64));
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)] = map.HeightAt(column, row);
        }
    }
    return grid;
}

int& At(Grid& grid, int column, int row) { return grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)]; }
int HeightIn(const Grid& grid, int column, int row)
{
    return grid[static_cast<std::size_t>(column)][static_cast<std::size_t>(row)];
}

void Take(TerrainMap& map, const Bytes& bytes) { ASSERT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk); }

// Whether every byte but the low five bits of the cells' first bytes is as
// it was.
void ExpectOnlyHeightBitsChanged(const TerrainMap& map, const Bytes& before)
{
    ASSERT_EQ(map.Size(), before.size());
    for (std::size_t at = 0; at < before.size(); ++at) {
        const bool heightByte = at >= 128 && at < 128 + 128 * 128 && at % 2 == 0;
        const std::uint8_t mask = heightByte ? 0xE0 : 0xFF;
        ASSERT_EQ(map.Bytes()[at] & mask, before[at] & mask) << "byte " << at;
    }
}

// Fill with a mirror fills the region of each image of the clicked cell, as
// the map stood before the fill: an image of another level is filled as
// its own region, and a region that holds images is filled once.
TEST(FillTest, MirroredFillTakesTheRegionOfEveryImage)
{
    MapBuilder builder(5);
    builder.SetHeights([](int column, int row) {
        if (column >= 10 && column <= 12 && row >= 10 && row <= 12) {
            return 5;  // the clicked cell's region
        }
        if (column >= 115 && column <= 118 && row >= 10 && row <= 11) {
            return 4;  // its image's (116, 11) region, of another level and shape
        }
        if (row == 40 && column >= 60 && column <= 70) {
            return 7;  // a strip across the axis, both images in it
        }
        if (row == 41 && column == 70) {
            return 9;  // next to the strip, at the fill's level
        }
        return 0;
    });
    builder.SetSeaLevel(3);
    struct Case {
        Mirror mirror;
        int column, row, level;
        std::vector<std::pair<Cell, Cell>> filled;  // rectangles, corners included
    };
    const Case cases[] = {
        {Mirror::kX, 11, 11, 9, {{{10, 10}, {12, 12}}, {{115, 10}, {118, 11}}}},
        {Mirror::kNone, 11, 11, 9, {{{10, 10}, {12, 12}}}},
        {Mirror::kX, 61, 40, 9, {{{60, 40}, {70, 40}}}},
        // The image (61, 23) lies in the sea of level 0 around everything.
        {Mirror::kY, 61, 40, 2, {{{60, 40}, {70, 40}}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << NameOf(test.mirror) << " at " << test.column << ", " << test.row);
        TerrainMap map;
        Take(map, builder.bytes());
        Grid expected = HeightsOf(map);
        const Grid before = expected;
        for (const auto& [from, to] : test.filled) {
            for (int c = from.first; c <= to.first; ++c) {
                for (int r = from.second; r <= to.second; ++r) {
                    At(expected, c, r) = test.level;
                }
            }
        }
        if (test.mirror == Mirror::kY && test.row == 40) {
            // The sea's region: every cell of height 0 joined to (61, 23).
            for (int c = 0; c < 128; ++c) {
                for (int r = 0; r < 64; ++r) {
                    if (before[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)] == 0) {
                        At(expected, c, r) = test.level;
                    }
                }
            }
        }
        FillLevel(map, test.column, test.row, test.level, false, test.mirror);
        EXPECT_EQ(HeightsOf(map), expected);
        ExpectOnlyHeightBitsChanged(map, builder.bytes());
    }
}

// A map the same on every side stays so under every tool and mirror: the
// brush's cells painted, raised, smoothed and flattened, and a fill.
TEST(BrushTest, SymmetricMapStaysSymmetricUnderEveryTool)
{
    TerrainSettings settings;
    settings.seed = 77;
    settings.mirror = Mirror::kXY;  // the same under every mirror
    std::vector<std::uint8_t> image(kMapImageSize);
    ASSERT_GT(GenerateTerrain(settings, image.data()), 0);
    enum Tool { kSet, kRaise, kLower, kSmooth, kFlatten, kFill };
    for (const Mirror mirror : {Mirror::kX, Mirror::kY, Mirror::kXY, Mirror::kCentre}) {
        for (const Tool tool : {kSet, kRaise, kLower, kSmooth, kFlatten, kFill}) {
            for (const bool reduce : {false, true}) {
                SCOPED_TRACE(::testing::Message() << NameOf(mirror) << " tool " << tool << (reduce ? " reduced" : ""));
                TerrainMap map;
                ASSERT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
                HeightGrid start;
                CopyHeights(map, start);
                std::vector<std::uint16_t> cells(kMapCells);
                const int count = BrushCells(BrushShape::kRound, 9, mirror, 30, 20, cells.data());
                for (int i = 0; i < count && tool != kFill; ++i) {
                    const int c = cells[static_cast<std::size_t>(i)] / 64;
                    const int r = cells[static_cast<std::size_t>(i)] % 64;
                    const int old = map.HeightAt(c, r);
                    int height = old;
                    switch (tool) {
                    case kSet: height = PaintedHeight(old, map.SeaLevel(), reduce, PaintTool::kSet, 13); break;
                    case kRaise: height = PaintedHeight(old, map.SeaLevel(), reduce, PaintTool::kRaise, 0); break;
                    case kLower: height = PaintedHeight(old, map.SeaLevel(), reduce, PaintTool::kLower, 0); break;
                    case kSmooth: height = SmoothedHeight(start, c, r); break;
                    case kFlatten: height = start[30 * 64 + 20]; break;
                    case kFill: break;
                    }
                    map.SetHeight(c, r, height);
                }
                if (tool == kFill) {
                    EXPECT_GT(FillLevel(map, 30, 20, 25, reduce, mirror), 0);
                }
                const Grid heights = HeightsOf(map);
                for (int c = 0; c < 128; ++c) {
                    for (int r = 0; r < 64; ++r) {
                        for (const auto& [ic, ir] : ExpectedImages(mirror, c, r)) {
                            ASSERT_EQ(heights[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)],
                                      heights[static_cast<std::size_t>(ic)][static_cast<std::size_t>(ir)])
                                << c << ", " << r << " and " << ic << ", " << ir;
                        }
                    }
                }
            }
        }
    }
}

// A map whose cell (c, r) stands at a height that tells it from its
// neighbours and from its mirrored places.
Bytes Patterned(int seaLevel)
{
    MapBuilder builder(9);
    builder.SetHeights([](int column, int row) { return (column * 3 + row * 5 + column * row) % 32; });
    builder.SetSeaLevel(seaLevel);
    return builder.bytes();
}

// Copying, turning and placing blocks of levels, each against the moves
// written out here cell by cell.
TEST(BlockTest, TurnedCellsComeFromTheirMirroredPlaces)
{
    const Bytes bytes = Patterned(0);
    struct Case {
        CellRect rect;
        BlockTurn turn;
    };
    const Case cases[] = {
        {{10, 20, 4, 3}, BlockTurn::kFlipLeftRight}, {{10, 20, 4, 3}, BlockTurn::kFlipTopBottom},
        {{10, 20, 4, 3}, BlockTurn::kHalfTurn},      {{0, 0, 128, 64}, BlockTurn::kFlipLeftRight},
        {{0, 0, 128, 64}, BlockTurn::kHalfTurn},     {{5, 7, 1, 1}, BlockTurn::kHalfTurn},
        {{120, 60, 20, 20}, BlockTurn::kFlipTopBottom},  // only its part on the map: 8 x 4
        {{-3, -2, 8, 6}, BlockTurn::kHalfTurn},          // its part on the map, 5 x 4, turned in place
        {{-6, 30, 9, 5}, BlockTurn::kFlipLeftRight},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.rect.column << ", " << test.rect.row << " " << test.rect.columns
                                          << " x " << test.rect.rows << " turn " << static_cast<int>(test.turn));
        TerrainMap map;
        Take(map, bytes);
        const Grid before = HeightsOf(map);
        Grid expected = before;
        const int left = std::max(test.rect.column, 0);
        const int top = std::max(test.rect.row, 0);
        const int right = std::min(test.rect.column + test.rect.columns, 128) - 1;
        const int bottom = std::min(test.rect.row + test.rect.rows, 64) - 1;
        for (int c = left; c <= right; ++c) {
            for (int r = top; r <= bottom; ++r) {
                const int fromColumn = test.turn == BlockTurn::kFlipTopBottom ? c : left + right - c;
                const int fromRow = test.turn == BlockTurn::kFlipLeftRight ? r : top + bottom - r;
                At(expected, c, r) = before[static_cast<std::size_t>(fromColumn)][static_cast<std::size_t>(fromRow)];
            }
        }
        TurnCells(map, test.rect, test.turn, false);
        EXPECT_EQ(HeightsOf(map), expected);
        ExpectOnlyHeightBitsChanged(map, bytes);
    }
}

TEST(BlockTest, PlacedLevelsLandAsPaintingSetsThemAndOffTheMapAreDropped)
{
    constexpr int kSea = 10;
    const Bytes bytes = Patterned(kSea);
    for (const bool reduce : {false, true}) {
        for (const auto& [column, row] : {Cell{40, 30}, Cell{126, 62}, Cell{-2, -1}, Cell{127, 0}}) {
            SCOPED_TRACE(::testing::Message() << "at " << column << ", " << row << (reduce ? " reduced" : ""));
            TerrainMap map;
            Take(map, bytes);
            const Grid before = HeightsOf(map);
            LevelBlock block;
            CopyLevels(map, CellRect{3, 4, 5, 6}, reduce, block);
            ASSERT_EQ(block.columns, 5);
            ASSERT_EQ(block.rows, 6);
            Grid expected = before;
            int changes = 0;
            for (int c = 0; c < 5; ++c) {
                for (int r = 0; r < 6; ++r) {
                    const int source = HeightIn(before, 3 + c, 4 + r);
                    // The level the copy holds, in the view it was copied in.
                    const int level = reduce ? std::max(source - kSea, 0) : source;
                    ASSERT_EQ(block.levels[static_cast<std::size_t>(c) * 6 + static_cast<std::size_t>(r)], level);
                    const int tc = column + c;
                    const int tr = row + r;
                    if (tc < 0 || tc > 127 || tr < 0 || tr > 63) {
                        continue;
                    }
                    const int old = before[static_cast<std::size_t>(tc)][static_cast<std::size_t>(tr)];
                    // Level 0 in the reduced view keeps a cell under the sea
                    // as it is and brings one above it down to the sea.
                    const int height = !reduce ? level : level > 0 ? std::min(level + kSea, 31) : std::min(old, kSea);
                    changes += height != old ? 1 : 0;
                    At(expected, tc, tr) = height;
                }
            }
            EXPECT_EQ(PlaceLevels(map, block, column, row, reduce), changes);
            EXPECT_EQ(HeightsOf(map), expected);
            ExpectOnlyHeightBitsChanged(map, bytes);
        }
    }
}

// Raise by one, Lower by one, Delete (Set) and Cut (Set to level 0) over
// a rectangle, clamped at the ends of the scale, as painting each cell.
TEST(BlockTest, PaintedRectanglesChangeEveryCellOfThemOnly)
{
    constexpr int kSea = 6;
    const Bytes bytes = Patterned(kSea);
    struct Case {
        CellRect rect;
        PaintTool tool;
        int level;
        bool reduce;
    };
    const Case cases[] = {
        {{0, 0, 128, 64}, PaintTool::kRaise, 0, false}, {{0, 0, 128, 64}, PaintTool::kLower, 0, false},
        {{20, 5, 9, 4}, PaintTool::kRaise, 0, true},    {{20, 5, 9, 4}, PaintTool::kLower, 0, true},
        {{100, 50, 40, 40}, PaintTool::kSet, 17, false}, {{-5, -5, 10, 10}, PaintTool::kSet, 0, true},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.rect.column << ", " << test.rect.row << " tool "
                                          << static_cast<int>(test.tool) << (test.reduce ? " reduced" : ""));
        TerrainMap map;
        Take(map, bytes);
        const Grid before = HeightsOf(map);
        Grid expected = before;
        int changes = 0;
        for (int c = std::max(test.rect.column, 0); c < std::min(test.rect.column + test.rect.columns, 128); ++c) {
            for (int r = std::max(test.rect.row, 0); r < std::min(test.rect.row + test.rect.rows, 64); ++r) {
                const int old = before[static_cast<std::size_t>(c)][static_cast<std::size_t>(r)];
                const int shown = test.reduce ? std::max(old - kSea, 0) : old;
                int level = test.level;
                if (test.tool != PaintTool::kSet) {
                    level = std::clamp(shown + (test.tool == PaintTool::kRaise ? 1 : -1), 0, 31);
                }
                int height = old;
                if (level != shown) {
                    height = !test.reduce ? level : level > 0 ? std::min(level + kSea, 31) : std::min(old, kSea);
                }
                changes += height != old ? 1 : 0;
                At(expected, c, r) = height;
            }
        }
        EXPECT_EQ(PaintCells(map, test.rect, test.tool, test.level, test.reduce), changes);
        EXPECT_EQ(HeightsOf(map), expected);
        EXPECT_GT(changes, 0);
        ExpectOnlyHeightBitsChanged(map, bytes);
    }
}

TEST(BlockTest, RectanglesAreCutToTheMap)
{
    struct Case {
        CellRect rect, onMap;
    };
    const Case cases[] = {
        {{0, 0, 128, 64}, {0, 0, 128, 64}},  {{-3, -4, 10, 10}, {0, 0, 7, 6}},
        {{120, 60, 20, 20}, {120, 60, 8, 4}}, {{128, 0, 5, 5}, {0, 0, 0, 0}},
        {{5, 5, 0, 3}, {0, 0, 0, 0}},         {{5, 5, -4, 3}, {0, 0, 0, 0}},
        // Ends beyond int's range are cut, never wrapped round.
        {{-5, -5, INT_MAX, INT_MAX}, {0, 0, 128, 64}}, {{INT_MAX, INT_MAX, INT_MAX, INT_MAX}, {0, 0, 0, 0}},
        {{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, {0, 0, 0, 0}}, {{INT_MIN, 3, INT_MIN, 2}, {0, 0, 0, 0}},
        {{100, INT_MIN, 5, INT_MAX}, {0, 0, 0, 0}}, {{100, 10, INT_MAX, 5}, {100, 10, 28, 5}},
    };
    for (const Case& test : cases) {
        const CellRect got = OnMap(test.rect);
        EXPECT_EQ((std::array<int, 4>{got.column, got.row, got.columns, got.rows}),
                  (std::array<int, 4>{test.onMap.column, test.onMap.row, test.onMap.columns, test.onMap.rows}))
            << test.rect.column << ", " << test.rect.row << " " << test.rect.columns << " x " << test.rect.rows;
    }
}

}  // namespace

namespace {

// The place of a cell of a rectangle in each of its images, written out from
// what the mirrors promise, with the turn of the content: under kX the cell
// (c, r) of the rectangle lands on (127 - c, r), and so on.
Cell ImageCell(Mirror mirror, int image, int c, int r)
{
    const bool across = (mirror == Mirror::kX && image == 1) || (mirror == Mirror::kXY && image != 2) ||
                        mirror == Mirror::kCentre;
    const bool down = (mirror == Mirror::kY && image == 1) || (mirror == Mirror::kXY && image >= 2) ||
                      mirror == Mirror::kCentre;
    return {across ? 127 - c : c, down ? 63 - r : r};
}

int ImagesOf(Mirror mirror) { return mirror == Mirror::kNone ? 1 : mirror == Mirror::kXY ? 4 : 2; }

bool Symmetric(const TerrainMap& map, Mirror mirror)
{
    for (int c = 0; c < 128; ++c) {
        for (int r = 0; r < 64; ++r) {
            for (const auto& [ic, ir] : ExpectedImages(mirror, c, r)) {
                if (map.HeightAt(c, r) != map.HeightAt(ic, ir)) {
                    return false;
                }
            }
        }
    }
    return true;
}

}  // namespace

TEST(MirroredBlockTest, RectanglesHaveTheirImagesAndTurns)
{
    struct Case {
        Mirror mirror;
        std::vector<std::pair<CellRect, int>> images;  // the place and the turn (-1: none)
    };
    const CellRect rect{10, 5, 21, 16};
    const Case cases[] = {
        {Mirror::kNone, {{rect, -1}}},
        {Mirror::kX, {{rect, -1}, {{97, 5, 21, 16}, static_cast<int>(BlockTurn::kFlipLeftRight)}}},
        {Mirror::kY, {{rect, -1}, {{10, 43, 21, 16}, static_cast<int>(BlockTurn::kFlipTopBottom)}}},
        {Mirror::kXY,
         {{rect, -1},
          {{97, 5, 21, 16}, static_cast<int>(BlockTurn::kFlipLeftRight)},
          {{10, 43, 21, 16}, static_cast<int>(BlockTurn::kFlipTopBottom)},
          {{97, 43, 21, 16}, static_cast<int>(BlockTurn::kHalfTurn)}}},
        {Mirror::kCentre, {{rect, -1}, {{97, 43, 21, 16}, static_cast<int>(BlockTurn::kHalfTurn)}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(NameOf(test.mirror));
        RectImage images[4];
        const int count = MirrorRects(test.mirror, rect, images);
        ASSERT_EQ(count, static_cast<int>(test.images.size()));
        for (int i = 0; i < count; ++i) {
            const auto& [place, turn] = test.images[static_cast<std::size_t>(i)];
            EXPECT_EQ(std::make_tuple(images[i].rect.column, images[i].rect.row, images[i].rect.columns,
                                      images[i].rect.rows),
                      std::make_tuple(place.column, place.row, place.columns, place.rows));
            EXPECT_EQ(images[i].turned ? static_cast<int>(images[i].turn) : -1, turn);
        }
    }
    // A rectangle off the map, however far, has no images to act on.
    RectImage images[4];
    EXPECT_EQ(MirrorRects(Mirror::kXY, CellRect{INT_MIN, INT_MIN, 5, 5}, images), 1);
    EXPECT_EQ(MirrorRects(Mirror::kX, CellRect{-2147483600, 0, INT_MAX, 3}, images), 2);
    EXPECT_EQ(images[1].rect.columns, INT_MAX);
}

// Each selection edit under each mirror, on a map symmetric under every
// mirror: against the test's own model (the edit without a mirror on the
// rectangle, then each image's cell given its rectangle cell's height), the
// map stays symmetric, and the count is of the cells that changed.
TEST(MirroredBlockTest, SelectionEditsActOnEveryImageAndKeepTheMapSymmetric)
{
    TerrainSettings settings;
    settings.seed = 4242;
    settings.mirror = Mirror::kXY;  // symmetric under every mirror
    std::vector<std::uint8_t> image(kMapImageSize);
    ASSERT_GT(GenerateTerrain(settings, image.data()), 0);
    LevelBlock block;
    block.columns = 5;
    block.rows = 3;
    for (int i = 0; i < 15; ++i) {
        block.levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i * 2);
    }
    enum Edit { kDelete, kCut, kRaise, kLower, kFlipLeftRight, kFlipTopBottom, kHalfTurn, kPlace };
    const CellRect rect{5, 5, 26, 16};  // (5, 5) to (30, 20): clear of its images
    for (const Mirror mirror : kMirrors) {
        for (const Edit edit : {kDelete, kCut, kRaise, kLower, kFlipLeftRight, kFlipTopBottom, kHalfTurn, kPlace}) {
            for (const bool reduce : {false, true}) {
                SCOPED_TRACE(::testing::Message() << NameOf(mirror) << " edit " << edit << (reduce ? " reduced" : ""));
                const auto apply = [&](TerrainMap& map, Mirror with) {
                    switch (edit) {
                    case kDelete: return PaintCells(map, rect, PaintTool::kSet, 13, reduce, with);
                    case kCut: return PaintCells(map, rect, PaintTool::kSet, 0, reduce, with);
                    case kRaise: return PaintCells(map, rect, PaintTool::kRaise, 0, reduce, with);
                    case kLower: return PaintCells(map, rect, PaintTool::kLower, 0, reduce, with);
                    case kFlipLeftRight: return TurnCells(map, rect, BlockTurn::kFlipLeftRight, reduce, with);
                    case kFlipTopBottom: return TurnCells(map, rect, BlockTurn::kFlipTopBottom, reduce, with);
                    case kHalfTurn: return TurnCells(map, rect, BlockTurn::kHalfTurn, reduce, with);
                    case kPlace: return PlaceLevels(map, block, rect.column + 3, rect.row + 2, reduce, with);
                    }
                    return -1;
                };
                TerrainMap map;
                ASSERT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
                TerrainMap expected;
                ASSERT_EQ(expected.Assign(image.data(), image.size()), MapResult::kOk);
                const int changed = apply(map, mirror);
                (void)apply(expected, Mirror::kNone);
                const Grid own = HeightsOf(expected);
                for (int c = rect.column; c < rect.column + rect.columns; ++c) {
                    for (int r = rect.row; r < rect.row + rect.rows; ++r) {
                        for (int i = 1; i < ImagesOf(mirror); ++i) {
                            const auto [ic, ir] = ImageCell(mirror, i, c, r);
                            expected.SetHeight(ic, ir, HeightIn(own, c, r));
                        }
                    }
                }
                int differ = 0;
                for (int c = 0; c < 128; ++c) {
                    for (int r = 0; r < 64; ++r) {
                        ASSERT_EQ(map.HeightAt(c, r), expected.HeightAt(c, r)) << c << ", " << r;
                        differ += map.HeightAt(c, r) != (image[MapBuilder::CellOffset(c, r)] & 31) ? 1 : 0;
                    }
                }
                EXPECT_TRUE(Symmetric(map, mirror));
                EXPECT_EQ(changed, differ);
                ExpectOnlyHeightBitsChanged(map, Bytes(image.begin(), image.end()));
            }
        }
    }
}

// Where a rectangle overlaps its own image, a cell is raised once however
// many images hold it; a turn acts on the smallest rectangle round the
// rectangle and the images it overlaps, as one block; a block placed over
// its own image keeps its levels on the side the mirror copies from, and
// its images take them.
TEST(MirroredBlockTest, ARectangleOverItsOwnImageActsAsOneSymmetricRegion)
{
    const Bytes bytes = Patterned(0);
    TerrainMap map;
    Take(map, bytes);
    const Grid before = HeightsOf(map);
    // Columns 60 to 69 under kX: their image is columns 58 to 67.
    EXPECT_GT(PaintCells(map, CellRect{60, 10, 10, 4}, PaintTool::kRaise, 0, false, Mirror::kX), 0);
    for (int c = 55; c < 72; ++c) {
        for (int r = 8; r < 16; ++r) {
            const bool held = r >= 10 && r < 14 && c >= 58 && c < 70;
            EXPECT_EQ(map.HeightAt(c, r), std::min(31, HeightIn(before, c, r) + (held ? 1 : 0))) << c << ", " << r;
        }
    }
    // Turns: the region, the rectangle's own place and its overlapping
    // images together, turned where it stands; every other cell as it was.
    struct Turn {
        Mirror mirror;
        CellRect rect;
        BlockTurn turn;
        CellRect region;  // columns and rows the turn moves, worked out by hand
    };
    const Turn turns[] = {
        {Mirror::kX, {60, 10, 10, 4}, BlockTurn::kFlipLeftRight, {58, 10, 12, 4}},
        {Mirror::kX, {60, 10, 10, 4}, BlockTurn::kFlipTopBottom, {58, 10, 12, 4}},
        {Mirror::kY, {3, 28, 5, 10}, BlockTurn::kHalfTurn, {3, 26, 5, 12}},
        {Mirror::kXY, {62, 30, 3, 6}, BlockTurn::kFlipLeftRight, {62, 28, 4, 8}},
        {Mirror::kXY, {61, 5, 4, 3}, BlockTurn::kFlipTopBottom, {61, 5, 6, 3}},  // and its image at rows 56-58
        {Mirror::kCentre, {60, 28, 10, 13}, BlockTurn::kHalfTurn, {58, 23, 12, 18}},
        {Mirror::kCentre, {60, 28, 10, 13}, BlockTurn::kFlipLeftRight, {58, 23, 12, 18}},
        {Mirror::kCentre, {0, 30, 128, 3}, BlockTurn::kFlipTopBottom, {0, 30, 128, 4}},
    };
    for (const Turn& test : turns) {
        SCOPED_TRACE(::testing::Message() << NameOf(test.mirror) << " turn " << static_cast<int>(test.turn) << " at "
                                          << test.rect.column << ", " << test.rect.row);
        Take(map, bytes);
        (void)TurnCells(map, test.rect, test.turn, false, test.mirror);
        const CellRect box = test.region;
        // The region's image under the mirror, where it is another place
        // (kXY's rectangle above overlaps its image left and right only).
        const bool twoRegions = test.mirror == Mirror::kXY && box.rows == 3;
        for (int c = 0; c < 128; ++c) {
            for (int r = 0; r < 64; ++r) {
                const int top = twoRegions && r >= 32 ? 63 - (box.row + box.rows - 1) : box.row;
                const bool inside = c >= box.column && c < box.column + box.columns && r >= top && r < top + box.rows;
                const int left = box.column;
                const int right = box.column + box.columns - 1;
                const int bottom = top + box.rows - 1;
                int fromColumn = c;
                int fromRow = r;
                if (inside && test.turn != BlockTurn::kFlipTopBottom) {
                    fromColumn = left + right - c;
                }
                if (inside && test.turn != BlockTurn::kFlipLeftRight) {
                    fromRow = top + bottom - r;
                }
                ASSERT_EQ(map.HeightAt(c, r), HeightIn(before, fromColumn, fromRow)) << c << ", " << r;
            }
        }
    }
    // A block placed over its own image under kX: its own levels stand on
    // the left half, and the right half takes their images.
    Take(map, bytes);
    LevelBlock block;
    block.columns = 6;
    block.rows = 1;
    for (int i = 0; i < 6; ++i) {
        block.levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(20 + i);
    }
    EXPECT_GT(PlaceLevels(map, block, 62, 3, false, Mirror::kX), 0);  // columns 62-67; image 60-65
    const int expected[] = {25, 24, 20, 21, 21, 20, 24, 25};        // columns 60 to 67
    for (int c = 58; c < 70; ++c) {
        EXPECT_EQ(map.HeightAt(c, 3), c >= 60 && c < 68 ? expected[c - 60] : HeightIn(before, c, 3)) << c;
    }
    // Around the centre, a 2 x 3 block over the middle rows (63-64, 30-32;
    // its image 63-64, 31-33): the top half keeps its levels, the bottom
    // half takes their images.
    Take(map, bytes);
    block.columns = 2;
    block.rows = 3;
    for (int i = 0; i < 6; ++i) {
        block.levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(i + 1);  // column 63: 1 2 3, 64: 4 5 6
    }
    EXPECT_GT(PlaceLevels(map, block, 63, 30, false, Mirror::kCentre), 0);
    const int column63[] = {1, 2, 5, 4};  // rows 30 to 33
    const int column64[] = {4, 5, 2, 1};
    for (int r = 28; r < 36; ++r) {
        const bool placed = r >= 30 && r < 34;
        EXPECT_EQ(map.HeightAt(63, r), placed ? column63[r - 30] : HeightIn(before, 63, r)) << r;
        EXPECT_EQ(map.HeightAt(64, r), placed ? column64[r - 30] : HeightIn(before, 64, r)) << r;
    }
}

// On a map symmetric under every mirror, every selection edit across an
// axis, off its middle, keeps it symmetric, and counts the cells changed.
TEST(MirroredBlockTest, EditsAcrossAnAxisKeepASymmetricMapSymmetric)
{
    TerrainSettings settings;
    settings.seed = 77;
    settings.mirror = Mirror::kXY;
    std::vector<std::uint8_t> image(kMapImageSize);
    ASSERT_GT(GenerateTerrain(settings, image.data()), 0);
    LevelBlock block;
    block.columns = 10;
    block.rows = 7;
    for (int i = 0; i < 70; ++i) {
        block.levels[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>((i * 7) % 32);
    }
    const CellRect rects[] = {{60, 10, 10, 7}, {5, 28, 10, 7}, {58, 27, 10, 7}, {61, 30, 10, 7}, {125, 60, 10, 7}};
    for (const Mirror mirror : kMirrors) {
        for (const CellRect& rect : rects) {
            for (int edit = 0; edit < 5; ++edit) {
                for (const bool reduce : {false, true}) {
                    SCOPED_TRACE(::testing::Message() << NameOf(mirror) << " edit " << edit << " at " << rect.column
                                                      << ", " << rect.row << (reduce ? " reduced" : ""));
                    TerrainMap map;
                    ASSERT_EQ(map.Assign(image.data(), image.size()), MapResult::kOk);
                    int changed = 0;
                    switch (edit) {
                    case 0: changed = TurnCells(map, rect, BlockTurn::kFlipLeftRight, reduce, mirror); break;
                    case 1: changed = TurnCells(map, rect, BlockTurn::kFlipTopBottom, reduce, mirror); break;
                    case 2: changed = TurnCells(map, rect, BlockTurn::kHalfTurn, reduce, mirror); break;
                    case 3: changed = PlaceLevels(map, block, rect.column, rect.row, reduce, mirror); break;
                    default: changed = PaintCells(map, rect, PaintTool::kRaise, 0, reduce, mirror); break;
                    }
                    int differ = 0;
                    for (int c = 0; c < 128; ++c) {
                        for (int r = 0; r < 64; ++r) {
                            differ += map.HeightAt(c, r) != (image[MapBuilder::CellOffset(c, r)] & 31) ? 1 : 0;
                        }
                    }
                    EXPECT_TRUE(Symmetric(map, mirror));
                    EXPECT_EQ(changed, differ);
                }
            }
        }
    }
}

TEST(MirroredBlockTest, RaisedLevelsStayWithinTheScale)
{
    LevelBlock block;
    block.columns = 2;
    block.rows = 2;
    block.levels = {};
    block.levels[0] = 0;
    block.levels[1] = 30;
    block.levels[2] = 31;
    block.levels[3] = 7;
    RaiseLevels(block, 1);
    EXPECT_EQ(std::vector<int>(block.levels.begin(), block.levels.begin() + 5), (std::vector<int>{1, 31, 31, 8, 0}));
    RaiseLevels(block, -1);
    RaiseLevels(block, -1);
    EXPECT_EQ(std::vector<int>(block.levels.begin(), block.levels.begin() + 5), (std::vector<int>{0, 29, 29, 6, 0}));
    // Every cell of a narrow block and of a wide one, and none past them.
    for (const auto& [columns, rows] : {std::pair{1, 3}, {3, 1}, {2, 5}}) {
        SCOPED_TRACE(::testing::Message() << columns << " x " << rows);
        block.columns = columns;
        block.rows = rows;
        block.levels = {};
        RaiseLevels(block, 2);
        const int cells = columns * rows;
        for (int i = 0; i < 12; ++i) {
            EXPECT_EQ(block.levels[static_cast<std::size_t>(i)], i < cells ? 2 : 0) << i;
        }
    }
}

// Make symmetric copies the part a mirror copies from onto its images: the
// left half, the top half (for top and bottom, and around the centre), the
// top left quarter.
TEST(MirroredBlockTest, MakeSymmetricCopiesTheSourcePartOntoItsImages)
{
    const Bytes bytes = Patterned(4);
    struct Case {
        Mirror mirror;
        bool (*source)(int c, int r);
    };
    const Case cases[] = {
        {Mirror::kX, [](int c, int) { return c < 64; }},
        {Mirror::kY, [](int, int r) { return r < 32; }},
        {Mirror::kXY, [](int c, int r) { return c < 64 && r < 32; }},
        {Mirror::kCentre, [](int, int r) { return r < 32; }},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(NameOf(test.mirror));
        TerrainMap map;
        Take(map, bytes);
        const Grid before = HeightsOf(map);
        const int changed = MakeSymmetric(map, test.mirror);
        int differ = 0;
        for (int c = 0; c < 128; ++c) {
            for (int r = 0; r < 64; ++r) {
                if (test.source(c, r)) {
                    ASSERT_EQ(map.HeightAt(c, r), HeightIn(before, c, r)) << "the source stays: " << c << ", " << r;
                }
                differ += map.HeightAt(c, r) != HeightIn(before, c, r) ? 1 : 0;
            }
        }
        EXPECT_TRUE(Symmetric(map, test.mirror));
        EXPECT_EQ(changed, differ);
        EXPECT_GT(changed, 0);
        ExpectOnlyHeightBitsChanged(map, bytes);
        EXPECT_EQ(MakeSymmetric(map, test.mirror), 0) << "once symmetric, nothing to do";
    }
    TerrainMap map;
    Take(map, bytes);
    EXPECT_EQ(MakeSymmetric(map, Mirror::kNone), 0);
}
