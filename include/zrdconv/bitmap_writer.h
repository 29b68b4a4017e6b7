// Bitmap writer: uncompressed BMP with a 40-byte info header.
//
// All multi-byte fields are little-endian and packed without gaps.
//
//   offset  size  field            value
//   file header, 14 bytes
//   0       2     bfType           'B' 'M'
//   2       4     bfSize           whole file size in bytes
//   6       2     bfReserved1      0
//   8       2     bfReserved2      0
//   10      4     bfOffBits        offset of the pixel data
//   info header, 40 bytes
//   14      4     biSize           40
//   18      4     biWidth          width
//   22      4     biHeight         height; positive, so rows run bottom-up
//   26      2     biPlanes         1
//   28      2     biBitCount       8 * bytes per pixel
//   30      4     biCompression    0 (uncompressed)
//   34      4     biSizeImage      padded row size * height
//   38      4     biXPelsPerMeter  3780 (about 96 dpi)
//   42      4     biYPelsPerMeter  3780
//   46      4     biClrUsed        0
//   50      4     biClrImportant   0
//   palette, only at one byte per pixel: 256 entries of blue, green, red, 0
//   54      1024  entry i is i, i, i, 0: a linear gray ramp
//   pixels at bfOffBits (1078 with the palette, 54 without), bottom row first,
//   each row padded with zeros to a multiple of 4 bytes
#ifndef ZRDCONV_BITMAP_WRITER_H
#define ZRDCONV_BITMAP_WRITER_H

#include <cstddef>
#include <cstdint>

namespace zrdconv {

constexpr std::size_t kFileHeaderSize = 14;
constexpr std::size_t kInfoHeaderSize = 40;
constexpr std::size_t kPaletteEntries = 256;
constexpr std::size_t kPaletteEntrySize = 4;
constexpr std::size_t kPaletteSize = kPaletteEntries * kPaletteEntrySize;
constexpr std::int32_t kPixelsPerMeter = 3780;

struct BitmapFileHeader {
    std::uint8_t bfType[2];
    std::uint32_t bfSize;
    std::uint16_t bfReserved1;
    std::uint16_t bfReserved2;
    std::uint32_t bfOffBits;
};

struct BitmapInfoHeader {
    std::uint32_t biSize;
    std::int32_t biWidth;
    std::int32_t biHeight;
    std::uint16_t biPlanes;
    std::uint16_t biBitCount;
    std::uint32_t biCompression;
    std::uint32_t biSizeImage;
    std::int32_t biXPelsPerMeter;
    std::int32_t biYPelsPerMeter;
    std::uint32_t biClrUsed;
    std::uint32_t biClrImportant;
};

struct RgbQuad {
    std::uint8_t rgbBlue;
    std::uint8_t rgbGreen;
    std::uint8_t rgbRed;
    std::uint8_t rgbReserved;
};

// Header for a file without a palette; WriteBitmap adds the palette's size
// to bfSize and bfOffBits when it writes one. The sizes count the rows'
// padding.
void BuildFileHeader(BitmapFileHeader& header, int width, int height, int bytesPerPixel);
void BuildInfoHeader(BitmapInfoHeader& info, int width, int height, int bytesPerPixel);
void BuildGrayPalette(RgbQuad (&palette)[kPaletteEntries]);

// The headers as they stand in the file: kFileHeaderSize and
// kInfoHeaderSize bytes at `bytes`.
void EncodeFileHeader(const BitmapFileHeader& header, std::uint8_t* bytes);
void EncodeInfoHeader(const BitmapInfoHeader& info, std::uint8_t* bytes);

// Receives the encoded file in pieces, front to back: `size` bytes at
// `bytes`, valid only during the call. Returns 0 to go on; any other value
// stops the encoding, which then fails.
using BitmapSink = int (*)(void* context, const std::uint8_t* bytes, std::size_t size);

// The size in bytes of the whole file for this geometry, headers, (at one
// byte per pixel) palette and row padding included, or 0 when the geometry
// is refused: a width or height below 1, bytes per pixel other than 1, 2,
// 3 or 4, or a file too large for the format's 32-bit size fields.
std::uint32_t BitmapFileSize(int width, int height, int bytesPerPixel);

// Encodes `pixels` (width * height elements of bytesPerPixel bytes, bottom
// row first, rows unpadded) as a BMP file and hands it to `sink` front to
// back: the headers (with the gray palette at one byte per pixel), then the
// pixels, in one piece when a row is a multiple of 4 bytes, otherwise row
// by row with the padding that the format needs. Returns 0, or -1 when the
// geometry is refused (nothing reaches the sink) or the sink stopped it.
int EncodeBitmap(const std::uint8_t* pixels, int width, int height, int bytesPerPixel, BitmapSink sink,
                 void* context);

// Encodes the bitmap into a file at `path`. Returns 0 when the whole file
// was written and closed, FileReplacement::kNoMemory (-2) when memory ran
// short, -1 on any other failure. An existing file is replaced only once
// the new one is complete, so a failure leaves whatever stood at the path
// before (see file_replacement.h).
int WriteBitmap(const std::uint8_t* pixels, int width, int height, int bytesPerPixel,
                const char* path);

}  // namespace zrdconv

#endif
