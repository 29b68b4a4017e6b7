// A picture of any size as the map's heights: fitted to 128 x 64 cells and,
// if asked, stretched over the height levels. Heightmaps from elsewhere
// (elevation data, terrain generators, a sketch at another size) come in
// through this.
//
// Reading. BMP, PNG and PNM are read as picture.h says, but each pixel's
// gray is kept as a 16-bit value v (0-65535):
//   - a gray sample of more than 8 bits (PNG 16-bit, PNM maxval above
//     255), and a colour pixel whose three such samples are equal, keep
//     their precision: v = (s * 65535 + M / 2) / M for maximum M;
//   - every other pixel has v = g * 257 for its gray g by picture.h's rules
//     (so colour pictures give the grays they give today).
// Either way the gray picture.h gives is (v * 255 + 32767) / 65535.
//
// Fit. Cell (c, r) is the mean of the picture over the rectangle
// x in [c * W / 128, (c + 1) * W / 128), y in [r * H / 64, (r + 1) * H / 64),
// each pixel weighted by how much of it lies inside, rounded half up to a
// 16-bit value. An exact 2:1 reduction is the mean of each 2 x 2 block; a
// smaller picture is enlarged by the same rule; the map's shape is filled
// whatever the picture's. A 128 x 64 picture is fitted to itself.
//
// Levels. The fitted values become heights as map_patch.h says
// (FittedLevels, PatchFitted): as drawn, or stretched over the levels.
//
// Limits. Width and height are at most kMaxFitSide each; a header claiming
// more is refused with kTooLarge and its size, before any memory is taken
// for pixels. Rows are added to the cells as they are decoded and never
// kept. FitPicture reads a regular file as a stream, so that its memory is
// a window of the file (64 KiB, or a row where a row is longer), a row or
// two and the cells' sums, whatever the file's size (at most 4 GiB); a pipe
// or a device is read whole, within 256 MiB. DecodeFittedPicture's memory
// is the caller's bytes and the same.
#ifndef ZRDCONV_PICTURE_FIT_H
#define ZRDCONV_PICTURE_FIT_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/map_patch.h>
#include <zrdconv/picture.h>
#include <zrdconv/terrain_map.h>

namespace zrdconv {

constexpr std::uint32_t kMaxFitSide = 16384;

// The largest file a fit reads as a stream: no picture within the limits
// comes near (the largest, a 16384 x 16384 PNG of 16-bit colour and alpha
// stored without compression, is about 2.1 GB). A larger one is refused
// as "file too large" before it is read.
constexpr std::uint64_t kMaxFitFile = std::uint64_t{4} << 30;

// Which pictures a fit takes: any size within the limits, or only 128 x 64
// (any other size is kWrongSize, as ReadPicture reports it).
enum class FitSizes { kAny, kMapSizeOnly };

// Reads the picture at `path`, or `size` bytes at `data`, and fits it. On
// success the status also holds the picture's width and height.
PictureStatus FitPicture(const char* path, FitSizes sizes, FittedGrays& grays);
PictureStatus DecodeFittedPicture(const std::uint8_t* data, std::size_t size, FitSizes sizes, FittedGrays& grays);

// Reads a picture of `size` bytes a piece at a time from elsewhere (a
// browser's file) and fits it: `read(context, out, count)` puts the next
// bytes, at most `count`, at `out` and returns how many (0 only at the
// end), or -1 for a read error.
using PictureReader = std::ptrdiff_t (*)(void* context, std::uint8_t* out, std::size_t count);
PictureStatus FitPictureStream(PictureReader read, void* context, std::uint64_t size, FitSizes sizes,
                               FittedGrays& grays);

}  // namespace zrdconv

#endif
