// The map as a picture to show: the terrain view (terrain_view.h), each
// cell a square of `scale` x `scale` pixels, as an 8-bit RGB PNG of
// 128 * scale x 64 * scale pixels.
//
// It is written through libpng with fixed settings (compression level 9,
// the Up filter on every row, which turns each cell's repeated lines into
// zeros, no time or text chunks, only sRGB), so
// that the same map gives the same bytes on every platform that builds
// the same libpng and zlib.
#ifndef ZRDCONV_TERRAIN_PICTURE_H
#define ZRDCONV_TERRAIN_PICTURE_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/terrain_map.h>

namespace zrdconv {

constexpr int kMinPictureScale = 1;  // pixels a cell
constexpr int kMaxPictureScale = 16;
constexpr int kDefaultPictureScale = 8;

// Receives the encoded file in pieces, front to back: `size` bytes at
// `bytes`, valid only during the call. Returns 0 to go on; any other value
// stops the encoding, which then fails.
using PictureSink = int (*)(void* context, const std::uint8_t* bytes, std::size_t size);

// What EncodeTerrainPng returns besides 0.
constexpr int kPictureRefused = -1;   // the scale is out of range: nothing reached the sink
constexpr int kPictureNoMemory = -2;  // memory ran short
constexpr int kPictureStopped = -3;   // the sink stopped it (or libpng failed otherwise)

// Encodes the map's terrain picture and hands it to `sink`. Returns 0 when
// the whole file reached it.
int EncodeTerrainPng(const TerrainMap& map, bool reduce, int scale, PictureSink sink, void* context);

}  // namespace zrdconv

#endif
