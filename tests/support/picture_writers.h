// Pictures built in the tests: BMP files byte by byte from their parts,
// PNG files through libpng's writer.
#ifndef ZRDCONV_TESTS_PICTURE_WRITERS_H
#define ZRDCONV_TESTS_PICTURE_WRITERS_H

#include <png.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

void Put16(Bytes& out, unsigned value);
void Put32(Bytes& out, std::uint32_t value);

// A BMP file from its parts; the offsets are computed from them unless
// given.
struct BmpSpec {
    std::uint32_t headerSize = 40;
    std::int32_t width = 5;
    std::int32_t height = 3;
    unsigned bitCount = 24;
    std::uint32_t compression = 0;
    std::uint32_t colorsUsed = 0;
    std::vector<std::uint32_t> palette;  // 0xRRGGBB
    std::vector<std::uint32_t> masks;    // red, green, blue
    Bytes pixels;
    std::int64_t offBits = -1;
};

Bytes MakeBmp(const BmpSpec& spec);

// `entries` grays, entry i of gray i * step.
std::vector<std::uint32_t> GrayRamp(int entries, int step);

// A PNG through libpng's writer: samples row by row, one value per sample
// (palette indices for palette pictures).
struct PngSpec {
    int width = 5;
    int height = 3;
    int colorType = PNG_COLOR_TYPE_GRAY;
    int bitDepth = 8;
    bool interlaced = false;
    std::vector<unsigned> samples;
    std::vector<png_color> palette;
    int transparentEntries = 0;
    std::string text;  // a tEXt chunk, when not empty
};

Bytes MakePng(const PngSpec& spec);

// Recomputes the CRC of the PNG chunk at `offset` after a test changed it.
void FixChunkCrc(Bytes& file, std::size_t offset);

#endif
