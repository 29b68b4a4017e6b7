#include <zrdconv/bitmap_writer.h>

#include <zrdconv/file_replacement.h>

namespace zrdconv {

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

// The file's rows are padded to whole 4-byte words; the caller's are not.
std::uint64_t RowSize(int width, int bytesPerPixel)
{
    const std::uint64_t bytes = static_cast<std::uint64_t>(width) * static_cast<std::uint64_t>(bytesPerPixel);
    return (bytes + 3) & ~std::uint64_t{3};
}

std::uint32_t ImageSize(int width, int height, int bytesPerPixel)
{
    return static_cast<std::uint32_t>(RowSize(width, bytesPerPixel) * static_cast<std::uint64_t>(height));
}

constexpr int kMaxBytesPerPixel = 4;  // 32 bits, the most a BMP pixel has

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

std::uint32_t BitmapFileSize(int width, int height, int bytesPerPixel)
{
    if (width <= 0 || height <= 0 || bytesPerPixel < 1 || bytesPerPixel > kMaxBytesPerPixel) {
        return 0;
    }
    const std::uint32_t head = kHeadersSize + (bytesPerPixel == 1 ? kPaletteSize : 0);
    // A padded row of a width below 2^31 fits 34 bits, so no product here
    // can wrap around and pass for a small size.
    const std::uint64_t limit = 0xFFFFFFFFull - head;
    const std::uint64_t row = RowSize(width, bytesPerPixel);
    if (row > limit / static_cast<std::uint64_t>(height)) {
        return 0;
    }
    return static_cast<std::uint32_t>(row * static_cast<std::uint64_t>(height)) + head;
}

int EncodeBitmap(const std::uint8_t* pixels, int width, int height, int bytesPerPixel, BitmapSink sink,
                 void* context)
{
    if (BitmapFileSize(width, height, bytesPerPixel) == 0) {
        return -1;
    }

    // Everything ahead of the pixels is laid out in one block first, so the
    // file goes out in few pieces: the headers and palette, then the
    // caller's pixels as they are.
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
    if (sink(context, head, header.bfOffBits) != 0) {
        return -1;
    }
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(bytesPerPixel);
    const std::size_t padding = static_cast<std::size_t>(RowSize(width, bytesPerPixel)) - rowBytes;
    if (padding == 0) {
        // Rows the file keeps as they are (every map's picture): one piece.
        return sink(context, pixels, info.biSizeImage) == 0 ? 0 : -1;
    }
    static const std::uint8_t kZeros[3] = {0, 0, 0};
    for (int row = 0; row < height; ++row) {
        if (sink(context, pixels + static_cast<std::size_t>(row) * rowBytes, rowBytes) != 0 ||
            sink(context, kZeros, padding) != 0) {
            return -1;
        }
    }
    return 0;
}

int WriteBitmap(const std::uint8_t* pixels, int width, int height, int bytesPerPixel, const char* path)
{
    // A geometry the format cannot hold is refused before any file is made.
    if (BitmapFileSize(width, height, bytesPerPixel) == 0) {
        return -1;
    }
    // A bitmap can always be made again from its map, so it is not forced
    // to the disk; it still never half-replaces an existing file.
    FileReplacement file;
    const int opened = file.Open(path, FileReplacement::kRecreatable);
    if (opened != 0) {
        return opened;
    }
    const auto toFile = [](void* context, const std::uint8_t* bytes, std::size_t size) {
        return static_cast<FileReplacement*>(context)->Write(bytes, size);
    };
    if (EncodeBitmap(pixels, width, height, bytesPerPixel, toFile, &file) != 0) {
        file.Abandon();
        return -1;
    }
    return file.Commit();
}

}  // namespace zrdconv
