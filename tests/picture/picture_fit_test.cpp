// Fitting pictures of any size to the map and stretching them over the
// heights. The expectations come from the rules as picture_fit.h states
// them, computed here pixel by pixel over each cell's rectangle, never
// from the library's own sums.
#include <zrdconv/map_patch.h>
#include <zrdconv/picture_fit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "allocation_control.h"
#include "picture_writers.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

// A picture of 16-bit values, line after line from the top.
struct Wide {
    int width;
    int height;
    std::vector<std::uint16_t> value;

    std::size_t Index(std::int64_t x, std::int64_t y) const { return static_cast<std::size_t>(y * width + x); }
    std::uint16_t& at(int x, int y) { return value[Index(x, y)]; }
    std::uint16_t at(int x, int y) const { return value[Index(x, y)]; }
};

// Made-up terrain: a smooth rise with noise, every value used.
Wide Terrain(int width, int height, unsigned seed)
{
    Wide picture{width, height, std::vector<std::uint16_t>(static_cast<std::size_t>(width * height))};
    std::uint32_t state = seed * 2654435761u + 1;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            state = state * 1664525u + 1013904223u;
            const std::uint32_t rise = static_cast<std::uint32_t>((x + y) * 40000 / (width + height));
            picture.at(x, y) = static_cast<std::uint16_t>(rise + (state >> 16) % 25000);
        }
    }
    return picture;
}

// The rule: the cell's rectangle is [c W / 128, (c + 1) W / 128) across
// and [r H / 64, (r + 1) H / 64) down; a pixel weighs the area of it
// inside. Lengths are counted in 128ths of a pixel across and 64ths down,
// so that they are whole numbers; the mean is rounded half up.
FittedGrays ExpectedFit(const Wide& picture)
{
    const std::int64_t w = picture.width;
    const std::int64_t h = picture.height;
    FittedGrays cells{};
    for (std::int64_t c = 0; c < 128; ++c) {
        for (std::int64_t r = 0; r < 64; ++r) {
            const std::int64_t left = c * w;
            const std::int64_t right = (c + 1) * w;
            const std::int64_t top = r * h;
            const std::int64_t bottom = (r + 1) * h;
            std::int64_t sum = 0;
            std::int64_t area = 0;
            for (std::int64_t y = top / 64; y * 64 < bottom; ++y) {
                const std::int64_t down = std::min(bottom, y * 64 + 64) - std::max(top, y * 64);
                for (std::int64_t x = left / 128; x * 128 < right; ++x) {
                    const std::int64_t across = std::min(right, x * 128 + 128) - std::max(left, x * 128);
                    sum += picture.value[picture.Index(x, y)] * across * down;
                    area += across * down;
                }
            }
            EXPECT_EQ(area, w * h);
            cells[static_cast<std::size_t>(c * 64 + r)] = static_cast<std::uint16_t>((2 * sum + area) / (2 * area));
        }
    }
    return cells;
}

Bytes Pgm16(const Wide& picture)
{
    const std::string header =
        "P5\n" + std::to_string(picture.width) + " " + std::to_string(picture.height) + "\n65535\n";
    Bytes file(header.begin(), header.end());
    for (const std::uint16_t value : picture.value) {
        file.push_back(static_cast<std::uint8_t>(value >> 8));
        file.push_back(static_cast<std::uint8_t>(value & 0xFF));
    }
    return file;
}

Bytes Png16(const Wide& picture, bool interlaced = false)
{
    PngSpec spec;
    spec.width = picture.width;
    spec.height = picture.height;
    spec.bitDepth = 16;
    spec.interlaced = interlaced;
    spec.samples.assign(picture.value.begin(), picture.value.end());
    return MakePng(spec);
}

struct Fitted {
    PictureStatus status;
    FittedGrays grays{};
};

Fitted Fit(const Bytes& file, FitSizes sizes = FitSizes::kAny)
{
    Fitted fitted;
    fitted.grays.fill(0xABCD);
    fitted.status = DecodeFittedPicture(file.data(), file.size(), sizes, fitted.grays);
    return fitted;
}

std::string SizeName(int width, int height) { return std::to_string(width) + " x " + std::to_string(height); }

TEST(PictureFitTest, CellsAreTheAreaWeightedMeansOfTheirRectangles)
{
    // Exact 2:1 and 4:1 reductions, uneven ones whose cell edges cut
    // pixels, the map's own size, enlargements and a single pixel.
    const int sizes[][2] = {{256, 128}, {512, 256}, {200, 100}, {300, 70}, {129, 65}, {128, 64},
                            {64, 32},   {100, 50},  {127, 63},  {7, 300},  {1, 1}};
    for (const auto& size : sizes) {
        SCOPED_TRACE(SizeName(size[0], size[1]));
        const Wide picture = Terrain(size[0], size[1], static_cast<unsigned>(size[0] * 7 + size[1]));
        const FittedGrays expected = ExpectedFit(picture);
        const Fitted fromPgm = Fit(Pgm16(picture));
        ASSERT_EQ(fromPgm.status.result, PictureResult::kOk) << fromPgm.status.reason;
        EXPECT_EQ(fromPgm.grays, expected);
        EXPECT_EQ(fromPgm.status.width, static_cast<std::uint32_t>(size[0]));
        EXPECT_EQ(fromPgm.status.height, static_cast<std::uint32_t>(size[1]));
        const Fitted fromPng = Fit(Png16(picture));
        ASSERT_EQ(fromPng.status.result, PictureResult::kOk) << fromPng.status.reason;
        EXPECT_EQ(fromPng.grays, expected);
        // An interlaced PNG comes in sparse parts of its lines.
        const Fitted interlaced = Fit(Png16(picture, true));
        ASSERT_EQ(interlaced.status.result, PictureResult::kOk) << interlaced.status.reason;
        EXPECT_EQ(interlaced.grays, expected);
    }
}

TEST(PictureFitTest, ExactReductionIsThePlainMeanOfEachBlock)
{
    // Stated without weights at all: 2 x 2 blocks of a 256 x 128 picture.
    const Wide picture = Terrain(256, 128, 3);
    const Fitted fitted = Fit(Pgm16(picture));
    ASSERT_EQ(fitted.status.result, PictureResult::kOk);
    for (int c = 0; c < 128; ++c) {
        for (int r = 0; r < 64; ++r) {
            const auto at = [&](int x, int y) { return picture.at(x, y); };
            const int sum = at(2 * c, 2 * r) + at(2 * c + 1, 2 * r) + at(2 * c, 2 * r + 1) + at(2 * c + 1, 2 * r + 1);
            ASSERT_EQ(fitted.grays[static_cast<std::size_t>(c * 64 + r)], (sum + 2) / 4) << c << ", " << r;
        }
    }
}

// A 128 x 64 picture fitted to itself gives ZRDPATCH's map of today, in
// every format and kind: the fit's levels as drawn equal the plain read's.
TEST(PictureFitTest, MapSizedPicturesGiveTheLevelsOfAPlainRead)
{
    std::vector<std::pair<std::string, Bytes>> files;
    const Wide wide = Terrain(128, 64, 11);
    files.emplace_back("PGM 16-bit", Pgm16(wide));
    files.emplace_back("PNG 16-bit", Png16(wide));
    files.emplace_back("PNG 16-bit interlaced", Png16(wide, true));
    {
        // PNM of an odd maxval above 255, colour with equal and unequal
        // channels, and PNG RGB 16-bit.
        std::string header = "P6 128 64 1000\n";
        Bytes ppm(header.begin(), header.end());
        PngSpec rgb;
        rgb.width = 128;
        rgb.height = 64;
        rgb.colorType = PNG_COLOR_TYPE_RGB;
        rgb.bitDepth = 16;
        for (std::size_t i = 0; i < wide.value.size(); ++i) {
            const unsigned v = wide.value[i] % 1001;
            const unsigned g = i % 3 == 0 ? v : (v * 7) % 1001;
            for (const unsigned sample : {v, g, v}) {
                ppm.push_back(static_cast<std::uint8_t>(sample >> 8));
                ppm.push_back(static_cast<std::uint8_t>(sample & 0xFF));
            }
            for (const unsigned sample : {unsigned{wide.value[i]}, i % 3 == 0 ? unsigned{wide.value[i]} : g * 60u,
                                          unsigned{wide.value[i]}}) {
                rgb.samples.push_back(sample);
            }
        }
        files.emplace_back("PPM maxval 1000", ppm);
        files.emplace_back("PNG RGB 16-bit", MakePng(rgb));
    }
    {
        BmpSpec bmp;
        bmp.width = 128;
        bmp.height = 64;
        bmp.bitCount = 8;
        bmp.palette = GrayRamp(256, 1);
        for (std::size_t i = 0; i < wide.value.size(); ++i) {
            bmp.pixels.push_back(static_cast<std::uint8_t>(wide.value[i] >> 8));
        }
        files.emplace_back("BMP 8-bit", MakeBmp(bmp));
        bmp.height = -64;
        files.emplace_back("BMP 8-bit top-down", MakeBmp(bmp));
        // RLE8 leaving rows and pixels out: they take entry 0 of a
        // palette whose entry 0 is not black.
        BmpSpec rle;
        rle.width = 128;
        rle.height = 64;
        rle.bitCount = 8;
        rle.compression = 1;
        rle.palette = GrayRamp(256, 1);
        rle.palette[0] = 0x606060;
        for (int row = 0; row < 60; row += 3) {
            rle.pixels.insert(rle.pixels.end(), {100, static_cast<std::uint8_t>(row * 4), 0, 2, 10, 2, 5, 200, 0, 0});
        }
        rle.pixels.insert(rle.pixels.end(), {0, 1});
        files.emplace_back("BMP RLE8 with gaps", MakeBmp(rle));
    }
    for (const auto& [name, file] : files) {
        SCOPED_TRACE(name);
        std::uint8_t gray[kMapCells];
        const PictureStatus plain =
            DecodePicture(file.data(), file.size(), GrayTarget{kMapColumns, kMapRows, gray, kMapRows, 1});
        ASSERT_EQ(plain.result, PictureResult::kOk) << plain.reason;
        for (const FitSizes sizes : {FitSizes::kAny, FitSizes::kMapSizeOnly}) {
            const Fitted fitted = Fit(file, sizes);
            ASSERT_EQ(fitted.status.result, PictureResult::kOk) << fitted.status.reason;
            LevelGrid levels{};
            FittedLevels(fitted.grays, false, 31, levels);
            for (std::size_t cell = 0; cell < kMapCells; ++cell) {
                ASSERT_EQ(GrayOfWide(fitted.grays[cell]), gray[cell]) << "cell " << cell;
                ASSERT_EQ(levels[cell], LevelOfGray(gray[cell])) << "cell " << cell;
            }
        }
    }
}

TEST(PictureFitTest, SixteenBitSamplesKeepTheirPrecision)
{
    // A ramp across 256 values of 16 bits: their high bytes are all 1, so
    // that a reader that dropped the low byte would see a flat picture.
    Wide ramp{128, 64, std::vector<std::uint16_t>(kMapCells)};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 128; ++x) {
            ramp.at(x, y) = static_cast<std::uint16_t>(256 + 2 * x + (y & 1));
        }
    }
    for (const Bytes& file : {Pgm16(ramp), Png16(ramp)}) {
        const Fitted fitted = Fit(file);
        ASSERT_EQ(fitted.status.result, PictureResult::kOk);
        LevelGrid levels{};
        FittedLevels(fitted.grays, true, 31, levels);
        const int low = 256;
        const int range = 2 * 127 + 1;
        for (int c = 0; c < 128; ++c) {
            for (int r = 0; r < 64; ++r) {
                const int above = 256 + 2 * c + (r & 1) - low;
                ASSERT_EQ(levels[static_cast<std::size_t>(c * 64 + r)], (2 * above * 31 + range) / (2 * range))
                    << c << ", " << r;
            }
        }
        EXPECT_EQ(levels[0], 0);
        EXPECT_EQ(levels[127 * 64 + 1], 31);
    }
}

TEST(PictureFitTest, StretchMapsTheLowestToZeroAndTheHighestToTheTop)
{
    struct Case {
        const char* name;
        std::uint16_t low;
        std::uint16_t high;
        int top;
    };
    const Case cases[] = {
        {"full range, top 31", 0, 65535, 31},
        {"narrow range", 30000, 30100, 31},
        {"range of one", 500, 501, 31},
        {"reduced, sea 10", 1000, 61000, 21},
        {"reduced, sea 40: top 1", 1000, 61000, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FittedGrays grays{};
        for (std::size_t cell = 0; cell < kMapCells; ++cell) {
            grays[cell] = static_cast<std::uint16_t>(c.low + (cell * 7919) % (c.high - c.low + 1u));
        }
        grays[5] = c.low;
        grays[6] = c.high;
        LevelGrid levels{};
        FittedLevels(grays, true, c.top, levels);
        EXPECT_EQ(levels[5], 0);
        EXPECT_EQ(levels[6], c.top);
        for (std::size_t cell = 0; cell < kMapCells; ++cell) {
            // Half up: the level whose distance from the exact one is below
            // a half, or exactly a half below it.
            const double exact = double(grays[cell] - c.low) * c.top / double(c.high - c.low);
            const int level = levels[cell];
            ASSERT_TRUE(level - exact <= 0.5 && exact - level < 0.5) << cell << ": " << level << " for " << exact;
        }
    }
    // A flat picture is read as drawn: gray 128 is level 16.
    FittedGrays flat{};
    flat.fill(128 * 257);
    LevelGrid levels{};
    FittedLevels(flat, true, 31, levels);
    EXPECT_TRUE(std::all_of(levels.begin(), levels.end(), [](std::uint8_t level) { return level == 16; }));
}

TEST(PictureFitTest, TopLevelLeavesRoomForTheSea)
{
    const int cases[][3] = {{0, 0, 31}, {9, 0, 31}, {0, 1, 31}, {9, 1, 22}, {30, 1, 1}, {31, 1, 1}, {200, 1, 1}};
    for (const auto& c : cases) {
        EXPECT_EQ(StretchTopLevel(c[0], c[1] != 0), c[2]) << "sea " << c[0] << ", reduce " << c[1];
    }
    // Through the patch: with "/r", the top reaches 31 and the lowest lies
    // at or below the sea.
    for (const int sea : {0, 9, 31, 200}) {
        TerrainMap map;
        ASSERT_TRUE(map.IsAllocated());
        Bytes bytes(kMapImageSize, 0);
        for (int c = 0; c < 128; ++c) {
            for (int r = 0; r < 64; ++r) {
                bytes[CellOffset(c, r)] = static_cast<std::uint8_t>((c + r) % 32);
            }
        }
        bytes[kSeaLevelOffset] = static_cast<std::uint8_t>(sea);
        ASSERT_EQ(map.Assign(bytes.data(), bytes.size()), MapResult::kOk);
        FittedGrays grays{};
        for (std::size_t cell = 0; cell < kMapCells; ++cell) {
            grays[cell] = static_cast<std::uint16_t>(cell * 8);
        }
        LevelGrid levels{};
        FittedLevels(grays, true, StretchTopLevel(sea, true), levels);
        PatchLevels(map, levels, true);
        SCOPED_TRACE("sea " + std::to_string(sea));
        EXPECT_EQ(map.HeightAt(127, 63), 31);
        EXPECT_LE(map.HeightAt(0, 0), std::min(sea, 31));
    }
}

TEST(PictureFitTest, SizesBeyondTheLimitsAreRefusedBeforeTheirPixels)
{
    PngSpec small;
    small.width = 2;
    small.height = 1;
    small.samples = {1, 2};
    Bytes hugePng = MakePng(small);
    // IHDR's width and height are at 16 and 20.
    const auto putBe32 = [](Bytes& file, std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) {
            file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
        }
    };
    putBe32(hugePng, 16, 100000);
    putBe32(hugePng, 20, 100000);
    FixChunkCrc(hugePng, 8);
    BmpSpec wideBmp;
    wideBmp.width = 16385;
    wideBmp.height = 1;
    wideBmp.bitCount = 8;
    wideBmp.palette = GrayRamp(256, 1);
    const std::string tallPgm = "P5 1 16385 255\n";
    struct Case {
        const char* name;
        Bytes file;
        std::uint32_t width;
        std::uint32_t height;
    };
    const Case cases[] = {
        {"PNG 100000 x 100000", hugePng, 100000, 100000},
        {"BMP 16385 x 1", MakeBmp(wideBmp), 16385, 1},
        {"PGM 1 x 16385", Bytes(tallPgm.begin(), tallPgm.end()), 1, 16385},
    };
    // What any fit takes whatever the picture (the cells' sums): a 1 x 1
    // picture's fit takes no more.
    const std::string tinyPgm = "P5 1 1 255\n\x80";
    ResetAllocations();
    ASSERT_EQ(Fit(Bytes(tinyPgm.begin(), tinyPgm.end())).status.result, PictureResult::kOk);
    const std::size_t fixedCost = LargestAllocation();
    EXPECT_LT(fixedCost, std::size_t{80} << 10);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ResetAllocations();
        const Fitted fitted = Fit(c.file);
        EXPECT_EQ(fitted.status.result, PictureResult::kTooLarge);
        EXPECT_EQ(fitted.status.width, c.width);
        EXPECT_EQ(fitted.status.height, c.height);
        EXPECT_LE(LargestAllocation(), fixedCost) << "memory taken for pixels";
        // Only 128 x 64 wanted: today's size error, whatever the size.
        const Fitted mapSized = Fit(c.file, FitSizes::kMapSizeOnly);
        EXPECT_EQ(mapSized.status.result, PictureResult::kWrongSize);
        EXPECT_EQ(mapSized.status.width, c.width);
    }
    // The limits themselves are within: a 16384 x 1 picture is fitted.
    std::string header = "P5 16384 1 255\n";
    Bytes widest(header.begin(), header.end());
    widest.resize(widest.size() + 16384, 200);
    const Fitted fitted = Fit(widest);
    ASSERT_EQ(fitted.status.result, PictureResult::kOk);
    EXPECT_EQ(fitted.grays[0], 200 * 257);
    EXPECT_EQ(fitted.grays[kMapCells - 1], 200 * 257);
}

// Colour and palette pictures fitted to themselves: a colour whose red and
// green agree but whose blue does not is no gray (its gray is GrayOf's,
// times 257), and a 4-bit palette's lines are read to their ends.
TEST(PictureFitTest, ColourAndPalettePicturesGiveTheirGrays)
{
    std::string yellow = "P6 128 64 255\n";
    for (int pixel = 0; pixel < 128 * 64; ++pixel) {
        yellow += "\xFF\xFF";
        yellow += '\0';
    }
    BmpSpec nibbles;
    nibbles.width = 128;
    nibbles.height = 64;
    nibbles.bitCount = 4;
    nibbles.palette = GrayRamp(16, 17);
    for (int line = 0; line < 64; ++line) {
        for (int x = 0; x < 128; x += 2) {  // pixel x is entry x % 16
            nibbles.pixels.push_back(static_cast<std::uint8_t>((x % 16) << 4 | (x + 1) % 16));
        }
    }
    const Fitted yellowFit = Fit(Bytes(yellow.begin(), yellow.end()));
    ASSERT_EQ(yellowFit.status.result, PictureResult::kOk);
    const Fitted nibbleFit = Fit(MakeBmp(nibbles));
    ASSERT_EQ(nibbleFit.status.result, PictureResult::kOk);
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            const std::size_t cell = static_cast<std::size_t>(column) * 64 + static_cast<std::size_t>(row);
            ASSERT_EQ(yellowFit.grays[cell], 226 * 257) << column << ", " << row;
            ASSERT_EQ(nibbleFit.grays[cell], column % 16 * 17 * 257) << column << ", " << row;
        }
    }
}

// A file is read as a stream, a window at a time: the same cells as from
// the same bytes in memory, for every reader and for rows longer than a
// window, in a fraction of the file's size of memory.
TEST(PictureFitTest, FilesAreReadAsStreamsWithTheSameCells)
{
    const Wide terrain = Terrain(1000, 600, 7);   // 1.2 MB of 16-bit PGM
    const Wide wideRows = Terrain(16384, 3, 8);   // rows of 96 KiB as P6 below
    std::string plain = "P2\n# a comment\n700 300\n# another\n255\n";
    for (int y = 0; y < 300; ++y) {
        for (int x = 0; x < 700; ++x) {
            plain += std::to_string((x * 7 + y * 3) % 256) + ((x + y) % 9 == 0 ? "\n" : " ");
        }
    }
    std::string colour = "P6 16384 3 65535\n";
    for (const std::uint16_t value : wideRows.value) {
        for (int channel = 0; channel < 3; ++channel) {
            colour += static_cast<char>(value >> 8);
            colour += static_cast<char>(value & 0xFF);
        }
    }
    BmpSpec rle;
    rle.width = 300;
    rle.height = 200;
    rle.bitCount = 8;
    rle.compression = 1;  // BI_RLE8: runs of 100 pixels, each row
    rle.palette = GrayRamp(256, 1);
    for (int row = 0; row < 200; ++row) {
        for (int run = 0; run < 3; ++run) {
            rle.pixels.insert(rle.pixels.end(), {100, static_cast<std::uint8_t>((row + run * 80) % 256)});
        }
        rle.pixels.insert(rle.pixels.end(), {0, 0});
    }
    rle.pixels.insert(rle.pixels.end(), {0, 1});
    BmpSpec rows24;
    rows24.width = 2001;  // rows padded to 6004 bytes
    rows24.height = 40;
    for (int y = 0; y < 40; ++y) {
        for (int x = 0; x < 2001; ++x) {
            rows24.pixels.insert(rows24.pixels.end(), {static_cast<std::uint8_t>(x), static_cast<std::uint8_t>(y),
                                                      static_cast<std::uint8_t>(x + y)});
        }
        rows24.pixels.insert(rows24.pixels.end(), {0, 0, 0});
    }
    BmpSpec gap = rows24;  // pixels 200,000 bytes after the header: skipped over
    gap.offBits = 200000;
    struct Case {
        const char* name;
        Bytes file;
    };
    const Case cases[] = {
        {"16-bit PGM", Pgm16(terrain)},
        {"24-bit BMP with a gap before its pixels", MakeBmp(gap)},
        {"interlaced 16-bit PNG", Png16(terrain, true)},
        {"plain PGM with comments", Bytes(plain.begin(), plain.end())},
        {"P6 with rows of 96 KiB", Bytes(colour.begin(), colour.end())},
        {"RLE8 BMP", MakeBmp(rle)},
        {"24-bit BMP", MakeBmp(rows24)},
    };
    TempDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const std::string path = dir.Path("picture");
        WriteFile(path, test.file);
        const Fitted memory = Fit(test.file);
        ASSERT_EQ(memory.status.result, PictureResult::kOk) << memory.status.reason;
        ResetAllocations();
        FittedGrays grays{};
        const PictureStatus streamed = FitPicture(path.c_str(), FitSizes::kAny, grays);
        ASSERT_EQ(streamed.result, PictureResult::kOk) << streamed.reason;
        EXPECT_EQ(streamed.width, memory.status.width);
        EXPECT_EQ(streamed.height, memory.status.height);
        EXPECT_EQ(grays, memory.grays);
        // A window (64 KiB, or the longest row), a line of values and the
        // sums: never the file.
        EXPECT_LE(LargestAllocation(), std::size_t{200} << 10) << "of " << test.file.size() << " bytes";
    }
    // Cut short, the stream says so as the memory read does.
    const Bytes whole = Pgm16(terrain);
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(whole.size() / 2));
    WriteFile(dir.Path("cut.pgm"), cut);
    FittedGrays grays{};
    const PictureStatus status = FitPicture(dir.Path("cut.pgm").c_str(), FitSizes::kAny, grays);
    EXPECT_EQ(status.result, PictureResult::kCorrupt);
    EXPECT_EQ(std::string(status.reason), Fit(cut).status.reason);
}

// The largest picture the limits allow is taken, whatever its file's size:
// a 16384 x 16384 PGM of 256 MiB, black but for its bottom line.
TEST(PictureFitTest, TheLargestPictureIsTakenFromItsFile)
{
    TempDir dir;
    const std::string path = dir.Path("largest.pgm");
    const std::string header = "P5 16384 16384 255\n";
    {
        std::FILE* file = std::fopen(path.c_str(), "wb");
        ASSERT_NE(file, nullptr);
        ASSERT_EQ(std::fwrite(header.data(), 1, header.size(), file), header.size());
        // Sparse up to the bottom line, which is white.
        ASSERT_EQ(std::fseek(file, static_cast<long>(header.size() + std::size_t{16384} * 16383), SEEK_SET), 0);
        const std::vector<char> white(16384, static_cast<char>(255));
        ASSERT_EQ(std::fwrite(white.data(), 1, white.size(), file), white.size());
        ASSERT_EQ(std::fclose(file), 0);
    }
    ResetAllocations();
    FittedGrays grays{};
    const PictureStatus status = FitPicture(path.c_str(), FitSizes::kAny, grays);
    ASSERT_EQ(status.result, PictureResult::kOk) << status.reason;
    EXPECT_EQ(status.width, 16384u);
    EXPECT_EQ(status.height, 16384u);
    EXPECT_LE(LargestAllocation(), std::size_t{200} << 10);
    // Each bottom cell holds 256 lines, the last of them white: 65535 / 256
    // rounds to 256.
    for (int column = 0; column < 128; ++column) {
        for (int row = 0; row < 64; ++row) {
            ASSERT_EQ(grays[static_cast<std::size_t>(column) * 64 + static_cast<std::size_t>(row)], row == 63 ? 256 : 0) << column << ", " << row;
        }
    }
}

TEST(PictureFitTest, BadPicturesAreReportedAsByAPlainRead)
{
    const Wide picture = Terrain(300, 70, 5);
    Bytes cutPng = Png16(picture);
    cutPng.resize(cutPng.size() / 2);
    Bytes cutPgm = Pgm16(picture);
    cutPgm.resize(cutPgm.size() - 1);
    const Bytes notPicture = {'h', 'e', 'l', 'l', 'o'};
    PngSpec palette;
    palette.width = 200;
    palette.height = 3;
    palette.colorType = PNG_COLOR_TYPE_PALETTE;
    palette.palette = {png_color{1, 2, 3}, png_color{4, 5, 6}};
    palette.samples.assign(600, 1);
    palette.samples[599] = 3;
    struct Case {
        const char* name;
        Bytes file;
        const char* reason;
    };
    const Case cases[] = {
        {"PNG cut in half", cutPng, "truncated"},
        {"PGM one byte short", cutPgm, "truncated"},
        {"not a picture", notPicture, "not a BMP, PNG or PNM file"},
        {"empty", Bytes{}, "empty file"},
        {"PNG palette index beyond the palette", MakePng(palette), "palette index out of range"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Fitted fitted = Fit(c.file);
        EXPECT_EQ(fitted.status.result, PictureResult::kCorrupt);
        EXPECT_STREQ(fitted.status.reason, c.reason);
    }
}

// A stream whose read fails is read no further: the fit says so at once,
// rather than asking for every row that is left. The failure comes in the
// second window of a PGM, whose reader would go on asking for rows.
struct FailingStream {
    Bytes file;
    std::size_t at = 0;
    int reads = 0;
    int failAt = 0;

    static std::ptrdiff_t Read(void* context, std::uint8_t* out, std::size_t count)
    {
        auto& stream = *static_cast<FailingStream*>(context);
        if (++stream.reads == stream.failAt) {
            return -1;
        }
        const std::size_t size = std::min(count, stream.file.size() - stream.at);
        std::copy_n(stream.file.begin() + static_cast<std::ptrdiff_t>(stream.at), size, out);
        stream.at += size;
        return static_cast<std::ptrdiff_t>(size);
    }
};

TEST(PictureFitTest, AStreamIsReadNoFurtherOnceAReadFails)
{
    const Wide terrain = Terrain(1000, 600, 7);  // 1.2 MB of 16-bit PGM: about 18 windows
    for (const int failAt : {1, 2, 5}) {
        SCOPED_TRACE(failAt);
        FailingStream stream{Pgm16(terrain), 0, 0, failAt};
        FittedGrays grays;
        const PictureStatus status =
            FitPictureStream(FailingStream::Read, &stream, stream.file.size(), FitSizes::kAny, grays);
        EXPECT_EQ(status.result, PictureResult::kCannotOpen);
        EXPECT_STREQ(status.reason, "read error");
        EXPECT_EQ(stream.reads, failAt) << "no read after the failed one";
    }
}

// The size limit holds at its very byte: a file of exactly the largest
// size is read (this one then ends early, so it is truncated), one byte
// more is refused before anything is read.
TEST(PictureFitTest, TheLargestFileSizeIsReadAndOneByteMoreRefused)
{
    struct Case {
        std::uint64_t size;
        const char* reason;
        bool read;
    };
    const Case cases[] = {
        {kMaxFitFile, "truncated", true},
        {kMaxFitFile + 1, "file too large", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.size);
        const std::string header = "P5 16384 16384 255\n";
        FailingStream stream{Bytes(header.begin(), header.end()), 0, 0, 0};
        FittedGrays grays;
        const PictureStatus status = FitPictureStream(FailingStream::Read, &stream, test.size, FitSizes::kAny, grays);
        EXPECT_EQ(status.result, PictureResult::kCorrupt);
        EXPECT_STREQ(status.reason, test.reason);
        EXPECT_EQ(stream.reads > 0, test.read);
    }
}

#ifndef _WIN32
// A file that tells no size is read whole first; when that read fails (a
// directory opens, and then cannot be read), the failure is what is
// reported, not the decoding of what little was read.
TEST(PictureFitTest, AFailedReadOfASizelessFileIsAReadError)
{
    TempDir dir;
    FittedGrays grays;
    const PictureStatus status = FitPicture(dir.Path("").c_str(), FitSizes::kAny, grays);
    EXPECT_EQ(status.result, PictureResult::kCannotOpen);
    EXPECT_STREQ(status.reason, "read error");
}
#endif

TEST(PictureFitTest, FailedAllocationsAreReportedAsNoMemory)
{
    for (const Bytes& file : {Png16(Terrain(300, 70, 1)), Pgm16(Terrain(300, 70, 1))}) {
        for (int count = 0; count < 40; ++count) {
            FailAllocationAfter(count);
            const Fitted fitted = Fit(file);
            const bool failed = AllocationFailed();
            ResetAllocations();
            if (!failed) {
                EXPECT_EQ(fitted.status.result, PictureResult::kOk);
                break;
            }
            EXPECT_EQ(fitted.status.result, PictureResult::kNoMemory) << "allocation " << count;
        }
    }
}

}  // namespace
