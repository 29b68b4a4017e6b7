#include "picture/bmp_reader.h"

#include <cstring>

#include <zrdconv/bitmap_writer.h>

#include "picture/byte_cursor.h"
#include "picture/gray_rows.h"
#include "picture/picture_rules.h"

namespace zrdconv::detail {

namespace {

constexpr std::uint32_t kCoreHeaderSize = 12;
// OS/2's second header: the 40-byte layout, then fields of its own. Its
// compression 3 and 4 are Huffman and RLE24, not bit fields.
constexpr std::uint32_t kOs2HeaderSize = 64;

enum Compression : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitFields = 3 };

// A colour channel of a 16- or 32-bit pixel: its bits, moved down and
// scaled from their own maximum. A channel without bits reads as 0.
struct Channel {
    std::uint32_t mask = 0;
    unsigned shift = 0;
    std::uint32_t maximum = 0;

    // False for a mask whose bits are not contiguous.
    bool Set(std::uint32_t bits)
    {
        mask = bits;
        shift = 0;
        maximum = 0;
        if (bits == 0) {
            return true;
        }
        while ((bits & 1) == 0) {
            bits >>= 1;
            ++shift;
        }
        maximum = bits;
        return (bits & (bits + 1)) == 0;  // 0...01...1
    }

    unsigned Of(std::uint32_t pixel) const
    {
        return maximum == 0 ? 0 : ScaleSample((pixel & mask) >> shift, maximum);
    }
};

struct Header {
    std::uint32_t offBits = 0;
    std::uint32_t size = 0;  // of the info header
    std::int64_t width = 0;
    std::int64_t height = 0;  // rows; negative for top-down
    unsigned bitCount = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t colorsUsed = 0;
    std::uint32_t masks[3] = {0, 0, 0};  // red, green, blue
    bool hasMasks = false;
};

// Reads the file and info headers: the dimensions and everything needed to
// find and decode the pixels.
bool ReadHeader(ByteCursor& in, Header& header, const char*& reason)
{
    (void)in.Seek(10);
    header.offBits = in.Le32();
    header.size = in.Le32();
    if (!in.ok()) {
        reason = "truncated";
        return false;
    }
    if (header.size == kCoreHeaderSize) {
        header.width = in.Le16();
        header.height = in.Le16();
        (void)in.Le16();  // planes
        header.bitCount = in.Le16();
    } else if (header.size == kInfoHeaderSize || header.size == 52 || header.size == 56 ||
               header.size == kOs2HeaderSize || header.size == 108 || header.size == 124) {
        header.width = static_cast<std::int32_t>(in.Le32());
        header.height = static_cast<std::int32_t>(in.Le32());
        (void)in.Le16();  // planes
        header.bitCount = in.Le16();
        header.compression = in.Le32();
        (void)in.Skip(12);  // image size, resolution
        header.colorsUsed = in.Le32();
        (void)in.Le32();  // colours important
        if (header.size >= 52 && header.size != kOs2HeaderSize) {
            for (std::uint32_t& mask : header.masks) {
                mask = in.Le32();
            }
            header.hasMasks = true;
        }
    } else {
        reason = "unsupported BMP header";
        return false;
    }
    if (!in.ok()) {
        reason = "truncated";
        return false;
    }
    return true;
}

// The palette index of pixel x in a row of 1-, 4- or 8-bit pixels, which
// fill each byte from its most significant bit.
unsigned IndexAt(const std::uint8_t* row, std::size_t x, unsigned bits)
{
    const std::size_t bit = x * bits;
    return (row[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Every BMP sample has at most 8 bits: its grays go out as they are.
template <class Rows>
class Decoder {
public:
    static_assert(sizeof(typename Rows::Sample) == 1, "BMP grays are 8-bit");

    // `in` has read the header: everything after it is read forward.
    Decoder(ByteCursor& in, const Header& header, Rows& rows) : in_(in), header_(header), rows_(rows) {}

    PictureStatus Run();

private:
    PictureStatus ReadPalette(std::size_t offset, std::size_t entrySize);
    PictureStatus DecodeRows();
    PictureStatus DecodeRle();
    // The picture's line (from the top) of a row of the file.
    std::ptrdiff_t LineOf(std::int64_t fileRow) const
    {
        // Rows are within the picture's height, an int.
        return static_cast<std::ptrdiff_t>(header_.height < 0 ? fileRow : rows_.Height() - 1 - fileRow);
    }

    ByteCursor& in_;
    const Header& header_;
    Rows& rows_;
    std::uint8_t paletteGray_[256] = {};
    unsigned paletteEntries_ = 0;
    Channel channels_[3];
};

template <class Rows>
PictureStatus Decoder<Rows>::Run()
{
    const unsigned bits = header_.bitCount;
    const std::uint32_t compression = header_.compression;
    const bool core = header_.size == kCoreHeaderSize;
    if (header_.size == kOs2HeaderSize && compression > kRle4) {
        return Corrupt("unsupported BMP compression");
    }
    if (compression == kRle8 || compression == kRle4) {
        if (bits != (compression == kRle8 ? 8u : 4u)) {
            return Corrupt("run-length encoding with a bit count it cannot have");
        }
        if (header_.height < 0) {
            return Corrupt("run-length encoding with top-down rows");
        }
    } else if (compression == kBitFields) {
        if (bits != 16 && bits != 32) {
            return Corrupt("bit fields with a bit count they cannot have");
        }
    } else if (compression != kRgb) {
        return Corrupt("unsupported BMP compression");
    }
    const bool known = bits == 1 || bits == 4 || bits == 8 || bits == 24 || (!core && (bits == 16 || bits == 32));
    if (!known) {
        return Corrupt("unsupported bit depth");
    }

    // The palette, or the channels' masks, after the info header.
    std::size_t next = kFileHeaderSize + header_.size;
    if (bits <= 8) {
        const PictureStatus palette = ReadPalette(next, core ? 3 : 4);
        if (palette.result != PictureResult::kOk) {
            return palette;
        }
    } else if (bits != 24) {
        std::uint32_t masks[3] = {0x7C00, 0x03E0, 0x001F};
        if (bits == 32) {
            masks[0] = 0xFF0000;
            masks[1] = 0x00FF00;
            masks[2] = 0x0000FF;
        }
        if (compression == kBitFields) {
            if (header_.hasMasks) {
                std::memcpy(masks, header_.masks, sizeof masks);
            } else {
                (void)in_.Seek(next);
                for (std::uint32_t& mask : masks) {
                    mask = in_.Le32();
                }
                if (!in_.ok()) {
                    return Corrupt("truncated");
                }
                next += sizeof masks;
            }
        }
        for (int channel = 0; channel < 3; ++channel) {
            if (!channels_[channel].Set(masks[channel])) {
                return Corrupt("unsupported bit fields");
            }
        }
    }
    if (header_.offBits < next) {
        return Corrupt("pixel data inside the header");
    }
    if (header_.offBits > in_.size()) {
        return Corrupt("truncated");
    }
    return compression == kRle8 || compression == kRle4 ? DecodeRle() : DecodeRows();
}

template <class Rows>
PictureStatus Decoder<Rows>::ReadPalette(std::size_t offset, std::size_t entrySize)
{
    const unsigned most = 1u << header_.bitCount;
    if (header_.colorsUsed > most) {
        return Corrupt("more palette entries than the bit count allows");
    }
    paletteEntries_ = header_.colorsUsed != 0 ? header_.colorsUsed : most;
    const std::size_t end = offset + paletteEntries_ * entrySize;
    if (end > header_.offBits) {
        return Corrupt("palette overlaps the pixels");
    }
    if (end > in_.size()) {
        return Corrupt("truncated");
    }
    (void)in_.Seek(offset);
    for (unsigned entry = 0; entry < paletteEntries_; ++entry) {
        const std::uint8_t* color = in_.Take(entrySize);
        if (color == nullptr) {
            return Corrupt("truncated");
        }
        paletteGray_[entry] = static_cast<std::uint8_t>(GrayOf(color[2], color[1], color[0]));
    }
    return PictureStatus{};
}

template <class Rows>
PictureStatus Decoder<Rows>::DecodeRows()
{
    const unsigned bits = header_.bitCount;
    const std::size_t width = static_cast<std::size_t>(rows_.Width());
    const std::size_t stride = (width * bits + 31) / 32 * 4;
    const std::size_t rows = static_cast<std::size_t>(rows_.Height());
    if (in_.size() - header_.offBits < stride * rows) {
        return Corrupt("truncated");
    }
    // Palette pictures through a table of every index's gray, in which an
    // index beyond the palette is negative: one look-up a pixel.
    std::int16_t grayOfIndex[256];
    for (unsigned index = 0; index < 256; ++index) {
        grayOfIndex[index] = static_cast<std::int16_t>(index < paletteEntries_ ? paletteGray_[index] : -1);
    }
    const std::ptrdiff_t step = rows_.Step();
    (void)in_.Seek(header_.offBits);
    for (std::size_t row = 0; row < rows; ++row) {
        const std::uint8_t* in = in_.Take(stride);
        if (in == nullptr) {
            return Corrupt("truncated");
        }
        const std::ptrdiff_t line = LineOf(static_cast<std::int64_t>(row));
        std::uint8_t* out = rows_.Line(line);
        if (bits == 8 && paletteEntries_ == 256) {
            // A speed-up of the loop below for the common case: a byte a
            // pixel, and every byte within the palette, so there is nothing
            // to check; four at a time.
            std::size_t x = 0;
            for (; x + 4 <= width; x += 4, out += 4 * step) {
                out[0] = paletteGray_[in[x]];
                out[step] = paletteGray_[in[x + 1]];
                out[2 * step] = paletteGray_[in[x + 2]];
                out[3 * step] = paletteGray_[in[x + 3]];
            }
            for (; x < width; ++x, out += step) {
                *out = paletteGray_[in[x]];
            }
            rows_.Done(line);
            continue;
        }
        if (bits <= 8) {
            int outside = 0;
            for (std::size_t x = 0; x < width; ++x, out += step) {
                const std::int16_t value = grayOfIndex[IndexAt(in, x, bits)];
                outside |= value;
                *out = static_cast<std::uint8_t>(value);
            }
            if (outside < 0) {
                return Corrupt("palette index out of range");
            }
            rows_.Done(line);
            continue;
        }
        for (std::size_t x = 0; x < width; ++x) {
            if (bits == 24) {
                const std::uint8_t* pixel = in + 3 * x;
                out[static_cast<std::ptrdiff_t>(x) * step] = static_cast<std::uint8_t>(GrayOf(pixel[2], pixel[1], pixel[0]));
            } else {
                const std::uint8_t* p = in + x * bits / 8;
                const std::uint32_t pixel =
                    bits == 16 ? static_cast<std::uint32_t>(p[0] | p[1] << 8)
                               : static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
                                     static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
                out[static_cast<std::ptrdiff_t>(x) * step] = static_cast<std::uint8_t>(
                    GrayOf(channels_[0].Of(pixel), channels_[1].Of(pixel), channels_[2].Of(pixel)));
            }
        }
        rows_.Done(line);
    }
    return PictureStatus{};
}

// Run-length data, from the bottom row up, as pairs of bytes:
//   n > 0, v       n pixels of index v (RLE4: the two nibbles of v in turn)
//   0, 0           end of the row
//   0, 1           end of the picture
//   0, 2, dx, dy   move right by dx and up by dy
//   0, n >= 3      n indices follow as they are, padded to an even count
//                  of bytes
// Pixels the data never reaches take palette entry 0.
template <class Rows>
PictureStatus Decoder<Rows>::DecodeRle()
{
    const bool rle8 = header_.compression == kRle8;
    const std::int64_t width = rows_.Width();
    const std::int64_t height = rows_.Height();
    const std::ptrdiff_t step = rows_.Step();
    // Rows are decoded from the bottom up and never revisited: each is
    // filled with entry 0 when the data first reaches it, and done when
    // the data leaves it (or ends).
    std::int64_t y = 0;            // the lowest row not done yet
    std::uint8_t* line = nullptr;  // its place, once it has been filled
    const auto fill = [&](std::int64_t row) {
        std::uint8_t* place = rows_.Line(LineOf(row));
        for (std::int64_t x = 0; x < width; ++x) {
            place[x * step] = paletteGray_[0];
        }
        return place;
    };
    const auto finishBelow = [&](std::int64_t row) {
        for (; y < row; ++y) {
            if (line == nullptr) {
                (void)fill(y);
            }
            rows_.Done(LineOf(y));
            line = nullptr;
        }
    };
    ByteCursor& in = in_;
    (void)in.Seek(header_.offBits);
    std::int64_t x = 0;
    std::int64_t row = 0;  // where the data is
    for (;;) {
        const unsigned count = in.U8();
        const unsigned value = in.U8();
        if (!in.ok()) {
            return Corrupt("truncated");
        }
        if (count == 0 && value == 1) {
            break;
        }
        if (count == 0 && value == 0) {
            if (row >= height) {
                return Corrupt("run-length data beyond the last row");
            }
            x = 0;
            ++row;
            continue;
        }
        if (count == 0 && value == 2) {
            x += in.U8();
            row += in.U8();
            if (!in.ok()) {
                return Corrupt("truncated");
            }
            if (x > width || row > height || (row == height && x > 0)) {
                return Corrupt("run-length data beyond the picture");
            }
            continue;
        }
        // A run, or indices as they are.
        const bool absolute = count == 0;
        const unsigned pixels = absolute ? value : count;
        if (row >= height) {
            return Corrupt("run-length data beyond the last row");
        }
        if (x + pixels > width) {
            return Corrupt("run crosses the end of a row");
        }
        const std::uint8_t* indices = nullptr;
        if (absolute) {
            const std::size_t bytes = rle8 ? pixels : (pixels + 1) / 2;
            indices = in.Take(bytes + bytes % 2);
            if (indices == nullptr) {
                return Corrupt("truncated");
            }
        }
        finishBelow(row);
        if (line == nullptr) {
            line = fill(row);
        }
        for (unsigned i = 0; i < pixels; ++i) {
            unsigned index;
            if (rle8) {
                index = absolute ? indices[i] : value;
            } else {
                const unsigned byte = absolute ? indices[i / 2] : value;
                index = i % 2 == 0 ? byte >> 4 : byte & 0x0F;
            }
            if (index >= paletteEntries_) {
                return Corrupt("palette index out of range");
            }
            line[x++ * step] = paletteGray_[index];
        }
    }
    // Pixels the data never reached take palette entry 0.
    finishBelow(height);
    return PictureStatus{};
}

}  // namespace

namespace {

template <class Rows>
PictureStatus Decode(ByteCursor& in, Rows& rows)
{
    Header header;
    const char* reason = "";
    if (!ReadHeader(in, header, reason)) {
        return Corrupt(reason);
    }
    if (header.width <= 0) {
        return Corrupt(header.width == 0 ? "zero width" : "negative width");
    }
    if (header.height == 0) {
        return Corrupt("zero height");
    }
    const std::int64_t height = header.height < 0 ? -header.height : header.height;
    const PictureStatus begun =
        rows.Begin(static_cast<std::uint32_t>(header.width), static_cast<std::uint32_t>(height));
    if (begun.result != PictureResult::kOk) {
        return begun;
    }
    return Decoder<Rows>(in, header, rows).Run();
}

}  // namespace

PictureStatus DecodeBmp(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    ByteCursor in(data, size);
    TargetRows rows(target);
    return Decode(in, rows);
}

PictureStatus FitBmp(ByteCursor& in, FitSizes sizes, CellSums& sums)
{
    FitRows<NarrowGrays> rows(sums, sizes);
    return Decode(in, rows);
}

}  // namespace zrdconv::detail
