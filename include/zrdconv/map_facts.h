// What a map maker balancing a map for several players wants to know of
// it: how much land, how high, in how many islands, whether each mirror
// finds it symmetric, and how the land shares out between the sides of a
// mirror.
#ifndef ZRDCONV_MAP_FACTS_H
#define ZRDCONV_MAP_FACTS_H

#include <array>

#include <zrdconv/mirror.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv {

// The mirrors that facts are told for, in this order.
constexpr std::array<Mirror, 4> kFactMirrors{Mirror::kX, Mirror::kY, Mirror::kXY, Mirror::kCentre};

struct MapFacts {
    int land = 0;           // cells higher than the sea level
    int highest = 0;        // the highest and the lowest height
    int lowest = 0;
    int islands = 0;        // regions of land, cells joined by a side (not a corner)
    int largestIsland = 0;  // the cells of the largest, 0 without land
    // For each of kFactMirrors: how many cells differ from their image (both
    // cells of a differing pair count; for kXY, a cell that differs from any
    // of its three images): 0 when the map is symmetric under it.
    std::array<int, 4> differing{};
    // The land on each side of the mirror asked for: the left and the right
    // half (kX); the top and the bottom half (kY, and kCentre, whose halves
    // a half turn swaps); the top left, top right, bottom left and bottom
    // right quarters (kXY). `sides` says how many: 0 without a mirror.
    int sides = 0;
    std::array<int, 4> landBySide{};
};

MapFacts FactsOf(const TerrainMap& map, Mirror mirror);

}  // namespace zrdconv

#endif
