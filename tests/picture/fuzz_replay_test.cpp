// The picture readers' fuzz target (fuzz/picture_fuzzer.cpp) run inside the
// suite, with any compiler: pictures of the size ZRDPATCH wants, in every
// format, and a few of other sizes for the fitting reader, each changed many times by a fixed pseudo-random sequence (bytes
// set and flipped, header fields overwritten with extreme values, files
// cut short). The target aborts on a broken invariant, and the sanitizers
// of the checked build watch every read; CI's separate step fuzzes with
// coverage feedback for longer.
#include <gtest/gtest.h>

#include <zrdconv/bitmap_writer.h>

#include <cstdint>
#include <string>
#include <vector>

#include "picture_writers.h"
#include "test_support.h"

// Declared with C linkage so it binds to the fuzz entry point; the test expects it to return 0 for
// every input, changed or not.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size);

namespace {

// The usual picture size of the seeds: the shared raster and most seeds use 128 by 64 pixels.
constexpr int kWidth = 128;
constexpr int kHeight = 64;
// Twelve seeds come from Seeds(), so one run of the test makes 12 × 1500 = 18000 mutated reads.
constexpr int kMutationsPerSeed = 1500;

// A small deterministic generator, so every run of the suite replays the same mutations. A seed of
// zero would stay zero forever, since shifts and xors of 0 give 0.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    std::uint64_t Next()  // xorshift64*
    {
        state_ ^= state_ >> 12;
        state_ ^= state_ << 25;
        state_ ^= state_ >> 27;
        return state_ * 0x2545F4914F6CDD1Dull;
    }
    // Returns an index in [0, bound); a bound of 0 gives 0 instead of dividing by zero.
    std::size_t Below(std::size_t bound) { return bound == 0 ? 0 : static_cast<std::size_t>(Next() % bound); }

private:
    std::uint64_t state_;
};

// Builds the unchanged starting files, one list for every format and layout the readers should
// meet.
std::vector<Bytes> Seeds()
{
    Bytes raster(std::size_t{kWidth} * kHeight);
    for (std::size_t i = 0; i < raster.size(); ++i) {
        // Each byte is i * 7 modulo 249, so it stays below 249; for example, i = 36 gives 252 %
        // 249 = 3.
        raster[i] = static_cast<std::uint8_t>(i * 7 % 249);
    }
    std::vector<Bytes> seeds;
    Bytes encoded;
    // Sink for EncodeBitmap: appends each chunk to the Bytes passed as context and returns 0,
    // which counts as success.
    const auto append = [](void* context, const std::uint8_t* bytes, std::size_t size) {
        auto* out = static_cast<Bytes*>(context);
        out->insert(out->end(), bytes, bytes + size);
        return 0;
    };
    EXPECT_EQ(zrdconv::EncodeBitmap(raster.data(), kWidth, kHeight, 1, append, &encoded), 0);
    seeds.push_back(encoded);

    BmpSpec rle;
    rle.width = kWidth;
    rle.height = kHeight;
    rle.bitCount = 8;
    rle.compression = 1;
    rle.palette = GrayRamp(256, 1);
    // Each RLE8 row is a run of 100 pixels of index `row`, five literal pixels padded to an even
    // length, a run of 23, then end of line: 100 + 5 + 23 = 128.
    for (int row = 0; row < kHeight; ++row) {
        rle.pixels.insert(rle.pixels.end(), {100, static_cast<std::uint8_t>(row), 0, 5, 1, 2, 3, 4, 5, 0,
                                             23, 9, 0, 0});
    }
    // End of bitmap.
    rle.pixels.insert(rle.pixels.end(), {0, 1});
    seeds.push_back(MakeBmp(rle));
    // The same command bytes are reread as 4-bit RLE with a 16-entry palette, so they parse
    // differently and exercise the other decoder.
    rle.bitCount = 4;
    rle.compression = 2;
    rle.palette = GrayRamp(16, 17);
    seeds.push_back(MakeBmp(rle));

    // A top-down picture (negative height) of 16-bit pixels with 5-6-5 colour masks and a 56-byte
    // header.
    BmpSpec bitFields;
    bitFields.width = kWidth;
    bitFields.height = -kHeight;
    bitFields.bitCount = 16;
    bitFields.compression = 3;
    bitFields.headerSize = 56;
    bitFields.masks = {0xF800, 0x07E0, 0x001F, 0};
    bitFields.pixels.resize(std::size_t{kWidth} * kHeight * 2);
    for (std::size_t i = 0; i < bitFields.pixels.size(); ++i) {
        bitFields.pixels[i] = static_cast<std::uint8_t>(i * 13);
    }
    seeds.push_back(MakeBmp(bitFields));

    // Three PNG seeds: 8-bit gray, an interlaced 8-bit palette of 16 entries, and 16-bit RGBA.
    for (const int colorType : {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_PALETTE, PNG_COLOR_TYPE_RGB_ALPHA}) {
        PngSpec png;
        png.width = kWidth;
        png.height = kHeight;
        png.colorType = colorType;
        png.bitDepth = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 16 : 8;
        png.interlaced = colorType == PNG_COLOR_TYPE_PALETTE;
        const std::size_t channels = colorType == PNG_COLOR_TYPE_RGB_ALPHA ? 4 : 1;
        for (std::size_t i = 0; i < raster.size() * channels; ++i) {
            // Palette samples are indexes 0 to 15; the others are i * 31 wrapped to the sample
            // range, e.g. i = 10 gives 310, or 54 at 8 bits.
            png.samples.push_back(colorType == PNG_COLOR_TYPE_PALETTE ? static_cast<unsigned>(i % 16)
                                                                      : static_cast<unsigned>(i * 31 % 65536 % (png.bitDepth == 16 ? 65536 : 256)));
        }
        if (colorType == PNG_COLOR_TYPE_PALETTE) {
            for (int entry = 0; entry < 16; ++entry) {
                png.palette.push_back({static_cast<png_byte>(entry * 16), static_cast<png_byte>(entry), 7});
            }
        }
        seeds.push_back(MakePng(png));
    }

    // Pictures of other sizes, for the fitting reader: an uneven 16-bit
    // interlaced PNG, an enlarged 16-bit PGM and a wide BMP.
    {
        PngSpec uneven;
        uneven.width = 300;
        uneven.height = 70;
        uneven.bitDepth = 16;
        uneven.interlaced = true;
        for (std::size_t i = 0; i < std::size_t{300} * 70; ++i) {
            uneven.samples.push_back(static_cast<unsigned>(i * 2749 % 65536));
        }
        seeds.push_back(MakePng(uneven));
        // A maxval of 65535 makes each sample two bytes, so two bytes are appended per pixel.
        std::string small = "P5 50 20 65535\n";
        for (std::size_t i = 0; i < std::size_t{50} * 20; ++i) {
            small += static_cast<char>(i * 7 % 256);
            small += static_cast<char>(i * 11 % 256);
        }
        seeds.emplace_back(small.begin(), small.end());
        BmpSpec wide;
        wide.width = 1000;
        wide.height = 3;
        wide.bitCount = 8;
        wide.palette = GrayRamp(256, 1);
        wide.pixels.resize(3000);
        for (std::size_t i = 0; i < wide.pixels.size(); ++i) {
            wide.pixels[i] = static_cast<std::uint8_t>(i * 5);
        }
        seeds.push_back(MakeBmp(wide));
    }

    std::string pgm = "P5 128 64 255\n";
    pgm.append(raster.begin(), raster.end());
    seeds.emplace_back(pgm.begin(), pgm.end());
    // A plain PPM with a comment line and maxval 1000; i * 17 % 1001 never exceeds 1000, and a
    // line break follows every twelfth value.
    std::string plain = "P3\n# plain\n128 64\n1000\n";
    for (std::size_t i = 0; i < raster.size() * 3; ++i) {
        plain += std::to_string(i * 17 % 1001) + (i % 12 == 11 ? "\n" : " ");
    }
    seeds.emplace_back(plain.begin(), plain.end());
    return seeds;
}

// Applies one to four changes of five kinds; it stops early once a cut has emptied the file.
void Mutate(Bytes& file, Random& random)
{
    static const std::uint32_t kExtremes[] = {0, 1, 0x7F, 0x80, 0xFF, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF,
                                              0x7FFFFFF0};
    const std::size_t changes = 1 + random.Below(4);
    for (std::size_t change = 0; change < changes && !file.empty(); ++change) {
        switch (random.Below(5)) {
        case 0: file[random.Below(file.size())] = static_cast<std::uint8_t>(random.Next()); break;
        case 1: file[random.Below(file.size())] ^= static_cast<std::uint8_t>(1u << random.Below(8)); break;
        case 2: {  // an extreme value into a header field
            const std::uint32_t value = kExtremes[random.Below(sizeof kExtremes / sizeof kExtremes[0])];
            // Values go into the first 80 bytes, where headers lie, low byte first; near the end
            // of a short file fewer than four bytes are written.
            const std::size_t at = random.Below(std::min<std::size_t>(file.size(), 80));
            for (std::size_t i = 0; i < 4 && at + i < file.size(); ++i) {
                file[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
            }
            break;
        }
        // Below(size) is always less than the size, so a cut always shortens the file, possibly to
        // nothing.
        case 3: file.resize(random.Below(file.size())); break;
        default: {  // a byte of the header's first part
            file[random.Below(std::min<std::size_t>(file.size(), 40))] = static_cast<std::uint8_t>(random.Next());
            break;
        }
        }
    }
}

// Each seed is fed unchanged first, then in mutated copies; one generator serves all seeds, so the
// mutations depend on the seeds' order.
TEST(PictureFuzzReplayTest, MutatedPicturesKeepTheReadersInvariants)
{
    Random random(20261212);
    std::size_t runs = 0;
    for (const Bytes& seed : Seeds()) {
        ASSERT_FALSE(seed.empty());
        EXPECT_EQ(LLVMFuzzerTestOneInput(seed.data(), seed.size()), 0);
        for (int mutation = 0; mutation < kMutationsPerSeed; ++mutation) {
            Bytes file = seed;
            Mutate(file, random);
            EXPECT_EQ(LLVMFuzzerTestOneInput(file.data(), file.size()), 0);
            ++runs;
        }
    }
    // Counts mutated runs only, not the unchanged seeds.
    EXPECT_GT(runs, 0u);
}

}  // namespace
