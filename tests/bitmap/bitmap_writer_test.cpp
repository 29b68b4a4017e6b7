#include <zrdconv/bitmap_writer.h>

#include <zrdconv/picture.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <array>
#include <string>
#include <vector>

#include "cli_support.h"
#include "test_support.h"

using namespace zrdconv;

namespace {

Bytes Numbered(std::size_t count)
{
    Bytes pixels(count);
    for (std::size_t i = 0; i < count; ++i) {
        pixels[i] = static_cast<std::uint8_t>(i * 7 + 1);
    }
    return pixels;
}

TEST(BitmapWriterTest, GrayPictureMatchesTheFormatByteForByte)
{
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const Bytes pixels = Numbered(std::size_t{128} * 64);
    ASSERT_EQ(WriteBitmap(pixels.data(), 128, 64, 1, path.c_str()), 0);

    // The expected file is laid out independently; raster row k is the
    // picture's line 63 - k.
    EXPECT_EQ(ReadFile(path), ExpectedBitmapOf([&pixels](int column, int row) {
                  return pixels[static_cast<std::size_t>((63 - row) * 128 + column)];
              }));
}

TEST(BitmapWriterTest, HeaderFieldsStandAtTheirOffsets)
{
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const Bytes pixels(std::size_t{128} * 64, 0);
    ASSERT_EQ(WriteBitmap(pixels.data(), 128, 64, 1, path.c_str()), 0);
    const Bytes file = ReadFile(path);
    ASSERT_EQ(file.size(), 9270u);

    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    const Field fields[] = {
        {0, 2, 0x4D42},  {2, 4, 9270}, {6, 2, 0},    {8, 2, 0},     {10, 4, 1078}, {14, 4, 40},
        {18, 4, 128},    {22, 4, 64},  {26, 2, 1},   {28, 2, 8},    {30, 4, 0},    {34, 4, 8192},
        {38, 4, 3780},   {42, 4, 3780}, {46, 4, 0},  {50, 4, 0},
    };
    for (const Field& field : fields) {
        EXPECT_EQ(field.size == 2 ? Le16(file, field.offset) : Le32(file, field.offset), field.value)
            << "at offset " << field.offset;
    }
    for (int level = 0; level < 256; ++level) {
        const std::size_t entry = 54 + 4 * static_cast<std::size_t>(level);
        EXPECT_EQ(Le32(file, entry), static_cast<std::uint32_t>(level * 0x010101)) << "palette entry " << level;
    }
}

// The colour an independent decoder must see for one pixel of the caller's
// buffer: a gray index, 5-5-5 bits, blue-green-red, or blue-green-red and
// an unused byte.
std::array<int, 3> ExpectedRgb(const std::uint8_t* pixel, int bytesPerPixel)
{
    switch (bytesPerPixel) {
    case 1: return {pixel[0], pixel[0], pixel[0]};
    case 2: {
        const int value = pixel[0] | pixel[1] << 8;
        const auto wide = [](int five) { return five * 255 / 31; };
        return {wide(value >> 10 & 31), wide(value >> 5 & 31), wide(value & 31)};
    }
    default: return {pixel[2], pixel[1], pixel[0]};
    }
}

// Tiny pictures whose width, height and depth all differ expose swapped
// fields, a palette in the wrong place, reordered pixels and rows that are
// not padded as the format needs. What the files hold is told by Pillow
// (Debian's python3-pil), which shares no code with the writer.
TEST(BitmapWriterTest, SmallPicturesOfAnyDepthAreReadBackByAnIndependentDecoder)
{
    const char* python = "/usr/bin/python3";
    REQUIRE_TOOL((std::vector<std::string>{python, "-c", "import PIL"}), "python3-pil");
    struct Case {
        int width, height, bytesPerPixel;
        std::uint32_t fileSize;  // with the rows padded to 4 bytes
    };
    const Case cases[] = {
        {4, 2, 3, 78},    {3, 2, 1, 1086}, {5, 1, 3, 70}, {3, 5, 1, 1098},
        {1, 3, 4, 66},    {2, 1, 2, 58},   {3, 3, 2, 78}, {1, 1, 1, 1082},
        {128, 128, 4, 65590},  // sizes that need the upper 16 bits
    };
    TempDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << " x " << test.bytesPerPixel);
        const std::string path = dir.Path("small.bmp");
        const std::size_t rowBytes = static_cast<std::size_t>(test.width) * static_cast<std::size_t>(test.bytesPerPixel);
        const Bytes pixels = Numbered(rowBytes * static_cast<std::size_t>(test.height));
        ASSERT_EQ(WriteBitmap(pixels.data(), test.width, test.height, test.bytesPerPixel, path.c_str()), 0);
        const Bytes file = ReadFile(path);
        EXPECT_EQ(file.size(), test.fileSize);
        EXPECT_EQ(Le32(file, 2), test.fileSize);
        EXPECT_EQ(Le32(file, 34), test.fileSize - Le32(file, 10)) << "biSizeImage counts the padding";

        const ProcessResult decoded = RunProcess(
            {python, "-c",
             "import sys; from PIL import Image\n"
             "image = Image.open(sys.argv[1])\n"
             "sys.stdout.write('%d %d\\n' % image.size)\n"
             "sys.stdout.flush()\n"
             "sys.stdout.buffer.write(image.convert('RGB').tobytes())",
             path});
        ASSERT_EQ(decoded.status, 0) << decoded.err;
        // Pillow gives the top line first; the caller's first row is the
        // bottom line.
        std::string expected = std::to_string(test.width) + " " + std::to_string(test.height) + "\n";
        for (int line = 0; line < test.height; ++line) {
            const std::size_t row = static_cast<std::size_t>(test.height - 1 - line);
            for (int column = 0; column < test.width; ++column) {
                const std::uint8_t* pixel =
                    pixels.data() + row * rowBytes + static_cast<std::size_t>(column * test.bytesPerPixel);
                for (const int channel : ExpectedRgb(pixel, test.bytesPerPixel)) {
                    expected.push_back(static_cast<char>(channel));
                }
            }
        }
        EXPECT_EQ(decoded.out, expected);
    }
}

// Our own reader takes every gray picture the writer makes, whatever its
// width: each gray comes back where it was put.
TEST(BitmapWriterTest, GrayPicturesOfEveryWidthReadBack)
{
    TempDir dir;
    const std::string path = dir.Path("gray.bmp");
    for (int width = 1; width <= 9; ++width) {
        SCOPED_TRACE(::testing::Message() << "width " << width);
        const int height = 3;
        const Bytes pixels = Numbered(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
        ASSERT_EQ(WriteBitmap(pixels.data(), width, height, 1, path.c_str()), 0);
        Bytes gray(pixels.size(), 0);
        const PictureStatus read = ReadPicture(path.c_str(), GrayTarget{width, height, gray.data()});
        ASSERT_EQ(read.result, PictureResult::kOk) << read.reason;
        for (int line = 0; line < height; ++line) {
            for (int column = 0; column < width; ++column) {
                EXPECT_EQ(gray[static_cast<std::size_t>(line * width + column)],
                          pixels[static_cast<std::size_t>((height - 1 - line) * width + column)]);
            }
        }
    }
}

TEST(BitmapWriterTest, BuildersLeaveOutThePalette)
{
    BitmapFileHeader header;
    BuildFileHeader(header, 128, 64, 1);
    EXPECT_EQ(header.bfSize, 8192u + 54u);
    EXPECT_EQ(header.bfOffBits, 54u);

    BitmapInfoHeader info;
    BuildInfoHeader(info, 4, 2, 3);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biSizeImage, 24u);
    // Rows of 5 x 3 bytes are padded to 16 in the file.
    BuildInfoHeader(info, 5, 2, 3);
    EXPECT_EQ(info.biSizeImage, 32u);
    BuildFileHeader(header, 5, 2, 3);
    EXPECT_EQ(header.bfSize, 32u + 54u);

    RgbQuad palette[256];
    BuildGrayPalette(palette);
    EXPECT_EQ(palette[128].rgbBlue, 128);
    EXPECT_EQ(palette[128].rgbGreen, 128);
    EXPECT_EQ(palette[128].rgbRed, 128);
    EXPECT_EQ(palette[128].rgbReserved, 0);
}

TEST(BitmapWriterTest, ExistingFileIsReplaced)
{
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    WriteFile(path, Bytes(20000, 0xAA));
    const Bytes pixels = Numbered(8);
    ASSERT_EQ(WriteBitmap(pixels.data(), 4, 2, 1, path.c_str()), 0);
    EXPECT_EQ(ReadFile(path).size(), 1078u + 8u);
}

TEST(BitmapWriterTest, OutputThatCannotBeOpenedIsAFailureAndCreatesNothing)
{
    TempDir dir;
    const std::string path = dir.Path("no-such-dir/out.bmp");
    const Bytes pixels = Numbered(8);
    EXPECT_EQ(WriteBitmap(pixels.data(), 4, 2, 1, path.c_str()), -1);
    EXPECT_FALSE(Exists(path));
}

TEST(BitmapWriterTest, FailedWriteToADeviceIsReportedAndTheDeviceKept)
{
    const Bytes pixels = Numbered(std::size_t{128} * 64);
    EXPECT_EQ(WriteBitmap(pixels.data(), 128, 64, 1, "/dev/full"), -1);
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

// Geometry that the 32-bit size fields cannot describe is refused before
// anything is written, including products that would wrap around 2^64.
TEST(BitmapWriterTest, GeometryTheSizeFieldsCannotHoldIsRefused)
{
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const std::uint8_t pixel = 0;
    struct Case {
        int width, height, bytesPerPixel;
    };
    const Case refused[] = {
        {-1, 2, 1},
        {1, -2, 1},
        {0, 0, 1},  // an empty picture: no reader takes one
        {0, 5, 1},
        {5, 0, 3},
        {1, 1, 0},
        {1, 1, 5},  // a BMP pixel has at most 32 bits
        {2, 2, 5},
        {65536, 65536, 1},
        {1 << 30, 1 << 30, 16},            // 2^64 bytes: wraps to 0 in 64 bits
        {0x7FFFFFFF, 0x7FFFFFFF, 0x1FFF},  // the largest of each
        {1, 1, 0x2000},                    // 65536 bits per pixel
        {0x7FFFFFFF, 1, 2},
    };
    for (const Case& test : refused) {
        SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << " x " << test.bytesPerPixel);
        EXPECT_EQ(BitmapFileSize(test.width, test.height, test.bytesPerPixel), 0u);
        EXPECT_EQ(WriteBitmap(&pixel, test.width, test.height, test.bytesPerPixel, path.c_str()), -1);
        EXPECT_FALSE(Exists(path));
    }
}

// The largest pictures the format can hold are accepted, one pixel more
// is not. The encoder's sink sees the headers first and stops there, so no
// 4 GiB buffer is needed: the pixels are never read.
TEST(BitmapWriterTest, LargestPictureIsAcceptedAndOneMorePixelIsNot)
{
    struct Case {
        int width, height, bytesPerPixel;
        std::uint32_t fileSize;  // 0: refused
    };
    const Case cases[] = {
        // Gray: at most 2^32 - 1 - 1078 pixels; that number is prime, so
        // the largest accepted picture of two rows has one pixel less.
        {2147483108, 2, 1, 0xFFFFFFFEu},
        {2147483109, 2, 1, 0},
        // 32 bits: at most (2^32 - 1 - 54) / 4 pixels.
        {536870905, 2, 4, 0xFFFFFFFEu},
        {357913937, 3, 4, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << " x " << test.bytesPerPixel);
        EXPECT_EQ(BitmapFileSize(test.width, test.height, test.bytesPerPixel), test.fileSize);
        Bytes head;
        const auto keepHeadAndStop = [](void* context, const std::uint8_t* bytes, std::size_t size) {
            static_cast<Bytes*>(context)->assign(bytes, bytes + size);
            return 1;
        };
        const std::uint8_t never = 0;
        EXPECT_EQ(EncodeBitmap(&never, test.width, test.height, test.bytesPerPixel, keepHeadAndStop, &head), -1);
        if (test.fileSize == 0) {
            EXPECT_TRUE(head.empty()) << "a refused geometry reaches no sink";
            TempDir dir;
            EXPECT_EQ(WriteBitmap(&never, test.width, test.height, test.bytesPerPixel, dir.Path("b.bmp").c_str()), -1);
            EXPECT_FALSE(Exists(dir.Path("b.bmp")));
        } else {
            ASSERT_GE(head.size(), 54u);
            EXPECT_EQ(Le32(head, 2), test.fileSize);
            EXPECT_EQ(Le32(head, 18), static_cast<std::uint32_t>(test.width));
            EXPECT_EQ(Le32(head, 34), test.fileSize - head.size());
        }
    }
}

// The encoder writes into memory what WriteBitmap writes into a file: the
// headers, then each 3-byte row and its 1 byte of padding; a sink that
// fails stops it.
TEST(BitmapWriterTest, EncoderHandsTheFileToItsSink)
{
    const Bytes pixels = Numbered(std::size_t{3} * 5);
    struct Collected {
        Bytes bytes;
        int calls = 0;
        int failAtCall = -1;
    };
    const auto collect = [](void* context, const std::uint8_t* bytes, std::size_t size) {
        auto& collected = *static_cast<Collected*>(context);
        if (collected.calls++ == collected.failAtCall) {
            return -1;
        }
        collected.bytes.insert(collected.bytes.end(), bytes, bytes + size);
        return 0;
    };
    Collected memory;
    ASSERT_EQ(EncodeBitmap(pixels.data(), 3, 5, 1, collect, &memory), 0);
    EXPECT_EQ(memory.calls, 1 + 2 * 5);

    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    ASSERT_EQ(WriteBitmap(pixels.data(), 3, 5, 1, path.c_str()), 0);
    EXPECT_EQ(memory.bytes, ReadFile(path));

    for (const int failAt : {0, 1, 2, 10}) {
        Collected failing;
        failing.failAtCall = failAt;
        EXPECT_EQ(EncodeBitmap(pixels.data(), 3, 5, 1, collect, &failing), -1);
        EXPECT_EQ(failing.calls, failAt + 1) << "nothing more after the failure";
    }
}

}  // namespace
