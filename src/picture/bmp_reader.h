// BMP reader: the variants that paint programs write.
//
//   offset  size  field
//   file header, 14 bytes
//   0       2     'B' 'M'
//   2       4     bfSize (not relied on)
//   6       4     reserved
//   10      4     bfOffBits: where the pixels start
//   info header at 14, its size first:
//   12  core header: width and height as unsigned 16 bits, planes, bit
//       count; palette entries of 3 bytes (blue, green, red)
//   40  BITMAPINFOHEADER: width and height as signed 32 bits (a negative
//       height means top-down rows), planes, bit count, compression,
//       image size, resolution, colours used, colours important
//   52, 56  as 40, with the red, green, blue (and alpha) masks
//   108, 124  version 4 and 5: as 56, then colour space data (ignored)
//   then the palette, entries of 4 bytes (blue, green, red, 0): biClrUsed
//   entries, or 2^bits when that is 0. A 40-byte header with BI_BITFIELDS
//   is followed by the three masks instead.
//
// Pixels: rows padded to 4 bytes, bottom row first unless the height is
// negative. 1, 4 and 8 bits index the palette; 16 and 32 bits are bit
// fields (5-5-5 and 8-8-8 by default); 24 bits are blue, green, red.
// BI_RLE8 and BI_RLE4 compress 8- and 4-bit pictures into runs.
#ifndef ZRDCONV_PICTURE_BMP_READER_H
#define ZRDCONV_PICTURE_BMP_READER_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>

#include "picture/byte_cursor.h"
#include "picture/cell_sums.h"

namespace zrdconv::detail {

// `data` starts with "BM" (PictureFormatOf).
PictureStatus DecodeBmp(const std::uint8_t* data, std::size_t size, const GrayTarget& target);

// Adds every line of the picture to `sums`, started for its size, reading
// it forward from the start of `in`.
PictureStatus FitBmp(ByteCursor& in, FitSizes sizes, CellSums& sums);

}  // namespace zrdconv::detail

#endif
