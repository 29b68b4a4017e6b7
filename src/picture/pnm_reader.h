// PGM and PPM reader (netpbm), binary and plain:
//
//   magic     P5 gray or P6 colour, binary; P2 gray or P3 colour, plain text
//   width     decimal, after white space
//   height    decimal
//   maxval    decimal, 1-65535: the sample value that means full intensity
//   raster    binary: one white space character, then the samples, one
//             byte each (maxval below 256) or two, most significant first;
//             plain: decimal samples separated by white space
//
// '#' starts a comment that runs to the end of the line, anywhere in the
// header, and in a plain raster too. Rows run from the top; a colour pixel
// is red, green, blue.
#ifndef ZRDCONV_PICTURE_PNM_READER_H
#define ZRDCONV_PICTURE_PNM_READER_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>

#include "picture/byte_cursor.h"
#include "picture/cell_sums.h"

namespace zrdconv::detail {

// `data` starts with "P1" to "P7" (PictureFormatOf).
PictureStatus DecodePnm(const std::uint8_t* data, std::size_t size, const GrayTarget& target);

// Adds every line of the picture to `sums`, started for its size, reading
// it forward from the start of `in`.
PictureStatus FitPnm(ByteCursor& in, FitSizes sizes, CellSums& sums);

}  // namespace zrdconv::detail

#endif
