// Putting the heights of an edited picture back into a map.
//
// A picture that ZRDCONV drew shows height h as the gray h * 8, or with
// "/r" as max(h - s, 0) * 8 for the sea level s. A gray g is read back as
// the nearest of those 32 levels, k = min(31, (g + 4) / 8), and becomes:
//   without reduce   height k;
//   with reduce      k > 0: min(31, k + s). k = 0: the cell was at or
//                    below the sea, or has been painted black: a cell whose
//                    height was at most s keeps it, any other becomes
//                    min(s, 31).
// Only the low five bits of a cell's first byte change; the rest of the
// map stays as it was, byte for byte.
#ifndef ZRDCONV_MAP_PATCH_H
#define ZRDCONV_MAP_PATCH_H

#include <array>
#include <cstdint>

#include <zrdconv/gray_raster.h>
#include <zrdconv/mirror.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv {

// The height level nearest to a gray value 0-255.
int LevelOfGray(int gray);

// The height a cell gets from the level read back, its old height and the
// map's sea level.
int PatchedHeight(int level, int oldHeight, int seaLevel, bool reduce);

// Painting one cell, as a map editor does: set it to a level, or raise or
// lower the level it shows by one (within 0-31). The levels are those of
// the picture, so with reduce they follow the rules above: level 0 is at
// or below the sea, level k above 0 is height k + s. Returns the cell's
// new height.
enum class PaintTool { kSet, kRaise, kLower };
int PaintedHeight(int oldHeight, int seaLevel, bool reduce, PaintTool tool, int level);

// The tools of a map editor beyond painting one cell. A stroke sees the map
// as it was when the stroke began: its heights, cell c * 64 + r.
using HeightGrid = std::array<std::uint8_t, kMapCells>;
void CopyHeights(const TerrainMap& map, HeightGrid& heights);

// Smooth: the mean of the heights of the 3 x 3 cells around (column, row)
// that lie inside the map (4 at a corner, 6 on an edge), rounded half up.
int SmoothedHeight(const HeightGrid& heights, int column, int row);

// Fill: every cell 4-connected to (column, row) through cells that show the
// same level as it in the view (with reduce, level 0 is everything at or
// below the sea) is set to `level` as PaintedHeight's kSet sets it. Returns
// how many cells now have another height. With a mirror, the region of
// each image of (column, row) (mirror.h) is filled too, every region as
// the map was before the fill.
int FillLevel(TerrainMap& map, int column, int row, int level, bool reduce, Mirror mirror = Mirror::kNone);

// Levels 0-31 in the map's order, cell c * 64 + r.
using LevelGrid = std::array<std::uint8_t, kMapCells>;

// Patches every height of `map` from the level of each cell, as
// PatchedHeight says. Returns how many cells now have another height.
int PatchLevels(TerrainMap& map, const LevelGrid& levels, bool reduce);

// The fitted 16-bit grays in the map's order, cell c * 64 + r.
using FittedGrays = std::array<std::uint16_t, kMapCells>;

// The gray 0-255 of a 16-bit value: (v * 255 + 32767) / 65535.
int GrayOfWide(std::uint16_t value);

// The levels of a fitted picture (picture_fit.h). Without stretch, a
// cell's level is LevelOfGray of its gray. With stretch, the lowest value
// lo becomes level 0 and the highest hi the top level T, linearly, rounded
// half up: (2 * (v - lo) * T + (hi - lo)) / (2 * (hi - lo)); a flat picture
// (lo == hi) is read as drawn. T is StretchTopLevel: 31, or with reduce
// 31 - sea level, at least 1, so that the highest point reaches height 31
// and the lowest lies at or below the sea.
int StretchTopLevel(int seaLevel, bool reduce);

// The level of every cell, as drawn or stretched to `topLevel`.
void FittedLevels(const FittedGrays& grays, bool stretch, int topLevel, LevelGrid& levels);

// Patches every height of `map` from the fitted grays, as ZRDPATCH "/f"
// does, with "/s" as `stretch` and "/r" as `reduce`: the levels as above,
// then each cell's height as PatchLevels gives it. Returns how many cells
// now have another height.
int PatchFitted(TerrainMap& map, const FittedGrays& grays, bool stretch, bool reduce);

// Patches every height of `map` from `gray`: the picture's 128 x 64 values
// in the map's order, column after column, each from the top line down (as
// a picture reader gives them for GrayTarget{128, 64, gray, 64, 1}).
// Returns how many cells now have another height than before.
int PatchHeights(TerrainMap& map, const std::uint8_t* gray, bool reduce);

}  // namespace zrdconv

#endif
