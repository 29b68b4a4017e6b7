// PNG reader: every colour type and bit depth, interlaced or not, through
// libpng. Samples are taken as stored: no gamma, colour profile or
// significant-bits correction is applied, and alpha and tRNS are ignored.
#ifndef ZRDCONV_PICTURE_PNG_READER_H
#define ZRDCONV_PICTURE_PNG_READER_H

#include <cstddef>
#include <cstdint>

#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>

#include "picture/byte_cursor.h"
#include "picture/cell_sums.h"

namespace zrdconv::detail {

// `data` starts with the PNG signature (PictureFormatOf).
PictureStatus DecodePng(const std::uint8_t* data, std::size_t size, const GrayTarget& target);

// Adds every line of the picture to `sums`, started for its size, reading
// it forward from the start of `in`.
PictureStatus FitPng(ByteCursor& in, FitSizes sizes, CellSums& sums);

}  // namespace zrdconv::detail

#endif
