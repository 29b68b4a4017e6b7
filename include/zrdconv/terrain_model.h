// A map's relief as a 3D model to print: one closed solid, the same bytes
// on every platform.
//
//   top      a surface through the cells' centres: cell (c, r) at
//            x = c * scale mm, y = (63 - r) * scale mm,
//            z = 2 + level * lift / 10 mm, the level the 3D view shows
//            (the height, or with reduce the height above the sea)
//   walls    from the top's edges straight down to z = 0, one on each side
//   base     flat at z = 0, a fan of triangles round its centre
//
// Every edge belongs to exactly two triangles, and each triangle's corners
// turn counter-clockwise seen from outside (its normal points out). The
// model is worked out in integers (tenths of a millimetre) and each number
// converted to a float once, by IEEE's correctly rounded operations only,
// so that no compiler or processor can change a bit of it.
//
// The same model as binary glTF 2.0 (GLB), for viewers: the same corners
// and triangles in metres, with Y up and the map's north toward -Z; the
// top's corners in the cells' colours in the 3D view (ReliefColor, as
// linear light), the walls' feet and the base in earth, and the 3D view's
// translucent sea as a plane over the model at its level (reduced, just
// over level 0; a plain map at sea level 0 has none).
//
// Binary STL: an 80-byte header, the triangles' count (4 bytes,
// little-endian), then for each triangle its normal and its three corners
// (12 little-endian floats) and 2 zero bytes.
#ifndef ZRDCONV_TERRAIN_MODEL_H
#define ZRDCONV_TERRAIN_MODEL_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

constexpr int kMinModelScale = 1;   // millimetres a cell
constexpr int kMaxModelScale = 16;
constexpr int kMinLift = 1;         // tenths of a millimetre a level
constexpr int kMaxLift = 100;
constexpr int kDefaultModelScale = 1;
constexpr int kDefaultLift = 5;
constexpr int kModelBaseTenths = 20;  // the solid under level 0: 2 mm

// The triangles of the solid: the top's 2 a square between four cells'
// centres, 2 a step of each wall, 1 a step of the base's edge.
constexpr int kModelTriangles = 2 * (kMapColumns - 1) * (kMapRows - 1) + 4 * ((kMapColumns - 1) + (kMapRows - 1)) +
                                2 * ((kMapColumns - 1) + (kMapRows - 1));
constexpr std::size_t kStlHeaderSize = 80;
constexpr std::size_t kStlTriangleSize = 50;
constexpr std::size_t kStlSize = kStlHeaderSize + 4 + kModelTriangles * kStlTriangleSize;

// Whether `scale` and `lift` lie within their ranges.
bool ValidModel(int scale, int lift);

// Writes the map's solid as binary STL to `stl` (kStlSize bytes). Returns
// the number of triangles, or 0 (and writes nothing) for a scale or lift
// out of range.
int WriteStl(const TerrainMap& map, bool reduce, int scale, int lift, std::uint8_t* stl);

// Room for the GLB's header and its JSON, and the most bytes a GLB takes.
constexpr std::size_t kGlbHeaderRoom = 2076;
constexpr std::size_t kMaxGlbSize = 276448;

// Writes the map's model as GLB into `glb` (room for kMaxGlbSize bytes).
// Returns its size in bytes, or 0 (the contents of `glb` undefined) for a
// scale or lift out of range.
std::size_t WriteGlb(const TerrainMap& map, bool reduce, int scale, int lift, std::uint8_t* glb);

}  // namespace zrdconv

#endif
