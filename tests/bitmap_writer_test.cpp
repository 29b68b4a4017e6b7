/*
 * Checks the bitmap writer against the format from outside: a 128 x 64 gray picture byte for byte,
 * each header field at its offset, small pictures of every depth, the header builders on their
 * own, and failures that must create or damage nothing. Each test writes through WriteBitmap into
 * a fresh TempDir and reads the file back as bytes. Multi-byte fields are read as little-endian
 * with Le16 and Le32.
 */
#include <zrdconv/bitmap_writer.h>

#include <gtest/gtest.h>

#include <sys/stat.h>

#include "test_support.h"

using namespace zrdconv;

namespace {

// Fills a buffer with i * 7 + 1 truncated to a byte, so neighbouring pixels differ and any shift
// or swap shows: 0 gives 1, 1 gives 8, 37 gives 260, which is 4. Because 7 is odd, any 256
// consecutive bytes are all different.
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
    // All-zero pixels keep the test about the header and palette alone.
    const Bytes pixels(std::size_t{128} * 64, 0);
    ASSERT_EQ(WriteBitmap(pixels.data(), 128, 64, 1, path.c_str()), 0);
    const Bytes file = ReadFile(path);
    // 54 header bytes, 256 palette entries of 4 bytes, then 128 * 64 = 8192 pixel bytes: 9270.
    ASSERT_EQ(file.size(), 9270u);

    struct Field {
        std::size_t offset;
        int size;
        std::uint32_t value;
    };
    // Each entry is an offset, a width of 2 or 4 bytes, and the value expected there; 1078 is 54 +
    // 1024, where the pixels start after the palette.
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
        // Entry n holds blue, green and red equal to n and a zero fourth byte, which read as one
        // little-endian word is n * 0x010101.
        const std::size_t entry = 54 + 4 * static_cast<std::size_t>(level);
        EXPECT_EQ(Le32(file, entry), static_cast<std::uint32_t>(level * 0x010101)) << "palette entry " << level;
    }
}

// Tiny pictures whose width, height and depth all differ expose swapped
// fields, a palette in the wrong place and reordered pixels.
TEST(BitmapWriterTest, SmallPicturesOfAnyDepth)
{
    struct Case {
        int width, height, bytesPerPixel;
        std::uint32_t fileSize, offBits, bitCount, imageSize;
    };
    // For 3 x 5 gray the file is 1078 bytes of headers and palette plus 15 pixel bytes, 1093; the
    // other depths have no palette, so their pixels start at 54.
    const Case cases[] = {
        {4, 2, 3, 78, 54, 24, 24},
        {3, 5, 1, 1093, 1078, 8, 15},
        {1, 3, 4, 66, 54, 32, 12},
        {2, 1, 2, 58, 54, 16, 4},
    };
    TempDir dir;
    for (const Case& test : cases) {
        SCOPED_TRACE(::testing::Message() << test.width << " x " << test.height << " x " << test.bytesPerPixel);
        const std::string path = dir.Path("small.bmp");
        // The buffer is exactly imageSize bytes, so the tail comparison below also checks that
        // nothing extra follows the pixels.
        const Bytes pixels = Numbered(test.imageSize);
        ASSERT_EQ(WriteBitmap(pixels.data(), test.width, test.height, test.bytesPerPixel, path.c_str()), 0);
        const Bytes file = ReadFile(path);
        ASSERT_EQ(file.size(), test.fileSize);
        EXPECT_EQ(Le32(file, 2), test.fileSize);
        EXPECT_EQ(Le32(file, 10), test.offBits);
        EXPECT_EQ(Le32(file, 18), static_cast<std::uint32_t>(test.width));
        EXPECT_EQ(Le32(file, 22), static_cast<std::uint32_t>(test.height));
        EXPECT_EQ(Le16(file, 28), test.bitCount);
        EXPECT_EQ(Le32(file, 34), test.imageSize);
        // Everything after bfOffBits must equal the caller's buffer in the same order.
        EXPECT_EQ(Bytes(file.begin() + test.offBits, file.end()), pixels);
    }
}

TEST(BitmapWriterTest, BuildersLeaveOutThePalette)
{
    BitmapFileHeader header;
    // The builders count only the two headers: for a gray picture the test expects offset 54 and
    // size 8192 + 54, not the 1078 that WriteBitmap's file uses.
    BuildFileHeader(header, 128, 64, 1);
    EXPECT_EQ(header.bfSize, 8192u + 54u);
    EXPECT_EQ(header.bfOffBits, 54u);

    BitmapInfoHeader info;
    BuildInfoHeader(info, 4, 2, 3);
    EXPECT_EQ(info.biBitCount, 24);
    EXPECT_EQ(info.biSizeImage, 24u);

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
    // A 20000-byte file at the path must be truncated, not overwritten in place: afterwards only
    // 1078 + 8 bytes remain.
    WriteFile(path, Bytes(20000, 0xAA));
    const Bytes pixels = Numbered(8);
    ASSERT_EQ(WriteBitmap(pixels.data(), 4, 2, 1, path.c_str()), 0);
    EXPECT_EQ(ReadFile(path).size(), 1078u + 8u);
}

TEST(BitmapWriterTest, OutputThatCannotBeOpenedIsAFailureAndCreatesNothing)
{
    TempDir dir;
    // The parent folder does not exist, so opening fails and -1 is returned.
    const std::string path = dir.Path("no-such-dir/out.bmp");
    const Bytes pixels = Numbered(8);
    EXPECT_EQ(WriteBitmap(pixels.data(), 4, 2, 1, path.c_str()), -1);
    EXPECT_FALSE(Exists(path));
}

TEST(BitmapWriterTest, FailedWriteToADeviceIsReportedAndTheDeviceKept)
{
    const Bytes pixels = Numbered(std::size_t{128} * 64);
    // Writes to /dev/full fail for lack of space; the stat afterwards shows the device node is
    // still a character device, not removed or replaced by a file.
    EXPECT_EQ(WriteBitmap(pixels.data(), 128, 64, 1, "/dev/full"), -1);
    struct stat status;
    ASSERT_EQ(stat("/dev/full", &status), 0);
    EXPECT_TRUE(S_ISCHR(status.st_mode));
}

TEST(BitmapWriterTest, GeometryTheSizeFieldsCannotHoldIsRefused)
{
    TempDir dir;
    const std::string path = dir.Path("out.bmp");
    const std::uint8_t pixel = 0;
    // A negative width, zero bytes per pixel and 65536 x 65536 = 2^32 bytes each return -1, and
    // none of them leaves a file at the path.
    EXPECT_EQ(WriteBitmap(&pixel, -1, 2, 1, path.c_str()), -1);
    EXPECT_EQ(WriteBitmap(&pixel, 1, 1, 0, path.c_str()), -1);
    EXPECT_EQ(WriteBitmap(&pixel, 65536, 65536, 1, path.c_str()), -1);
    EXPECT_FALSE(Exists(path));
}

}  // namespace
