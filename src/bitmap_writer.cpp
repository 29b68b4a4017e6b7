#include "bitmap_writer.h"

#include <cstdio>
#include <sys/stat.h>

#ifdef _WIN32
// Windows has no symbolic links in the sense that matters here.
#define ZRDCONV_LSTAT _stat
#define ZRDCONV_STAT_T struct _stat
#else
#define ZRDCONV_LSTAT lstat
#define ZRDCONV_STAT_T struct stat
#endif

static_assert(kFileHeaderSize == 14, "BITMAPFILEHEADER is 14 bytes");
static_assert(kInfoHeaderSize == 40, "BITMAPINFOHEADER is 40 bytes");
static_assert(kPaletteSize == 1024, "256 RGBQUAD entries of 4 bytes");

namespace {

constexpr std::size_t kHeadersSize = kFileHeaderSize + kInfoHeaderSize;

// Writes little-endian fields one after another into a fixed buffer.
class LittleEndianWriter {
public:
    explicit LittleEndianWriter(std::uint8_t* bytes) : bytes_(bytes) {}

    void Put8(std::uint8_t value) { bytes_[position_++] = value; }
    void Put16(std::uint16_t value)
    {
        Put8(static_cast<std::uint8_t>(value));
        Put8(static_cast<std::uint8_t>(value >> 8));
    }
    void Put32(std::uint32_t value)
    {
        Put16(static_cast<std::uint16_t>(value));
        Put16(static_cast<std::uint16_t>(value >> 16));
    }
    void PutSigned32(std::int32_t value) { Put32(static_cast<std::uint32_t>(value)); }

private:
    std::uint8_t* bytes_;
    std::size_t position_ = 0;
};

std::uint32_t ImageSize(int width, int height, int bytesPerPixel)
{
    return static_cast<std::uint32_t>(width) * static_cast<std::uint32_t>(height) *
           static_cast<std::uint32_t>(bytesPerPixel);
}

// Geometry whose pixel count fits the 32-bit size fields, with room for the
// headers and palette.
bool GeometryFits(int width, int height, int bytesPerPixel)
{
    if (width < 0 || height < 0 || bytesPerPixel < 1) {
        return false;
    }
    const unsigned long long limit = 0xFFFFFFFFull - kHeadersSize - kPaletteSize;
    return static_cast<unsigned long long>(width) * static_cast<unsigned long long>(height) *
               static_cast<unsigned long long>(bytesPerPixel) <=
           limit;
}

// Whether `path` itself names a regular file, so that removing it removes
// a partial bitmap and nothing else: not a device, not a FIFO, and not a
// symbolic link that a user made to point at the output.
bool NamesRegularFile(const char* path)
{
    ZRDCONV_STAT_T status;
    return ZRDCONV_LSTAT(path, &status) == 0 && (status.st_mode & S_IFMT) == S_IFREG;
}

}  // namespace

void BuildFileHeader(BitmapFileHeader& header, int width, int height, int bytesPerPixel)
{
    header.bfType[0] = 'B';
    header.bfType[1] = 'M';
    header.bfSize = ImageSize(width, height, bytesPerPixel) + kHeadersSize;
    header.bfReserved1 = 0;
    header.bfReserved2 = 0;
    header.bfOffBits = kHeadersSize;
}

void BuildInfoHeader(BitmapInfoHeader& info, int width, int height, int bytesPerPixel)
{
    info.biSize = kInfoHeaderSize;
    info.biWidth = width;
    info.biHeight = height;
    info.biPlanes = 1;
    info.biBitCount = static_cast<std::uint16_t>(8 * bytesPerPixel);
    info.biCompression = 0;
    info.biSizeImage = ImageSize(width, height, bytesPerPixel);
    info.biXPelsPerMeter = kPixelsPerMeter;
    info.biYPelsPerMeter = kPixelsPerMeter;
    info.biClrUsed = 0;
    info.biClrImportant = 0;
}

void BuildGrayPalette(RgbQuad (&palette)[kPaletteEntries])
{
    for (std::size_t level = 0; level < kPaletteEntries; ++level) {
        const auto gray = static_cast<std::uint8_t>(level);
        palette[level] = RgbQuad{gray, gray, gray, 0};
    }
}

void EncodeFileHeader(const BitmapFileHeader& header, std::uint8_t* bytes)
{
    LittleEndianWriter out(bytes);
    out.Put8(header.bfType[0]);
    out.Put8(header.bfType[1]);
    out.Put32(header.bfSize);
    out.Put16(header.bfReserved1);
    out.Put16(header.bfReserved2);
    out.Put32(header.bfOffBits);
}

void EncodeInfoHeader(const BitmapInfoHeader& info, std::uint8_t* bytes)
{
    LittleEndianWriter out(bytes);
    out.Put32(info.biSize);
    out.PutSigned32(info.biWidth);
    out.PutSigned32(info.biHeight);
    out.Put16(info.biPlanes);
    out.Put16(info.biBitCount);
    out.Put32(info.biCompression);
    out.Put32(info.biSizeImage);
    out.PutSigned32(info.biXPelsPerMeter);
    out.PutSigned32(info.biYPelsPerMeter);
    out.Put32(info.biClrUsed);
    out.Put32(info.biClrImportant);
}

int WriteBitmap(const std::uint8_t* pixels, int width, int height, int bytesPerPixel,
                const char* path)
{
    if (!GeometryFits(width, height, bytesPerPixel)) {
        return -1;
    }

    // Everything ahead of the pixels is laid out in one block first, so the
    // file is written front to back in two block writes: the headers and
    // palette, then the caller's pixels as they are.
    BitmapFileHeader header;
    BitmapInfoHeader info;
    BuildFileHeader(header, width, height, bytesPerPixel);
    BuildInfoHeader(info, width, height, bytesPerPixel);
    const bool hasPalette = bytesPerPixel == 1;
    if (hasPalette) {
        header.bfSize += kPaletteSize;
        header.bfOffBits += kPaletteSize;
    }

    std::uint8_t head[kHeadersSize + kPaletteSize];
    EncodeFileHeader(header, head);
    EncodeInfoHeader(info, head + kFileHeaderSize);
    if (hasPalette) {
        RgbQuad palette[kPaletteEntries];
        BuildGrayPalette(palette);
        LittleEndianWriter out(head + kHeadersSize);
        for (const RgbQuad& entry : palette) {
            out.Put8(entry.rgbBlue);
            out.Put8(entry.rgbGreen);
            out.Put8(entry.rgbRed);
            out.Put8(entry.rgbReserved);
        }
    }
    const std::size_t headSize = header.bfOffBits;
    const std::size_t pixelBytes = ImageSize(width, height, bytesPerPixel);

    std::FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        return -1;
    }
    // Unbuffered, the two blocks go to the file as two writes, with no copy.
    // If the stream keeps its buffer anyway, nothing but speed is lost.
    (void)std::setvbuf(file, nullptr, _IONBF, 0);
    const bool written = std::fwrite(head, 1, headSize, file) == headSize &&
                         std::fwrite(pixels, 1, pixelBytes, file) == pixelBytes;
    // The close is checked too: some file systems report a failed write
    // only then.
    const bool closed = std::fclose(file) == 0;
    if (written && closed) {
        return 0;
    }
    // A truncated bitmap looks like a picture but is not one: remove it, so
    // that a failed run leaves nothing that could be taken for its result.
    // A device such as /dev/full, a FIFO or a symbolic link is left alone.
    // If even the removal fails there is nothing more to do: the result
    // already reports the failure.
    if (NamesRegularFile(path)) {
        (void)std::remove(path);
    }
    return -1;
}
