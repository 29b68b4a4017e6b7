// The terrain view: the map coloured for people rather than for a paint
// program. Saving always gives the gray picture (gray_raster.h); this is
// only for seeing the land.
//
//   cells at or below the sea level   blue, darker the deeper they lie
//   land                              a ramp by the level the view shows
//                                     (the height, or with reduce the
//                                     height above the sea): greens,
//                                     browns, grays, white at the top
//   relief                            land lit from the north-west: a cell
//                                     higher than its north-west neighbour
//                                     is brighter, a lower one darker
#ifndef ZRDCONV_TERRAIN_VIEW_H
#define ZRDCONV_TERRAIN_VIEW_H

#include <cstdint>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

struct Rgb {
    std::uint8_t red;
    std::uint8_t green;
    std::uint8_t blue;
};

// Whether a cell of this height is sea: at or below the sea level. Both
// views, the map's and the 3D one, decide by this alone.
constexpr bool IsSea(int height, int seaLevel) { return height <= seaLevel; }

// The colour of a cell of this height, unshaded: what the legend shows.
Rgb TerrainColor(int height, int seaLevel, bool reduce);

// The colour of a cell lit by the slope: `rise` is its height minus its
// north-west neighbour's (0 at the map's top and left edges). The sea is
// not shaded.
Rgb ShadedTerrainColor(int height, int seaLevel, bool reduce, int rise);

// The whole view as RGBA pixels, 128 x 64, the top line first.
void BuildTerrainView(const TerrainMap& map, bool reduce, std::uint8_t* rgba);

// The 3D view's land: each cell stands at the level the view shows (the
// height, or with reduce the height above the sea) under a flat sea at
// the sea level (with reduce, at level 0). Its colour is TerrainColor's,
// unshaded (the 3D view lights the slopes itself): a cell at or below the
// sea level (IsSea) is sea in the 3D view as in the map's.
Rgb ReliefColor(int height, int seaLevel, bool reduce);

// The relief of the whole map, 128 x 64 cells, the top line first: 4 bytes
// a cell, ReliefColor's red, green and blue and the level it stands at.
void BuildRelief(const TerrainMap& map, bool reduce, std::uint8_t* cells);

}  // namespace zrdconv

#endif
