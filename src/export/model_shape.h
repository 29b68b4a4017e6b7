// The printable model's shape, shared by its STL and glTF forms: its
// corners, numbered, and its triangles over those numbers, always in the
// same order.
//
//   0 .. 8191        the top's corners, one over each cell's centre:
//                    cell (c, r) is corner r * 128 + c
//   8192 .. 8571     the base's rim under the top's edge (RimCorner)
//   8572             the base's centre
#ifndef ZRDCONV_EXPORT_MODEL_SHAPE_H
#define ZRDCONV_EXPORT_MODEL_SHAPE_H

#include <cstdint>

#include <zrdconv/gray_raster.h>
#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_model.h>

namespace zrdconv::detail {

constexpr int kTopCorners = kMapCells;
constexpr int kRimCorners = 2 * kMapColumns + 2 * (kMapRows - 2);
constexpr int kCentreCorner = kTopCorners + kRimCorners;
constexpr int kModelCorners = kCentreCorner + 1;

// A corner of the model, in tenths of a millimetre: x east, y north, z up.
struct ModelPoint {
    std::int64_t x;
    std::int64_t y;
    std::int64_t z;
};

// The number of the rim's corner under cell (column, row) of the map's
// edge: the near edge (row 63), the far edge (row 0), then the left and
// right edges between them.
constexpr int RimCorner(int column, int row)
{
    const int last = kMapRows - 1;
    if (row == last) {
        return kTopCorners + column;
    }
    if (row == 0) {
        return kTopCorners + kMapColumns + column;
    }
    return kTopCorners + 2 * kMapColumns + (column == 0 ? 0 : kMapRows - 2) + row - 1;
}

class ModelShape {
public:
    ModelShape(const TerrainMap& map, bool reduce, int scale, int lift)
        : map_(map), reduce_(reduce), step_(std::int64_t{scale} * 10), lift_(lift)
    {
    }

    // The level the cell stands at, as the 3D view shows it.
    int Level(int column, int row) const { return ShownLevel(map_.HeightAt(column, row), map_.SeaLevel(), reduce_); }

    ModelPoint Top(int column, int row) const
    {
        return {column * step_, (kMapRows - 1 - row) * step_, kModelBaseTenths + std::int64_t{Level(column, row)} * lift_};
    }
    ModelPoint Base(int column, int row) const { return {column * step_, (kMapRows - 1 - row) * step_, 0}; }
    ModelPoint Centre() const { return {(kMapColumns - 1) * step_ / 2, (kMapRows - 1) * step_ / 2, 0}; }

    // The corner numbered `corner`.
    ModelPoint Corner(int corner) const
    {
        if (corner < kTopCorners) {
            return Top(corner % kMapColumns, corner / kMapColumns);
        }
        if (corner == kCentreCorner) {
            return Centre();
        }
        const int rim = corner - kTopCorners;
        if (rim < kMapColumns) {
            return Base(rim, kMapRows - 1);
        }
        if (rim < 2 * kMapColumns) {
            return Base(rim - kMapColumns, 0);
        }
        const int side = rim - 2 * kMapColumns;
        return side < kMapRows - 2 ? Base(0, side + 1) : Base(kMapColumns - 1, side - (kMapRows - 2) + 1);
    }

    // Calls triangle(a, b, c) for each of the kModelTriangles triangles,
    // with the numbers of its corners, counter-clockwise seen from outside.
    template <class Triangle>
    static void ForEachTriangle(Triangle triangle)
    {
        const auto top = [](int column, int row) { return row * kMapColumns + column; };
        const int last = kMapRows - 1;
        const int right = kMapColumns - 1;
        // The top: each square between four centres in two triangles.
        for (int column = 0; column < right; ++column) {
            for (int row = 0; row < last; ++row) {
                triangle(top(column, row + 1), top(column + 1, row + 1), top(column + 1, row));
                triangle(top(column, row + 1), top(column + 1, row), top(column, row));
            }
        }
        // The walls: the near one (row 63, y = 0) and the far one (row 0).
        for (int column = 0; column < right; ++column) {
            triangle(RimCorner(column, last), RimCorner(column + 1, last), top(column + 1, last));
            triangle(RimCorner(column, last), top(column + 1, last), top(column, last));
            triangle(RimCorner(column + 1, 0), RimCorner(column, 0), top(column, 0));
            triangle(RimCorner(column + 1, 0), top(column, 0), top(column + 1, 0));
        }
        // The left one (column 0) and the right one (column 127): row + 1
        // lies nearer (lower y) than row.
        for (int row = 0; row < last; ++row) {
            triangle(RimCorner(0, row), RimCorner(0, row + 1), top(0, row + 1));
            triangle(RimCorner(0, row), top(0, row + 1), top(0, row));
            triangle(RimCorner(right, row + 1), RimCorner(right, row), top(right, row));
            triangle(RimCorner(right, row + 1), top(right, row), top(right, row + 1));
        }
        // The base: a fan round its centre over the walls' bottom edges,
        // turning clockwise seen from above (its outside is below).
        for (int column = 0; column < right; ++column) {
            triangle(kCentreCorner, RimCorner(column + 1, last), RimCorner(column, last));  // near, left to right
            triangle(kCentreCorner, RimCorner(column, 0), RimCorner(column + 1, 0));        // far, right to left
        }
        for (int row = 0; row < last; ++row) {
            triangle(kCentreCorner, RimCorner(right, row), RimCorner(right, row + 1));  // right, going away
            triangle(kCentreCorner, RimCorner(0, row + 1), RimCorner(0, row));          // left, coming near
        }
    }

private:
    const TerrainMap& map_;
    bool reduce_;
    std::int64_t step_;
    int lift_;
};

// Appends a float's four bytes, little-endian, at `at`; returns the next
// place.
std::uint8_t* PutFloat(std::uint8_t* at, float value);

}  // namespace zrdconv::detail

#endif
