/*
 * Measures a terrain map without changing it. FactsOf copies every height into a local grid while
 * it records the highest and lowest heights and counts land, the cells above the sea level, in all
 * and per mirror side. Two more passes over that grid follow: one finds the islands, regions of
 * land joined edge to edge, and one compares each cell with its reflections.
 */
#include <zrdconv/map_facts.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace zrdconv {

namespace {

// The side of a cell under a mirror, as MapFacts numbers them.
std::size_t SideOf(Mirror mirror, int column, int row)
{
    // The halves split at column kMapColumns / 2 and row kMapRows / 2; for kXY the row half is
    // worth 2 and the column half 1, giving sides 0 to 3.
    const bool right = column >= kMapColumns / 2;
    const bool bottom = row >= kMapRows / 2;
    switch (mirror) {
    case Mirror::kX: return right ? 1u : 0u;
    case Mirror::kY:
    case Mirror::kCentre: return bottom ? 1u : 0u;
    case Mirror::kXY: return (bottom ? 2u : 0u) + (right ? 1u : 0u);
    case Mirror::kNone: break;
    }
    return 0;
}

}  // namespace

MapFacts FactsOf(const TerrainMap& map, Mirror mirror)
{
    MapFacts facts;
    const int seaLevel = map.SeaLevel();
    std::array<std::uint8_t, kMapCells> heights{};
    // Opposite ends of the scale, so that the first cell sets both.
    facts.highest = 0;
    facts.lowest = static_cast<int>(kMaxHeight);
    // kNone gets no sides, so SideOf is never asked about it.
    facts.sides = mirror == Mirror::kNone ? 0 : MirrorCopies(mirror);
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            const int height = map.HeightAt(column, row);
            heights[GridIndex(column, row)] = static_cast<std::uint8_t>(height);
            facts.highest = std::max(facts.highest, height);
            facts.lowest = std::min(facts.lowest, height);
            if (height > seaLevel) {
                ++facts.land;
                if (facts.sides > 0) {
                    ++facts.landBySide[SideOf(mirror, column, row)];
                }
            }
        }
    }

    // The islands: each region of land found from its first cell, its
    // cells gathered on a stack of cells still to visit.
    std::array<bool, kMapCells> seen{};
    // A cell is marked seen when it is pushed, so each is pushed at most once and kMapCells places
    // always suffice.
    std::array<std::uint16_t, kMapCells> stack{};
    for (std::size_t start = 0; start < heights.size(); ++start) {
        if (seen[start] || heights[start] <= seaLevel) {
            continue;
        }
        int size = 0;
        std::size_t top = 0;
        stack[top++] = static_cast<std::uint16_t>(start);
        seen[start] = true;
        while (top > 0) {
            const int cell = stack[--top];
            ++size;
            // Indices run column by column, so this splits one back into its column and row.
            const int column = cell / kMapRows;
            const int row = cell % kMapRows;
            // Edge neighbours only: land that touches at a corner forms separate islands.
            for (const auto& [dc, dr] : {std::array<int, 2>{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                if (!CellOnMap(column + dc, row + dr)) {
                    continue;
                }
                const std::size_t next = GridIndex(column + dc, row + dr);
                if (!seen[next] && heights[next] > seaLevel) {
                    seen[next] = true;
                    stack[top++] = static_cast<std::uint16_t>(next);
                }
            }
        }
        ++facts.islands;
        facts.largestIsland = std::max(facts.largestIsland, size);
    }

    // Each cell against its images across the columns, across the rows and
    // across both, in one pass.
    const auto at = [&heights](int column, int row) { return heights[GridIndex(column, row)]; };
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            const int height = at(column, row);
            // A differing pair is counted at both its cells, so one unmatched pair adds 2;
            // differing[2] counts a cell once, whichever of its reflections differ.
            const bool acrossColumns = at(kMapColumns - 1 - column, row) != height;
            const bool acrossRows = at(column, kMapRows - 1 - row) != height;
            const bool acrossBoth = at(kMapColumns - 1 - column, kMapRows - 1 - row) != height;
            facts.differing[0] += acrossColumns ? 1 : 0;
            facts.differing[1] += acrossRows ? 1 : 0;
            facts.differing[2] += acrossColumns || acrossRows || acrossBoth ? 1 : 0;
            facts.differing[3] += acrossBoth ? 1 : 0;
        }
    }
    return facts;
}

}  // namespace zrdconv
