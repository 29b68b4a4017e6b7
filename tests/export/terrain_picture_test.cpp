// The terrain picture, read back with libpng: its size, each cell's square
// of pixels in the terrain view's colour, its chunks, a sink that stops it,
// and its bytes, which the same map makes again everywhere.
#include <zrdconv/terrain_picture.h>

#include <gtest/gtest.h>
#include <png.h>

#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_view.h>

#include <cstdint>
#include <string>
#include <vector>

#include "test_support.h"

using namespace zrdconv;

namespace {

// Records what the encoder hands to its sink: every accepted piece is appended to bytes, and calls
// counts every call, refused ones too, so a test can check the sink was never reached.
struct Collected {
    std::vector<std::uint8_t> bytes;
    std::size_t stopAfter = SIZE_MAX;  // the sink refuses the piece that would pass this many bytes
    int calls = 0;
};

// Sink callback whose context is a Collected. A piece that would push the total past stopAfter is
// refused with -1 and not stored; otherwise it is appended and 0 returned. Example: with stopAfter
// 40 and 30 bytes held, a 20-byte piece gives 50 > 40 and is refused.
int Collect(void* context, const std::uint8_t* bytes, std::size_t size)
{
    auto* collected = static_cast<Collected*>(context);
    ++collected->calls;
    if (collected->bytes.size() + size > collected->stopAfter) {
        return -1;
    }
    collected->bytes.insert(collected->bytes.end(), bytes, bytes + size);
    return 0;
}

// The map of the tests: hills of every height, a sea at level 9.
struct HillsMap {
    TerrainMap map;
    HillsMap()
    {
        MapBuilder builder(11);
        // The modulo keeps every height in 0..31. Example: column 10, row 3 gives 100 / 7 = 14,
        // plus 15, which is 29.
        builder.SetHeights([](int column, int row) { return (column * column / 7 + row * 5) % 32; });
        builder.SetSeaLevel(9);
        EXPECT_EQ(map.Assign(builder.bytes().data(), builder.bytes().size()), MapResult::kOk);
    }
};

}  // namespace

TEST(TerrainPictureTest, EachCellIsASquareOfItsTerrainViewColour)
{
    const HillsMap hills;
    const TerrainMap& map = hills.map;
    for (const bool reduce : {false, true}) {
        // Four bytes per cell, but only the first three are compared with the picture's RGB
        // pixels.
        std::vector<std::uint8_t> view(std::size_t{kMapCells} * 4);
        BuildTerrainView(map, reduce, view.data());
        for (const int scale : {1, 3, 8, 16}) {
            SCOPED_TRACE(::testing::Message() << "scale " << scale << (reduce ? " /r" : ""));
            Collected png;
            ASSERT_EQ(EncodeTerrainPng(map, reduce, scale, Collect, &png), 0);
            png_image image{};
            image.version = PNG_IMAGE_VERSION;
            ASSERT_NE(png_image_begin_read_from_memory(&image, png.bytes.data(), png.bytes.size()), 0);
            EXPECT_EQ(image.width, 128u * static_cast<unsigned>(scale));
            EXPECT_EQ(image.height, 64u * static_cast<unsigned>(scale));
            EXPECT_EQ(image.format, PNG_FORMAT_RGB) << "8-bit RGB, no alpha";
            // A row stride of 0 in the finish call below means rows are packed at width * 3 bytes,
            // which the index on the pixel line relies on.
            std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
            ASSERT_NE(png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr), 0);
            int wrong = 0;
            for (std::size_t y = 0; y < image.height; ++y) {
                for (std::size_t x = 0; x < image.width; ++x) {
                    const std::uint8_t* pixel = &pixels[(y * image.width + x) * 3];
                    // Pixel (x, y) belongs to cell (x / scale, y / scale) in a 128-wide view.
                    // Example at scale 8: pixel (17, 9) is column 2, row 1, at byte (1 * 128 + 2)
                    // * 4 = 520.
                    const std::uint8_t* cell = &view[((y / static_cast<std::size_t>(scale)) * 128 + x / static_cast<std::size_t>(scale)) * 4];
                    wrong += pixel[0] != cell[0] || pixel[1] != cell[1] || pixel[2] != cell[2];
                }
            }
            EXPECT_EQ(wrong, 0) << "pixels not in their cell's colour";
        }
    }
}

// Only what the picture needs: no time or text that would change its
// bytes from one run to the next.
TEST(TerrainPictureTest, ItsChunksAreFixedAndItsBytesTheSameEverywhere)
{
    Collected png;
    ASSERT_EQ(EncodeTerrainPng(HillsMap().map, false, 8, Collect, &png), 0);
    std::vector<std::string> chunks;
    // Skips the 8-byte signature. Each chunk is a 4-byte big-endian length, a 4-byte type, its
    // data and a 4-byte CRC, so the next chunk starts 12 + length bytes on.
    for (std::size_t at = 8; at + 8 <= png.bytes.size();) {
        const std::size_t length = std::size_t{png.bytes[at]} << 24 | std::size_t{png.bytes[at + 1]} << 16 |
                                   std::size_t{png.bytes[at + 2]} << 8 | png.bytes[at + 3];
        const std::string type(png.bytes.begin() + static_cast<std::ptrdiff_t>(at + 4),
                               png.bytes.begin() + static_cast<std::ptrdiff_t>(at + 8));
        // Repeated types in a row are kept once, so any number of IDAT chunks lists as one.
        if (chunks.empty() || chunks.back() != type) {
            chunks.push_back(type);
        }
        at += 12 + length;
    }
    EXPECT_EQ(chunks, (std::vector<std::string>{"IHDR", "sRGB", "IDAT", "IEND"}));
    // FNV-1a over every byte; any change to the encoding changes the hash.
    std::uint64_t hash = 0xcbf29ce484222325ull;
    for (const std::uint8_t byte : png.bytes) {
        hash = (hash ^ byte) * 0x100000001b3ull;
    }
    EXPECT_EQ(hash, 0x2173c905fdbdc19dull) << png.bytes.size() << " bytes";
}

TEST(TerrainPictureTest, AScaleOutOfRangeOrAStoppedSinkFails)
{
    const HillsMap hills;
    const TerrainMap& map = hills.map;
    // All three lie outside the 1..16 range used above, and are refused before any output.
    for (const int scale : {0, 17, -1}) {
        Collected png;
        EXPECT_EQ(EncodeTerrainPng(map, false, scale, Collect, &png), kPictureRefused);
        EXPECT_EQ(png.calls, 0) << "nothing reaches the sink";
    }
    Collected whole;
    ASSERT_EQ(EncodeTerrainPng(map, false, 4, Collect, &whole), 0);
    // Each stop is below the whole size, so some piece must be refused. At 0 the first non-empty
    // piece is refused; at size - 1 the last piece is.
    for (const std::size_t stop : {std::size_t{0}, std::size_t{40}, whole.bytes.size() / 2, whole.bytes.size() - 1}) {
        SCOPED_TRACE(stop);
        Collected png;
        png.stopAfter = stop;
        EXPECT_EQ(EncodeTerrainPng(map, false, 4, Collect, &png), kPictureStopped);
    }
}
