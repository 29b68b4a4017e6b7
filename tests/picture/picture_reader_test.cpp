// The picture readers on tiny, deliberately odd pictures built here byte
// by byte (BMP, PNM) or through libpng's writer (PNG): every variant the
// readers accept, decoded to the grays the shared rules give, and every
// kind of bad file, each with its own reason.
#include <zrdconv/picture.h>

#include <gtest/gtest.h>

#include "commands/patch_run.h"

#include <png.h>
#include <zlib.h>

#include <unistd.h>

#include <cstring>
#include <string>
#include <vector>

#include "allocation_control.h"
#include "picture_writers.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

struct Decoded {
    PictureStatus status;
    std::vector<int> gray;
};

Decoded Decode(const Bytes& file, int width = 5, int height = 3)
{
    Bytes gray(static_cast<std::size_t>(width * height), 0xEE);
    Decoded decoded;
    decoded.status = DecodePicture(file.data(), file.size(), GrayTarget{width, height, gray.data()});
    decoded.gray.assign(gray.begin(), gray.end());
    return decoded;
}

int Luma(int red, int green, int blue) { return (299 * red + 587 * green + 114 * blue + 500) / 1000; }
int Scaled(unsigned value, unsigned maximum) { return static_cast<int>((value * 255 + maximum / 2) / maximum); }

struct Fixture {
    std::string name;
    Bytes file;
    std::vector<int> gray;  // 5 x 3, top line first
};

std::vector<Fixture> BmpFixtures()
{
    std::vector<Fixture> fixtures;
    // 24 bits, 5 pixels of 3 bytes and 1 byte of padding per row, bottom
    // row first; one pixel is not gray and becomes its luma.
    {
        BmpSpec spec;
        Bytes pixels;
        std::vector<int> gray(15);
        for (int fileRow = 0; fileRow < 3; ++fileRow) {
            for (int x = 0; x < 5; ++x) {
                const auto value = static_cast<std::uint8_t>(fileRow * 50 + x * 10);
                const int topFirst = (2 - fileRow) * 5 + x;
                if (fileRow == 1 && x == 2) {
                    pixels.insert(pixels.end(), {10, 200, 30});  // blue, green, red
                    gray[static_cast<std::size_t>(topFirst)] = Luma(30, 200, 10);
                } else {
                    pixels.insert(pixels.end(), {value, value, value});
                    gray[static_cast<std::size_t>(topFirst)] = value;
                }
            }
            pixels.push_back(0);
        }
        spec.pixels = pixels;
        fixtures.push_back({"24 bits, bottom-up", MakeBmp(spec), gray});
        spec.height = -3;  // the same bytes read top-down
        std::vector<int> flipped(gray.begin() + 10, gray.end());
        flipped.insert(flipped.end(), gray.begin() + 5, gray.begin() + 10);
        flipped.insert(flipped.end(), gray.begin(), gray.begin() + 5);
        fixtures.push_back({"24 bits, top-down", MakeBmp(spec), flipped});
    }
    // 8 bits with 3 palette entries only (biClrUsed), rows of 5 + 3 bytes.
    {
        BmpSpec spec;
        spec.bitCount = 8;
        spec.colorsUsed = 3;
        spec.palette = {0x000000, 0x808080, 0xFF0000};
        spec.pixels = {0, 1, 2, 1, 0, 0, 0, 0, 2, 2, 2, 2, 2, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 0};
        const int red = Luma(255, 0, 0);
        fixtures.push_back({"8 bits, short palette", MakeBmp(spec),
                            {128, 128, 128, 128, 128, red, red, red, red, red, 0, 128, red, 128, 0}});
        spec.headerSize = 64;  // OS/2's second header: the 40-byte fields, then its own
        fixtures.push_back({"8 bits, OS/2 64-byte header", MakeBmp(spec),
                            {128, 128, 128, 128, 128, red, red, red, red, red, 0, 128, red, 128, 0}});
        spec.headerSize = 108;  // version 4
        fixtures.push_back({"8 bits, version 4 header", MakeBmp(spec),
                            {128, 128, 128, 128, 128, red, red, red, red, red, 0, 128, red, 128, 0}});
        spec.headerSize = 12;  // the core header: 3-byte palette entries
        spec.colorsUsed = 0;
        spec.palette = GrayRamp(256, 1);
        fixtures.push_back({"8 bits, core header", MakeBmp(spec), {1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 0, 1, 2, 1, 0}});
    }
    // 1 bit: the first pixel in the top bit; 4 bits: the high nibble first.
    {
        BmpSpec spec;
        spec.bitCount = 1;
        spec.palette = {0x101010, 0xF0F0F0};
        spec.pixels = {0xA8, 0, 0, 0, 0x50, 0, 0, 0, 0xF8, 0, 0, 0};  // 10101, 01010, 11111
        fixtures.push_back({"1 bit", MakeBmp(spec),
                            {240, 240, 240, 240, 240, 16, 240, 16, 240, 16, 240, 16, 240, 16, 240}});
        spec.bitCount = 4;
        spec.palette = GrayRamp(16, 17);
        spec.pixels = {0x01, 0x23, 0x40, 0, 0xFE, 0xDC, 0xB0, 0, 0x55, 0x55, 0x50, 0};
        fixtures.push_back({"4 bits", MakeBmp(spec),
                            {85, 85, 85, 85, 85, 255, 238, 221, 204, 187, 0, 17, 34, 51, 68}});
    }
    // 16 bits: 5-5-5 by default, 5-6-5 through bit fields after a 40-byte
    // header; each channel scaled from its own maximum.
    {
        BmpSpec spec;
        spec.bitCount = 16;
        Bytes pixels;
        const std::uint16_t values[3] = {0x7FFF, 0x0421, 0x7C00};  // 5-5-5: white, 1/31 gray, red
        for (const std::uint16_t value : values) {
            for (int x = 0; x < 5; ++x) {
                Put16(pixels, value);
            }
            Put16(pixels, 0);
        }
        spec.pixels = pixels;
        const int red = Luma(255, 0, 0);
        const int step = Scaled(1, 31);
        fixtures.push_back({"16 bits, 5-5-5", MakeBmp(spec),
                            {red, red, red, red, red, step, step, step, step, step, 255, 255, 255, 255, 255}});
        spec.compression = 3;
        spec.masks = {0xF800, 0x07E0, 0x001F};
        // 0x7FFF in 5-6-5: red 15, green 63, blue 31; 0x0421: green 33, blue 1.
        const int first = Luma(Scaled(15, 31), 255, 255);
        const int second = Luma(0, Scaled(33, 63), Scaled(1, 31));
        const int third = Luma(Scaled(15, 31), Scaled(32, 63), 0);  // 0x7C00
        fixtures.push_back({"16 bits, 5-6-5 bit fields", MakeBmp(spec),
                            {third, third, third, third, third, second, second, second, second, second,
                             first, first, first, first, first}});
        spec.headerSize = 52;  // the masks inside the header
        fixtures.push_back({"16 bits, 5-6-5 bit fields in a 52-byte header", MakeBmp(spec),
                            {third, third, third, third, third, second, second, second, second, second,
                             first, first, first, first, first}});
    }
    // 32 bits: 8-8-8 by default; bit fields in a version 5 header, here
    // with red in the lowest byte.
    {
        BmpSpec spec;
        spec.bitCount = 32;
        Bytes pixels;
        for (int i = 0; i < 15; ++i) {
            Put32(pixels, 0xFF000000u | static_cast<std::uint32_t>(i * 16) << 16 | 0x40u);
        }
        spec.pixels = pixels;
        std::vector<int> plain;
        std::vector<int> swapped;
        for (int line = 0; line < 3; ++line) {
            for (int x = 0; x < 5; ++x) {
                const int i = (2 - line) * 5 + x;
                plain.push_back(Luma(i * 16, 0, 0x40));
                swapped.push_back(Luma(0x40, 0, i * 16));
            }
        }
        fixtures.push_back({"32 bits", MakeBmp(spec), plain});
        spec.headerSize = 124;
        spec.compression = 3;
        spec.masks = {0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000};
        fixtures.push_back({"32 bits, version 5 header with bit fields", MakeBmp(spec), swapped});
    }
    // RLE8: a run, indices as they are (odd count, padded), a move, ends of
    // row and picture; pixels never reached take palette entry 0.
    {
        BmpSpec spec;
        spec.bitCount = 8;
        spec.compression = 1;
        spec.palette = GrayRamp(256, 1);
        spec.pixels = {
            3, 7, 0, 0,            // bottom row: 7 7 7, then the end of the row
            0, 3, 9, 8, 6, 0,      // middle row: 9 8 6 as they are, padded
            0, 2, 1, 1,            // move right 1, up 1: top row, x = 4
            1, 5, 0, 1,            // 5 at x = 4; the end of the picture
        };
        fixtures.push_back({"RLE8", MakeBmp(spec), {0, 0, 0, 0, 5, 9, 8, 6, 0, 0, 7, 7, 7, 0, 0}});
        spec.bitCount = 4;
        spec.compression = 2;
        spec.palette = GrayRamp(16, 17);
        spec.pixels = {
            5, 0x12, 0, 0,         // bottom row: 1 2 1 2 1
            0, 3, 0x34, 0x50, 0, 0,  // middle row: 3 4 5 in two bytes, an even count: no padding
            2, 0xF0, 0, 1,         // top row: 15 0; the end of the picture
        };
        fixtures.push_back({"RLE4", MakeBmp(spec),
                            {255, 0, 0, 0, 0, 51, 68, 85, 0, 0, 17, 34, 17, 34, 17}});
        spec.pixels = {
            0, 5, 0x12, 0x34, 0x50, 0, 0, 0,  // bottom row: 1 2 3 4 5 as they are, to the row's end
            5, 0x9A, 0, 0,                    // middle row: 9 10 9 10 9
            0, 5, 0xFE, 0xDC, 0xB0, 0, 0, 1,  // top row: 15 14 13 12 11; the end of the picture
        };
        fixtures.push_back({"RLE4, odd absolute runs that fill their rows", MakeBmp(spec),
                            {255, 238, 221, 204, 187, 153, 170, 153, 170, 153, 17, 34, 51, 68, 85}});
        // A move that lands exactly at the end of a row is legal, and so is
        // a run that fills a row to its last pixel.
        spec.bitCount = 8;
        spec.compression = 1;
        spec.palette = GrayRamp(256, 1);
        spec.pixels = {
            0, 2, 5, 0,  // bottom row: move right 5, to the row's end
            0, 0,        // the end of that row
            3, 7, 0, 0,  // middle row: 7 7 7
            5, 4, 0, 1,  // top row: 4 4 4 4 4, to its last pixel; the end of the picture
        };
        fixtures.push_back({"RLE8, a move to the end of a row and a run to it", MakeBmp(spec),
                            {4, 4, 4, 4, 4, 7, 7, 7, 0, 0, 0, 0, 0, 0, 0}});
    }
    return fixtures;
}

std::vector<Fixture> PnmFixtures()
{
    const std::vector<int> ramp = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14};
    Bytes binaryGray = {'P', '5', '\n', '#', ' ', 'a', '\n', '5', ' ', '3', '\n', '2', '5', '5', '\n'};
    for (int i = 0; i < 15; ++i) {
        binaryGray.push_back(static_cast<std::uint8_t>(i));
    }
    Bytes wideGray = {'P', '5', ' ', '5', ' ', '3', ' ', '6', '5', '5', '3', '5', '\n'};
    std::vector<int> wideExpected;
    for (int i = 0; i < 15; ++i) {
        const unsigned value = static_cast<unsigned>(i) * 4000 + 257;
        wideGray.push_back(static_cast<std::uint8_t>(value >> 8));
        wideGray.push_back(static_cast<std::uint8_t>(value));
        wideExpected.push_back(Scaled(value, 65535));
    }
    Bytes binaryColor = {'P', '6', '\n', '5', ' ', '3', '\n', '2', '5', '5', '\n'};
    std::vector<int> colorExpected;
    for (int i = 0; i < 15; ++i) {
        const auto red = static_cast<std::uint8_t>(i * 10);
        binaryColor.insert(binaryColor.end(), {red, 100, 7});
        colorExpected.push_back(Luma(red, 100, 7));
    }
    const std::string plainGray = "P2\n# a comment\n5 3\n# another\n14\n0 1 2 3 4\n5 6 7 8 9\n10 11 12 13 14\n";
    std::vector<int> plainExpected;
    plainExpected.reserve(15);
    for (int i = 0; i < 15; ++i) {
        plainExpected.push_back(Scaled(static_cast<unsigned>(i), 14));
    }
    const std::string plainColor = "P3 5 3 1\n" + std::string(15, ' ') + "1 1 1 0 0 0 1 0 0 1 1 1 0 0 0\n"
                                   "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0\n";
    const int red = Luma(255, 0, 0);
    // The smallest maxval that takes two bytes a sample.
    Bytes maxval256 = {'P', '5', ' ', '5', ' ', '3', ' ', '2', '5', '6', '\n'};
    std::vector<int> maxval256Expected;
    for (unsigned i = 0; i < 15; ++i) {
        const unsigned value = i * 18 + 4;  // 4 to 256
        maxval256.insert(maxval256.end(), {static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
        maxval256Expected.push_back(Scaled(value, 256));
    }
    return {
        {"P5 with a comment", binaryGray, ramp},
        {"P5, 16 bits", wideGray, wideExpected},
        {"P5, maxval 256: two bytes a sample", maxval256, maxval256Expected},
        {"P6", binaryColor, colorExpected},
        {"P2, maxval 14", Bytes(plainGray.begin(), plainGray.end()), plainExpected},
        {"P3, maxval 1", Bytes(plainColor.begin(), plainColor.end()),
         {255, 0, red, 255, 0, 255, 255, 255, 255, 255, 0, 0, 0, 0, 0}},
    };
}

// Every colour type and bit depth, interlaced or not, through libpng's
// writer.
std::vector<Fixture> PngFixtures()
{
    std::vector<Fixture> fixtures;
    const auto add = [&](const std::string& name, const PngSpec& spec, std::vector<int> gray) {
        fixtures.push_back({name, MakePng(spec), std::move(gray)});
    };
    for (const int depth : {1, 2, 4, 8, 16}) {
        PngSpec spec;
        spec.bitDepth = depth;
        const unsigned maximum = (1u << depth) - 1;
        std::vector<int> gray;
        for (unsigned i = 0; i < 15; ++i) {
            const unsigned sample = (i * 37) % (maximum + 1);
            spec.samples.push_back(sample);
            gray.push_back(Scaled(sample, maximum));
        }
        add("gray, " + std::to_string(depth) + " bits", spec, gray);
        spec.interlaced = true;
        add("gray, " + std::to_string(depth) + " bits, interlaced", spec, gray);
    }
    for (const int depth : {8, 16}) {
        const unsigned maximum = (1u << depth) - 1;
        PngSpec rgb;
        rgb.colorType = PNG_COLOR_TYPE_RGB_ALPHA;
        rgb.bitDepth = depth;
        PngSpec grayAlpha;
        grayAlpha.colorType = PNG_COLOR_TYPE_GRAY_ALPHA;
        grayAlpha.bitDepth = depth;
        std::vector<int> rgbGray;
        std::vector<int> gaGray;
        for (unsigned i = 0; i < 15; ++i) {
            const unsigned r = i * maximum / 14;
            const unsigned g = i % 3 == 0 ? r : maximum / 2;
            const unsigned b = i % 3 == 0 ? r : 3 * i;
            rgb.samples.insert(rgb.samples.end(), {r, g, b, i});  // alpha is ignored
            const int sr = Scaled(r, maximum);
            const int sg = Scaled(g, maximum);
            const int sb = Scaled(b, maximum);
            rgbGray.push_back(sr == sg && sg == sb ? sr : Luma(sr, sg, sb));
            grayAlpha.samples.insert(grayAlpha.samples.end(), {r, 0});
            gaGray.push_back(sr);
        }
        add("RGBA, " + std::to_string(depth) + " bits", rgb, rgbGray);
        add("gray and alpha, " + std::to_string(depth) + " bits", grayAlpha, gaGray);
        rgb.interlaced = true;
        add("RGBA, " + std::to_string(depth) + " bits, interlaced", rgb, rgbGray);
    }
    for (const int depth : {2, 8}) {
        PngSpec palette;
        palette.colorType = PNG_COLOR_TYPE_PALETTE;
        palette.bitDepth = depth;
        palette.palette = {{0, 0, 0}, {200, 200, 200}, {255, 0, 0}, {9, 9, 9}};
        palette.transparentEntries = 2;  // ignored
        const int colors[] = {0, 200, Luma(255, 0, 0), 9};
        std::vector<int> gray;
        for (unsigned i = 0; i < 15; ++i) {
            palette.samples.push_back(i % 4);
            gray.push_back(colors[i % 4]);
        }
        add("palette, " + std::to_string(depth) + " bits, with tRNS", palette, gray);
    }
    return fixtures;
}

// Every variant the readers accept gives the grays the shared rules say.
TEST(PictureReaderTest, EveryVariantGivesItsGrays)
{
    for (const auto& fixtures : {BmpFixtures(), PngFixtures(), PnmFixtures()}) {
        for (const Fixture& fixture : fixtures) {
            SCOPED_TRACE(fixture.name);
            const Decoded decoded = Decode(fixture.file);
            ASSERT_EQ(decoded.status.result, PictureResult::kOk) << decoded.status.reason;
            EXPECT_EQ(decoded.gray, fixture.gray);
        }
    }
}

// Bad files of the size ZRDPATCH wants, 128 x 64: each is refused with its
// own reason, or with the size error and the real dimensions, which win
// over everything else; a header that claims a huge picture allocates
// nothing for it. Through ZRDPATCH each gives its one message, status 1,
// and leaves the output as it was.
TEST(PictureReaderTest, BadFilesAreRefusedWithTheirReason)
{
    constexpr int kWidth = 128;
    constexpr int kHeight = 64;
    const auto bmp = [](auto change) {
        BmpSpec spec;
        spec.width = kWidth;
        spec.height = kHeight;
        spec.bitCount = 8;
        spec.palette = GrayRamp(256, 1);
        spec.pixels = Bytes(std::size_t{kWidth} * kHeight, 1);
        change(spec);
        return MakeBmp(spec);
    };
    const auto pnm = [](const std::string& text) { return Bytes(text.begin(), text.end()); };
    PngSpec pngSpec;
    pngSpec.width = kWidth;
    pngSpec.height = kHeight;
    for (int i = 0; i < kWidth * kHeight; ++i) {
        pngSpec.samples.push_back(static_cast<unsigned>(i * 7 % 256));
    }
    const Bytes png = MakePng(pngSpec);
    Bytes hugePng = png;  // IHDR's width and height at 16 and 20
    for (const std::size_t at : {std::size_t{16}, std::size_t{20}}) {
        hugePng[at] = 0;
        hugePng[at + 1] = 0x01;
        hugePng[at + 2] = 0x86;
        hugePng[at + 3] = 0xA0;  // 100000
    }
    FixChunkCrc(hugePng, 8);
    Bytes corruptPng = png;
    corruptPng[corruptPng.size() - 20] ^= 0x55;  // inside the image data: its CRC no longer matches
    PngSpec widePng = pngSpec;
    widePng.width = 100;
    widePng.height = 20;
    widePng.samples.assign(2000, 1);
    PngSpec outOfPalette = pngSpec;
    outOfPalette.colorType = PNG_COLOR_TYPE_PALETTE;
    outOfPalette.bitDepth = 4;
    outOfPalette.palette = {{1, 2, 3}, {4, 5, 6}};
    outOfPalette.samples.assign(std::size_t{kWidth} * kHeight, 0);
    outOfPalette.samples[700] = 2;  // the first index beyond the two entries
    Bytes farOffset = bmp([](BmpSpec&) {});
    for (int i = 0; i < 4; ++i) {
        farOffset[10 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(0x7FFFFFF0u >> (8 * i));
    }
    const Bytes outsideSixteen = bmp([](BmpSpec& s) {
        s.colorsUsed = 16;
        s.palette = GrayRamp(16, 1);
        s.pixels[1000] = 200;
    });
    Bytes endsOfRow;
    for (int row = 0; row < kHeight + 1; ++row) {
        endsOfRow.insert(endsOfRow.end(), {0, 0});
    }
    endsOfRow.insert(endsOfRow.end(), {0, 1});
    Bytes afterLastRow;
    for (int row = 0; row < kHeight; ++row) {
        afterLastRow.insert(afterLastRow.end(), {0, 0});
    }
    afterLastRow.insert(afterLastRow.end(), {1, 1, 0, 1});
    std::string plainCut = "P2 128 64 255";
    for (int i = 0; i < 100; ++i) {
        plainCut += " 7";
    }
    // Cut after its last image data: the end chunk is missing.
    const Bytes pngWithoutEnd(png.begin(), png.end() - 12);
    Bytes millionWidePng = png;
    millionWidePng[16] = 0;
    millionWidePng[17] = 0x0F;
    millionWidePng[18] = 0x42;
    millionWidePng[19] = 0x41;  // 1000001: over libpng's own limit of a million
    FixChunkCrc(millionWidePng, 8);
    std::string aboveMaxval = "P2\n128 64\n9\n";
    for (int i = 0; i < kWidth * kHeight; ++i) {
        aboveMaxval += i == 5000 ? "10 " : "9 ";
    }

    struct Case {
        const char* name;
        Bytes file;
        PictureResult result;
        std::string reason;  // or "W x H" for the size error
    };
    const Case cases[] = {
        {"empty", {}, PictureResult::kCorrupt, "empty file"},
        {"random bytes", {0x13, 0x37, 0xC0, 0xDE, 0x00, 0xFF}, PictureResult::kCorrupt, "not a BMP, PNG or PNM file"},
        {"BMP of another size, top-down", bmp([](BmpSpec& s) { s.width = 100; s.height = -20; }),
         PictureResult::kWrongSize, "100 x 20"},
        {"BMP claiming 100000 x 100000, with no pixels and JPEG compression",
         bmp([](BmpSpec& s) { s.width = 100000; s.height = 100000; s.pixels.clear(); s.compression = 4; }),
         PictureResult::kWrongSize, "100000 x 100000"},
        {"BMP of width 0", bmp([](BmpSpec& s) { s.width = 0; }), PictureResult::kCorrupt, "zero width"},
        {"BMP of negative width", bmp([](BmpSpec& s) { s.width = -kWidth; }), PictureResult::kCorrupt,
         "negative width"},
        {"BMP of height 0", bmp([](BmpSpec& s) { s.height = 0; }), PictureResult::kCorrupt, "zero height"},
        {"BMP cut in its pixels", bmp([](BmpSpec& s) { s.pixels.pop_back(); }), PictureResult::kCorrupt, "truncated"},
        {"BMP cut in its header", Bytes{'B', 'M', 0, 0, 0, 0, 0, 0, 0, 0, 54, 0, 0, 0, 40, 0}, PictureResult::kCorrupt,
         "truncated"},
        {"BMP with JPEG compression", bmp([](BmpSpec& s) { s.compression = 4; }), PictureResult::kCorrupt,
         "unsupported BMP compression"},
        {"BMP whose pixels start far beyond its end", farOffset, PictureResult::kCorrupt, "truncated"},
        {"BMP with pixel data inside its headers",
         bmp([](BmpSpec& s) { s.bitCount = 24; s.palette.clear(); s.pixels = Bytes(std::size_t{3} * 8192, 9); s.offBits = 14; }),
         PictureResult::kCorrupt, "pixel data inside the header"},
        {"BMP with non-contiguous bit fields",
         bmp([](BmpSpec& s) {
             s.bitCount = 16;
             s.compression = 3;
             s.palette.clear();
             s.masks = {0x7C01, 0x03E0, 0x001F};
             s.pixels = Bytes(std::size_t{2} * 8192, 0);
         }),
         PictureResult::kCorrupt, "unsupported bit fields"},
        {"BMP of 24 bits with bit fields",
         bmp([](BmpSpec& s) {
             s.bitCount = 24;
             s.compression = 3;
             s.palette.clear();
             s.masks = {0xFF0000, 0x00FF00, 0x0000FF};
             s.pixels = Bytes(std::size_t{3} * 8192, 0);
         }),
         PictureResult::kCorrupt, "bit fields with a bit count they cannot have"},
        {"core-header BMP of 16 bits",
         bmp([](BmpSpec& s) { s.headerSize = 12; s.bitCount = 16; s.palette.clear(); s.pixels = Bytes(std::size_t{2} * 8192, 0); }),
         PictureResult::kCorrupt, "unsupported bit depth"},
        {"core-header BMP of 32 bits",
         bmp([](BmpSpec& s) { s.headerSize = 12; s.bitCount = 32; s.palette.clear(); s.pixels = Bytes(std::size_t{4} * 8192, 0); }),
         PictureResult::kCorrupt, "unsupported bit depth"},
        {"BMP with bit fields whose pixels start inside its masks",
         bmp([](BmpSpec& s) {
             s.bitCount = 16;
             s.compression = 3;
             s.palette.clear();
             s.masks = {0x7C00, 0x03E0, 0x001F};
             s.pixels = Bytes(std::size_t{2} * 8192, 0);
             s.offBits = 54;
         }),
         PictureResult::kCorrupt, "pixel data inside the header"},
        {"BMP of 8 bits with 16 palette entries and an index of 200", outsideSixteen, PictureResult::kCorrupt,
         "palette index out of range"},
        {"RLE8 with a bit count of 4",
         bmp([](BmpSpec& s) { s.compression = 1; s.bitCount = 4; s.palette = GrayRamp(16, 1); s.pixels = {0, 1}; }),
         PictureResult::kCorrupt, "run-length encoding with a bit count it cannot have"},
        {"RLE8 with top-down rows", bmp([](BmpSpec& s) { s.compression = 1; s.height = -kHeight; s.pixels = {0, 1}; }),
         PictureResult::kCorrupt, "run-length encoding with top-down rows"},
        {"RLE8 with a 65th end of row", bmp([&](BmpSpec& s) { s.compression = 1; s.pixels = endsOfRow; }),
         PictureResult::kCorrupt, "run-length data beyond the last row"},
        {"RLE8 with 2 palette entries and a run of index 2",
         bmp([](BmpSpec& s) { s.compression = 1; s.colorsUsed = 2; s.palette = GrayRamp(2, 1); s.pixels = {3, 2, 0, 1}; }),
         PictureResult::kCorrupt, "palette index out of range"},
        {"BMP with a 20-byte header", bmp([](BmpSpec& s) { s.headerSize = 20; }), PictureResult::kCorrupt,
         "unsupported BMP header"},
        {"OS/2 BMP with Huffman compression", bmp([](BmpSpec& s) { s.headerSize = 64; s.compression = 3; }),
         PictureResult::kCorrupt, "unsupported BMP compression"},
        {"BMP of 2 bits", bmp([](BmpSpec& s) { s.bitCount = 2; s.palette = GrayRamp(4, 1); }),
         PictureResult::kCorrupt, "unsupported bit depth"},
        {"BMP index beyond its palette", bmp([](BmpSpec& s) { s.colorsUsed = 1; s.palette = GrayRamp(1, 1); }),
         PictureResult::kCorrupt, "palette index out of range"},
        {"BMP with 257 palette entries for 8 bits", bmp([](BmpSpec& s) { s.colorsUsed = 257; }),
         PictureResult::kCorrupt, "more palette entries than the bit count allows"},
        {"BMP palette running into its pixels", bmp([](BmpSpec& s) { s.offBits = 54 + 512; }),
         PictureResult::kCorrupt, "palette overlaps the pixels"},
        {"RLE8 run across the end of a row", bmp([](BmpSpec& s) { s.compression = 1; s.pixels = {200, 1, 0, 1}; }),
         PictureResult::kCorrupt, "run crosses the end of a row"},
        {"RLE8 run one pixel longer than its row", bmp([](BmpSpec& s) { s.compression = 1; s.pixels = {129, 1, 0, 1}; }),
         PictureResult::kCorrupt, "run crosses the end of a row"},
        {"RLE8 data after the last row", bmp([&](BmpSpec& s) { s.compression = 1; s.pixels = afterLastRow; }),
         PictureResult::kCorrupt, "run-length data beyond the last row"},
        {"RLE8 without its end", bmp([](BmpSpec& s) { s.compression = 1; s.pixels = {5, 1, 0, 0}; }),
         PictureResult::kCorrupt, "truncated"},
        {"PNG of another size", MakePng(widePng), PictureResult::kWrongSize, "100 x 20"},
        {"PNG claiming 100000 x 100000", hugePng, PictureResult::kWrongSize, "100000 x 100000"},
        {"PNG cut short", Bytes(png.begin(), png.end() - 30), PictureResult::kCorrupt, "truncated"},
        {"PNG cut after its last image data", pngWithoutEnd, PictureResult::kCorrupt, "truncated"},
        {"PNG claiming 1000001 x 64", millionWidePng, PictureResult::kWrongSize, "1000001 x 64"},
        {"PNG with corrupt data", corruptPng, PictureResult::kCorrupt, "corrupt PNG data"},
        {"PNG index beyond its palette", MakePng(outOfPalette), PictureResult::kCorrupt, "palette index out of range"},
        {"PGM of another size", pnm("P5 100 20 255\n"), PictureResult::kWrongSize, "100 x 20"},
        {"PGM claiming 100000 x 100000", pnm("P5 100000 100000 255\n"), PictureResult::kWrongSize,
         "100000 x 100000"},
        {"PGM cut in its raster", pnm("P5 128 64 255\n0123456789"), PictureResult::kCorrupt, "truncated"},
        {"PPM cut to a third of its raster", pnm("P6 128 64 255\n" + std::string(8192, 'x')), PictureResult::kCorrupt,
         "truncated"},
        {"PGM with maxval 65536", pnm("P5 128 64 65536\n" + std::string(16384, '0')), PictureResult::kCorrupt,
         "maxval outside 1-65535"},
        {"plain PGM cut short", pnm(plainCut), PictureResult::kCorrupt, "truncated"},
        {"PGM with maxval 0", pnm("P5 128 64 0\n" + std::string(8192, '0')), PictureResult::kCorrupt,
         "maxval outside 1-65535"},
        {"plain PGM sample above maxval", pnm(aboveMaxval), PictureResult::kCorrupt, "sample above maxval"},
        {"PGM with a letter for its width", pnm("P5 x 64 255\n"), PictureResult::kCorrupt, "corrupt header"},
        {"PGM of height 0", pnm("P5 128 0 255\n"), PictureResult::kCorrupt, "zero height"},
        {"PGM of width 0", pnm("P5 0 64 255\n"), PictureResult::kCorrupt, "zero width"},
        {"PBM", pnm("P4 128 64\n" + std::string(1024, '\x55')), PictureResult::kCorrupt,
         "unsupported PNM type (only PGM and PPM)"},
        {"PAM", pnm("P7\nWIDTH 128\nHEIGHT 64\nDEPTH 1\nMAXVAL 255\nTUPLTYPE GRAYSCALE\nENDHDR\n" + std::string(8192, '\x40')),
         PictureResult::kCorrupt, "unsupported PNM type (only PGM and PPM)"},
    };
    TempDir dir;
    const Bytes map = MapBuilder().bytes();
    const Bytes previous(33, 0x77);
    WriteFile(dir.Path("map.zrd"), map);
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ResetAllocations();
        const Decoded decoded = Decode(test.file, kWidth, kHeight);
        EXPECT_EQ(decoded.status.result, test.result);
        if (test.result == PictureResult::kWrongSize) {
            EXPECT_EQ(std::to_string(decoded.status.width) + " x " + std::to_string(decoded.status.height), test.reason);
        } else {
            EXPECT_EQ(decoded.status.reason, test.reason);
        }
        // At most what the wanted size needs (a PNG row buffer: four samples
        // of two bytes a pixel), never anything from the claimed size.
        EXPECT_LE(LargestAllocation(), std::size_t{kWidth} * kHeight * 8) << "nothing allocated from the claimed size";

        WriteFile(dir.Path("picture"), test.file);
        WriteFile(dir.Path("out.zrd"), previous);
        const RunResult patched =
            RunInProcess(RunPatch, "ZRDPATCH", {dir.Path("map.zrd"), dir.Path("picture"), dir.Path("out.zrd")});
        EXPECT_EQ(patched.status, 1);
        EXPECT_EQ(patched.out, test.result == PictureResult::kWrongSize
                                   ? "Error: Picture must be 128 x 64 pixels, not " + test.reason + ".\n"
                                   : "Error: Could not read picture: " + test.reason + ".\n");
        EXPECT_EQ(ReadFile(dir.Path("out.zrd")), previous);
        EXPECT_EQ(ReadFile(dir.Path("map.zrd")), map);
    }
}

// No picture of the heights comes near 256 MiB: a larger file is refused
// as too large before it is read. The file is sparse.
TEST(PictureReaderTest, FileLargerThanTheLimitIsRefused)
{
    TempDir dir;
    const std::string path = dir.Path("huge.bmp");
    WriteFile(path, Bytes{'B', 'M'});
    ASSERT_EQ(truncate(path.c_str(), off_t{384} << 20), 0);
    Bytes gray(std::size_t{128} * 64, 0);
    ResetAllocations();
    const PictureStatus read = ReadPicture(path.c_str(), GrayTarget{128, 64, gray.data()});
    EXPECT_EQ(read.result, PictureResult::kCorrupt);
    EXPECT_STREQ(read.reason, "file too large");
    EXPECT_LE(LargestAllocation(), std::size_t{1} << 20) << "nothing allocated for the file";
}

// Every field read through the bounded cursor is refused as truncated when
// the file ends one byte short of it. The file is a prefix of a whole
// picture in memory, so a read one byte past its end would find real data
// and pass for a good picture.
TEST(PictureReaderTest, FileEndingOneByteShortOfAFieldIsTruncated)
{
    BmpSpec gray;
    gray.bitCount = 8;
    gray.palette = GrayRamp(256, 1);
    gray.pixels = Bytes(24, 3);  // rows of 5 bytes padded to 8
    BmpSpec fields;
    fields.bitCount = 16;
    fields.compression = 3;
    fields.masks = {0x7C00, 0x03E0, 0x001F};  // after a 40-byte header
    fields.pixels = Bytes(36, 0);
    BmpSpec core;
    core.headerSize = 12;
    core.bitCount = 24;
    core.pixels = Bytes(48, 0);
    const std::string pgm = "P5 5 3 255\n" + std::string(15, 'x');
    const std::string plain = "P2 5 3 9 1 2 3 4 5 6 7 8 9 1 2 3 4 5 6";
    BmpSpec rle;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = GrayRamp(256, 1);
    rle.pixels = {5, 1, 0, 0, 5, 2, 0, 0, 5, 3, 0, 1};
    struct Case {
        const char* name;
        Bytes file;
        std::size_t cutAt;  // the file is its first cutAt bytes
    };
    const Bytes grayFile = MakeBmp(gray);
    const Bytes fieldsFile = MakeBmp(fields);
    const Bytes coreFile = MakeBmp(core);
    const Bytes rleFile = MakeBmp(rle);
    const Case cases[] = {
        {"BMP file header: pixel offset", grayFile, 13},
        {"BMP info header: colours important", grayFile, 53},
        {"BMP palette: last entry", grayFile, 1077},
        {"BMP pixels: last byte", grayFile, grayFile.size() - 1},
        {"BMP bit fields: blue mask", fieldsFile, 65},
        {"BMP core header: bit count", coreFile, 25},
        {"BMP core pixels: last byte", coreFile, coreFile.size() - 1},
        {"PGM raster: last sample", Bytes(pgm.begin(), pgm.end()), pgm.size() - 1},
        // Nothing is read after these: only the cursor can tell.
        {"RLE8: the end of the picture", rleFile, rleFile.size() - 1},
        {"plain PGM: the last sample", Bytes(plain.begin(), plain.end()), plain.size() - 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        ASSERT_LT(test.cutAt, test.file.size());
        Bytes out(15, 0);
        const PictureStatus whole = DecodePicture(test.file.data(), test.file.size(), GrayTarget{5, 3, out.data()});
        ASSERT_EQ(whole.result, PictureResult::kOk) << whole.reason;
        const PictureStatus cut = DecodePicture(test.file.data(), test.cutAt, GrayTarget{5, 3, out.data()});
        EXPECT_EQ(cut.result, PictureResult::kCorrupt);
        EXPECT_STREQ(cut.reason, "truncated");
    }
}

// A target may take the pixels column by column, or leave gaps between
// pixels and between lines: every reader variant puts each pixel where the
// target's steps say, and never touches the bytes between them.
TEST(PictureReaderTest, EveryReaderHonoursTheTargetsLayout)
{
    std::vector<Fixture> fixtures = BmpFixtures();
    for (std::vector<Fixture> more : {PngFixtures(), PnmFixtures()}) {
        fixtures.insert(fixtures.end(), more.begin(), more.end());
    }
    struct Layout {
        const char* name;
        std::ptrdiff_t pixelStep;
        std::ptrdiff_t lineStep;
        std::size_t size;
    };
    const Layout layouts[] = {
        {"column by column", 3, 1, 15},
        {"gaps between pixels and lines", 2, 13, 39},  // 3 lines of 13
        {"column by column with gaps", 7, 2, 35},  // 5 columns of 7
    };
    constexpr std::uint8_t kUntouched = 0xEE;
    for (const Fixture& fixture : fixtures) {
        for (const Layout& layout : layouts) {
            SCOPED_TRACE(::testing::Message() << fixture.name << ", " << layout.name);
            Bytes buffer(layout.size, kUntouched);
            const PictureStatus status = DecodePicture(fixture.file.data(), fixture.file.size(),
                                                       GrayTarget{5, 3, buffer.data(), layout.pixelStep, layout.lineStep});
            ASSERT_EQ(status.result, PictureResult::kOk) << status.reason;
            std::vector<bool> isPixel(layout.size, false);
            for (int line = 0; line < 3; ++line) {
                for (int x = 0; x < 5; ++x) {
                    const auto at = static_cast<std::size_t>(line * layout.lineStep + x * layout.pixelStep);
                    isPixel[at] = true;
                    EXPECT_EQ(buffer[at], fixture.gray[static_cast<std::size_t>(line * 5 + x)])
                        << "pixel " << x << " of line " << line;
                }
            }
            for (std::size_t at = 0; at < layout.size; ++at) {
                if (!isPixel[at]) {
                    EXPECT_EQ(buffer[at], kUntouched) << "gap byte " << at;
                }
            }
        }
    }
}

// A picture file may be far larger than its pixels: a 128 x 64 PNG that
// carries a 300 KB text chunk is read like any other.
TEST(PictureReaderTest, LargeButLegalFileIsRead)
{
    PngSpec spec;
    spec.width = 128;
    spec.height = 64;
    for (unsigned i = 0; i < 8192; ++i) {
        spec.samples.push_back(i % 251);
    }
    spec.text = std::string(std::size_t{300} * 1024, 'z');
    const Bytes file = MakePng(spec);
    ASSERT_GT(file.size(), 300u * 1024);
    TempDir dir;
    WriteFile(dir.Path("large.png"), file);
    Bytes gray(8192, 0xEE);
    const PictureStatus status = ReadPicture(dir.Path("large.png").c_str(), GrayTarget{128, 64, gray.data()});
    ASSERT_EQ(status.result, PictureResult::kOk) << status.reason;
    for (std::size_t i = 0; i < gray.size(); ++i) {
        ASSERT_EQ(gray[i], i % 251) << "pixel " << i;
    }
}

// 1-bit rows are padded to 4 bytes: a width one more than a multiple of 32
// needs a whole 4 bytes more.
TEST(PictureReaderTest, OneBitRowsArePaddedToFourBytes)
{
    for (const int width : {33, 65}) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const std::size_t stride = (static_cast<std::size_t>(width) + 31) / 32 * 4;
        BmpSpec spec;
        spec.width = width;
        spec.height = 2;
        spec.bitCount = 1;
        spec.palette = {0x000000, 0xFFFFFF};
        spec.pixels = Bytes(2 * stride, 0);
        std::vector<int> expected(2 * static_cast<std::size_t>(width), 0);
        // Bottom row (first in the file): every other pixel white; top row:
        // only its last pixel.
        for (int x = 0; x < width; x += 2) {
            spec.pixels[static_cast<std::size_t>(x / 8)] |= static_cast<std::uint8_t>(0x80 >> (x % 8));
            expected[static_cast<std::size_t>(width) + static_cast<std::size_t>(x)] = 255;
        }
        spec.pixels[stride + static_cast<std::size_t>((width - 1) / 8)] |= static_cast<std::uint8_t>(0x80 >> ((width - 1) % 8));
        expected[static_cast<std::size_t>(width - 1)] = 255;
        const Decoded decoded = Decode(MakeBmp(spec), width, 2);
        ASSERT_EQ(decoded.status.result, PictureResult::kOk) << decoded.status.reason;
        EXPECT_EQ(decoded.gray, expected);
    }
}

TEST(PictureReaderTest, FileThatCannotBeOpenedIsReported)
{
    TempDir dir;
    Bytes gray(15);
    const PictureStatus status = ReadPicture(dir.Path("missing.png").c_str(), GrayTarget{5, 3, gray.data()});
    EXPECT_EQ(status.result, PictureResult::kCannotOpen);
    EXPECT_STREQ(status.reason, "cannot open the file");
}

}  // namespace
