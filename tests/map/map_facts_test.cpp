// The map's facts against counts made here: small maps drawn cell by cell
// whose land, islands and symmetry are known by construction.
#include <zrdconv/map_facts.h>

#include <gtest/gtest.h>

#include <zrdconv/terrain_map.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

constexpr int kSea = 5;

// A map all at height 2 under a sea level of 5, with `land` cells at the
// heights given.
Bytes SeaWith(std::initializer_list<std::pair<std::pair<int, int>, int>> land)
{
    MapBuilder builder(3);
    builder.SetHeights([](int, int) { return 2; });
    for (const auto& [cell, height] : land) {
        builder.SetHeight(cell.first, cell.second, height);
    }
    builder.SetSeaLevel(kSea);
    return builder.bytes();
}

MapFacts FactsOfBytes(const Bytes& bytes, Mirror mirror)
{
    TerrainMap map;
    EXPECT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk);
    return FactsOf(map, mirror);
}

}  // namespace

TEST(MapFactsTest, AnAllSeaMapHasNoLandAndIsSymmetric)
{
    const MapFacts facts = FactsOfBytes(SeaWith({}), Mirror::kXY);
    EXPECT_EQ(facts.land, 0);
    EXPECT_EQ(facts.islands, 0);
    EXPECT_EQ(facts.largestIsland, 0);
    EXPECT_EQ(std::make_pair(facts.highest, facts.lowest), std::make_pair(2, 2));
    EXPECT_EQ(facts.differing, (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(facts.sides, 4);
    EXPECT_EQ(facts.landBySide, (std::array<int, 4>{0, 0, 0, 0}));
}

TEST(MapFactsTest, IslandsAreJoinedBySidesNotCorners)
{
    // An island of three cells in a row, one cell at its corner (a second
    // island), and a lone cell at the sea level (not land).
    const Bytes bytes = SeaWith({{{10, 10}, 9}, {{11, 10}, 31}, {{12, 10}, 6}, {{13, 11}, 7}, {{40, 40}, kSea},
                                 {{0, 0}, 0}});
    const MapFacts facts = FactsOfBytes(bytes, Mirror::kNone);
    EXPECT_EQ(facts.land, 4);
    EXPECT_EQ(facts.islands, 2);
    EXPECT_EQ(facts.largestIsland, 3);
    EXPECT_EQ(std::make_pair(facts.highest, facts.lowest), std::make_pair(31, 0));
    EXPECT_EQ(facts.sides, 0);
    // Each of the six cells drawn differs from each of its images (all at
    // 2): under kX the six cells and their six images; under kXY each of
    // them and its three images, 24 cells.
    EXPECT_EQ(facts.differing, (std::array<int, 4>{12, 12, 24, 12}));

    // Land that runs along the map's edge, round a corner of the map, is one
    // island; a map of land everywhere is one island of 8192.
    MapBuilder builder(3);
    builder.SetHeights([](int, int) { return 20; });
    builder.SetSeaLevel(kSea);
    const MapFacts all = FactsOfBytes(builder.bytes(), Mirror::kNone);
    EXPECT_EQ(std::make_pair(all.islands, all.largestIsland), std::make_pair(1, kMapCells));
}

TEST(MapFactsTest, SymmetryIsToldForEachMirrorAndLandForEachSide)
{
    // Symmetric left and right only: two cells on row 5 across the axis,
    // a third cell and its left-right image on row 50.
    const Bytes bytes = SeaWith({{{20, 5}, 10}, {{107, 5}, 10}, {{30, 50}, 12}, {{97, 50}, 12}, {{31, 50}, 8},
                                 {{96, 50}, 8}});
    for (const auto& [mirror, sides, bySide] :
         {std::make_tuple(Mirror::kX, 2, std::array<int, 4>{3, 3, 0, 0}),
          std::make_tuple(Mirror::kY, 2, std::array<int, 4>{2, 4, 0, 0}),
          std::make_tuple(Mirror::kXY, 4, std::array<int, 4>{1, 1, 2, 2}),
          std::make_tuple(Mirror::kCentre, 2, std::array<int, 4>{2, 4, 0, 0})}) {
        const MapFacts facts = FactsOfBytes(bytes, mirror);
        EXPECT_EQ(facts.sides, sides);
        EXPECT_EQ(facts.landBySide, bySide);
        // kX: symmetric. kY: each of the 6 cells and its image differ (12).
        // kXY: the 6 cells, and the 6 cells of their top-bottom images (and
        // of those images' own images) differ: 12. kCentre: (20, 5) goes to
        // (107, 58): sea, so 6 cells and their 6 images: 12.
        EXPECT_EQ(facts.differing, (std::array<int, 4>{0, 12, 12, 12}));
        EXPECT_EQ(facts.islands, 4);
        EXPECT_EQ(facts.largestIsland, 2);
    }
}

// The halves meet between columns 63 and 64 and between rows 31 and 32:
// a cell on each side of each seam counts on its own side.
TEST(MapFactsTest, TheCellsAtTheSeamsCountOnTheirOwnSide)
{
    struct Case {
        std::pair<int, int> cell;
        Mirror mirror;
        std::array<int, 4> bySide;
    };
    const Case cases[] = {
        {{63, 10}, Mirror::kX, {1, 0, 0, 0}},  {{64, 10}, Mirror::kX, {0, 1, 0, 0}},
        {{10, 31}, Mirror::kY, {1, 0, 0, 0}},  {{10, 32}, Mirror::kY, {0, 1, 0, 0}},
        {{63, 31}, Mirror::kXY, {1, 0, 0, 0}}, {{64, 31}, Mirror::kXY, {0, 1, 0, 0}},
        {{63, 32}, Mirror::kXY, {0, 0, 1, 0}}, {{64, 32}, Mirror::kXY, {0, 0, 0, 1}},
        {{64, 31}, Mirror::kCentre, {1, 0, 0, 0}}, {{63, 32}, Mirror::kCentre, {0, 1, 0, 0}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.cell.first << ", " << test.cell.second << " mirror "
                                          << static_cast<int>(test.mirror));
        EXPECT_EQ(FactsOfBytes(SeaWith({{test.cell, 9}}), test.mirror).landBySide, test.bySide);
    }
}
