// Shaping a map in big moves, as a map editor does: brushes of any odd size
// up to 31 cells, square or round, painting mirrored; and blocks of cells
// that are copied, turned and put down elsewhere.
//
// Every move works in levels, as painting does (map_patch.h): a cell's
// level is its height, or in the reduced view its height above the sea
// (0 for everything at or below it), and a level is put into a cell as
// ZRDPATCH puts a picture's level there. So only the low five bits of a
// cell's first byte ever change.
#ifndef ZRDCONV_MAP_SHAPING_H
#define ZRDCONV_MAP_SHAPING_H

#include <array>
#include <cstdint>

#include <zrdconv/map_patch.h>
#include <zrdconv/mirror.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv {

// A brush covers the cells around its centre cell. A square brush of size
// 2r + 1 covers those at most r cells away along each axis; a round one
// those at an offset (dx, dy) with dx^2 + dy^2 <= r (r + 1), a circle that
// takes in the middle of each side's outer cells and leaves out the
// corners (sizes 1 and 3 are square).
enum class BrushShape { kSquare, kRound };
constexpr int kMinBrushSize = 1;
constexpr int kMaxBrushSize = 31;

// Whether the offset (dx, dy) from the centre lies inside a brush of
// `size` (odd, kMinBrushSize-kMaxBrushSize) and `shape`.
bool InBrush(BrushShape shape, int size, int dx, int dy);

// The cells a brush covers at (column, row), with all their images under
// `mirror` (mirror.h), each once, the parts off the map left out: written
// to `cells` as c * 64 + r (room for kMapCells), the brush's own cells
// first. Returns how many; 0 for a size out of its range.
int BrushCells(BrushShape shape, int size, Mirror mirror, int column, int row, std::uint16_t* cells);

// A rectangle of cells: its top left cell and its size.
struct CellRect {
    int column = 0;
    int row = 0;
    int columns = 0;
    int rows = 0;
};

// The part of `rect` that lies on the map (empty: no columns or rows).
CellRect OnMap(const CellRect& rect);

// A block of levels lifted from a map: `columns` x `rows` of them, cell
// (c, r) of the block at levels[c * rows + r].
struct LevelBlock {
    int columns = 0;
    int rows = 0;
    std::array<std::uint8_t, kMapCells> levels{};
};

// Lifts the levels of the cells of `rect` (its part on the map) into
// `block`, as the view shows them.
void CopyLevels(const TerrainMap& map, const CellRect& rect, bool reduce, LevelBlock& block);

// Turns a block: mirrored left to right, top to bottom, or half round
// (both). Its size stays.
enum class BlockTurn { kFlipLeftRight, kFlipTopBottom, kHalfTurn };
void TurnBlock(LevelBlock& block, BlockTurn turn);

// Raises (by > 0) or lowers every level of a block by `by`, each kept
// within 0 to the highest height, as Raise and Lower paint.
void RaiseLevels(LevelBlock& block, int by);

// A rectangle's images under a mirror, as a cell's (mirror.h): the
// rectangle itself first, then each image, with whether and how a block's
// content turns on its way there (a mirror left and right flips it left
// to right; top and bottom, top to bottom; around the centre, half round).
struct RectImage {
    CellRect rect;
    bool turned = false;
    BlockTurn turn = BlockTurn::kHalfTurn;
};

// Writes `rect` and its images under `mirror` to `images`, and returns how
// many: MirrorCopies(mirror), or 1 for a rectangle off the map (whose
// images are off it too).
int MirrorRects(Mirror mirror, const CellRect& rect, RectImage images[4]);

// The edits of a selection and of a block, each acting, under a mirror, on
// the rectangle and on its images in one go, as a stroke paints a brush's
// images: a symmetric map stays symmetric, also where a rectangle overlaps
// its own image across an axis. Each returns how many cells now have
// another height.
//
// PlaceLevels puts a block's levels into the map with its top left cell at
// (column, row), each as painting kSet puts a level (the cells that fall
// off the map are dropped), and the block turned by each image onto the
// image's place. Where the block overlaps its own image, a cell and its
// images take one level: the block's at the first of them (from the one
// MirrorSource names, in MirrorImages' order) that the block covers, so
// the block's own levels stand on the side the mirror copies from.
int PlaceLevels(TerrainMap& map, const LevelBlock& block, int column, int row, bool reduce,
                Mirror mirror = Mirror::kNone);

// PaintCells paints every cell of `rect` (its part on the map) and of its
// images with `tool` and `level`, as PaintedHeight does, each cell once.
int PaintCells(TerrainMap& map, const CellRect& rect, PaintTool tool, int level, bool reduce,
               Mirror mirror = Mirror::kNone);

// TurnCells turns the cells of `rect` (its part on the map) and of each of
// its images where they stand: lifted (all from the map as it was),
// turned and put back. A rectangle that overlaps an image turns with it as
// one block, the smallest rectangle round both (symmetric under the
// mirror), so that the turn of a symmetric map is symmetric too.
int TurnCells(TerrainMap& map, const CellRect& rect, BlockTurn turn, bool reduce,
              Mirror mirror = Mirror::kNone);

// Copies the part of the map that a mirror copies from (MirrorSource: the
// left half, the top half, or the top left quarter) onto its images, so
// that the map is symmetric under the mirror. Returns how many cells now
// have another height.
int MakeSymmetric(TerrainMap& map, Mirror mirror);

}  // namespace zrdconv

#endif
