// Mirrors: the same land for every side of a map, as a fair map for
// several players has it.
//
//   kX       left and right: column c and column 127 - c
//   kY       top and bottom: row r and row 63 - r
//   kXY      all four quarters: both of the above
//   kCentre  around the centre: cell (c, r) and cell (127 - c, 63 - r)
//
// The map's sides have an even number of cells, so that no cell is its own
// image: a mirror makes 2 cells of each one (4 for kXY), all different.
#ifndef ZRDCONV_MIRROR_H
#define ZRDCONV_MIRROR_H

namespace zrdconv {

enum class Mirror { kNone, kX, kY, kXY, kCentre };

// Whether `value` names a mirror (0 to 4, as the enum numbers them), as
// a mirror comes from a command line or a page.
bool ValidMirror(int value);

// How many cells a mirror makes of one: 1, 2 (kX, kY, kCentre) or 4 (kXY).
int MirrorCopies(Mirror mirror);

struct MapCell {
    int column = 0;
    int row = 0;
};

// Writes the cell (column, row) and then its images under `mirror` to
// `images`, MirrorCopies(mirror) cells, and returns how many. A cell off
// the map has none: 0.
int MirrorImages(Mirror mirror, int column, int row, MapCell images[4]);

// The cell whose height a mirror copies onto (column, row): of the cell and
// its images, the one in the highest row, and of those the leftmost. So
// the left half stands for "left and right", the top half for "top and
// bottom" and "around the centre", the top left quarter for all four.
MapCell MirrorSource(Mirror mirror, int column, int row);

}  // namespace zrdconv

#endif
