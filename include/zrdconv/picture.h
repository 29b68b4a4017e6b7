// Reading a picture of the heights: BMP, PNG or PNM (PGM, PPM), told apart
// by their first bytes, never by the file name.
//
// Every reader turns each pixel into one gray value 0-255 by the same
// rules:
//   - samples are taken as stored, with no gamma or colour-profile
//     correction, and alpha or transparency is ignored;
//   - a sample of n bits (or with a PNM maxval M) is scaled to 0-255 as
//     (v * 255 + M / 2) / M, with M = 2^n - 1;
//   - a pixel whose red, green and blue are equal has that gray; any other
//     colour becomes its luma, rounded to the nearest integer:
//     (299 R + 587 G + 114 B + 500) / 1000;
//   - a palette picture takes the colour of the palette entry.
//
// A reader checks the header in full before it touches a pixel, and the
// dimensions first of all: a picture of another size is reported with its
// real size, whatever else may be wrong with it, and nothing is allocated
// for its pixels. The caller provides the buffer for the one size it wants.
#ifndef ZRDCONV_PICTURE_H
#define ZRDCONV_PICTURE_H

#include <cstddef>
#include <cstdint>

namespace zrdconv {

enum class PictureResult {
    kOk,
    kCannotOpen,  // the file cannot be opened or read
    kCorrupt,     // not a picture this reads, truncated, corrupt or unsupported
    kWrongSize,   // a readable header of other dimensions
    kTooLarge,    // a header beyond the limits of a fit (picture_fit.h)
    kNoMemory,
};

struct PictureStatus {
    PictureResult result = PictureResult::kOk;
    // kCorrupt: what is wrong, a short phrase in lower case ("truncated").
    const char* reason = "";
    // kWrongSize, kTooLarge: the picture's real dimensions (and a fit's
    // picture's on kOk).
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// Where the pixels go: width x height gray values at `gray`. Pixel x of
// line y (from the top) goes to gray[y * LineStep() + x * pixelStep]: by
// default line after line; a caller that wants them column by column, as a
// map stores its cells, sets pixelStep to the height and lineStep to 1.
// A reader writes those places and never the bytes between them; after a
// failure some of them may hold partial results.
struct GrayTarget {
    int width;
    int height;
    std::uint8_t* gray;
    std::ptrdiff_t pixelStep = 1;
    std::ptrdiff_t lineStep = 0;  // 0: the width

    std::ptrdiff_t LineStep() const { return lineStep != 0 ? lineStep : width; }
    std::uint8_t* Line(std::ptrdiff_t line) const { return gray + line * LineStep(); }
};

enum class PictureFormat { kUnknown, kBmp, kPng, kPnm };

// What `size` bytes at `data` are, by their first bytes alone: "BM", PNG's
// 8-byte signature, or "P1" to "P7". The readers are chosen by this, and
// only by this.
PictureFormat PictureFormatOf(const std::uint8_t* data, std::size_t size);

// Reads the picture at `path` into `target`.
PictureStatus ReadPicture(const char* path, const GrayTarget& target);

// Decodes a picture held in memory (`size` bytes at `data`) into `target`.
PictureStatus DecodePicture(const std::uint8_t* data, std::size_t size, const GrayTarget& target);

}  // namespace zrdconv

#endif
