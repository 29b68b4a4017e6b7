/*
 * Builds BMP and PNG fixture bytes in memory from plain specs. MakeBmp lays out headers, optional
 * masks, palette and pixels with little-endian fields. MakePng drives libpng through an in-memory
 * write callback. FixChunkCrc repairs a PNG chunk's CRC after a test edits the chunk's bytes.
 */
#include "picture_writers.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <csetjmp>

// Low byte first, so 0x1234 is written 34 12.
void Put16(Bytes& out, unsigned value)
{
    out.push_back(static_cast<std::uint8_t>(value));
    out.push_back(static_cast<std::uint8_t>(value >> 8));
}

// Low half first, which gives full little-endian order: 0x12345678 is written 78 56 34 12.
void Put32(Bytes& out, std::uint32_t value)
{
    Put16(out, value & 0xFFFF);
    Put16(out, value >> 16);
}

Bytes MakeBmp(const BmpSpec& spec)
{
    // A 12-byte header is the core form, with 16-bit width and height and 3-byte palette entries.
    // Any other size gets the 40-byte field set and 4-byte entries.
    const bool core = spec.headerSize == 12;
    // Masks take separate bytes after the header only for a 40-byte header. For a larger header
    // they are written inside it.
    const std::size_t masksAfterHeader = spec.headerSize == 40 && !spec.masks.empty() ? 4 * spec.masks.size() : 0;
    const std::size_t paletteSize = spec.palette.size() * (core ? 3 : 4);
    // A negative offBits asks for the computed data offset. A 40-byte header with a 256-entry
    // palette gives 14 + 40 + 1024 = 1078.
    const std::uint32_t offBits = spec.offBits >= 0 ? static_cast<std::uint32_t>(spec.offBits)
                                                    : static_cast<std::uint32_t>(14 + spec.headerSize + masksAfterHeader + paletteSize);
    Bytes file = {'B', 'M'};
    Put32(file, static_cast<std::uint32_t>(offBits + spec.pixels.size()));
    Put32(file, 0);
    Put32(file, offBits);
    Put32(file, spec.headerSize);
    if (core) {
        Put16(file, static_cast<unsigned>(spec.width));
        Put16(file, static_cast<unsigned>(spec.height));
        Put16(file, 1);
        Put16(file, spec.bitCount);
    } else {
        Put32(file, static_cast<std::uint32_t>(spec.width));
        Put32(file, static_cast<std::uint32_t>(spec.height));
        Put16(file, 1);
        Put16(file, spec.bitCount);
        Put32(file, spec.compression);
        Put32(file, static_cast<std::uint32_t>(spec.pixels.size()));
        Put32(file, 2835);
        Put32(file, 2835);
        Put32(file, spec.colorsUsed);
        Put32(file, 0);
        for (const std::uint32_t mask : spec.masks) {
            Put32(file, mask);
        }
        // Zero-pads a header larger than the fields written. For a 40-byte header the size already
        // matches.
        file.resize(14 + spec.headerSize + masksAfterHeader, 0);
    }
    for (const std::uint32_t color : spec.palette) {
        // Palette colors are 0x00RRGGBB, stored as blue, green, red.
        file.insert(file.end(), {static_cast<std::uint8_t>(color), static_cast<std::uint8_t>(color >> 8),
                                 static_cast<std::uint8_t>(color >> 16)});
        if (!core) {
            file.push_back(0);
        }
    }
    // Zero-fills up to offBits when an explicit offset lies past the palette.
    file.resize(std::max<std::size_t>(file.size(), offBits), 0);
    file.insert(file.end(), spec.pixels.begin(), spec.pixels.end());
    return file;
}

std::vector<std::uint32_t> GrayRamp(int entries, int step)
{
    std::vector<std::uint32_t> palette;
    for (int i = 0; i < entries; ++i) {
        const auto gray = static_cast<std::uint32_t>(i * step);
        // Puts the same gray in all three channels: i = 3 with step 8 gives 24, that is 0x181818.
        palette.push_back(gray << 16 | gray << 8 | gray);
    }
    return palette;
}

Bytes MakePng(const PngSpec& spec)
{
    Bytes out;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by longjmp to here. The fixture is then empty and the test is marked
    // failed.
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        ADD_FAILURE() << "libpng could not write the fixture";
        return {};
    }
    // The callback appends each block libpng produces to `out`, which it reaches through the io
    // pointer.
    png_set_write_fn(
        png, &out,
        [](png_structp writer, png_bytep data, png_size_t length) {
            auto* bytes = static_cast<Bytes*>(png_get_io_ptr(writer));
            bytes->insert(bytes->end(), data, data + length);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(spec.width), static_cast<png_uint_32>(spec.height), spec.bitDepth,
                 spec.colorType, spec.interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (!spec.palette.empty()) {
        png_set_PLTE(png, info, spec.palette.data(), static_cast<int>(spec.palette.size()));
    }
    if (spec.transparentEntries > 0) {
        // Each of the first `transparentEntries` palette entries gets alpha 0.
        std::vector<png_byte> alpha(static_cast<std::size_t>(spec.transparentEntries), 0);
        png_set_tRNS(png, info, alpha.data(), spec.transparentEntries, nullptr);
    }
    png_text chunk{};
    if (!spec.text.empty()) {
        chunk.compression = PNG_TEXT_COMPRESSION_NONE;
        chunk.key = const_cast<char*>("Comment");  // NOLINT: libpng's field is not const
        chunk.text = const_cast<char*>(spec.text.c_str());  // NOLINT
        chunk.text_length = spec.text.size();
        png_set_text(png, info, &chunk, 1);
    }
    png_set_check_for_invalid_index(png, -1);  // let a test write a bad index
    png_write_info(png, info);
    // With packing, samples below 8 bits are supplied one per byte and libpng packs them.
    if (spec.bitDepth < 8) {
        png_set_packing(png);
    }
    const int channels = png_get_channels(png, info);
    // A row holds width times the channel count libpng reports for the color type. `samples` is
    // read row after row, and at() throws if it holds too few.
    const std::size_t perRow = static_cast<std::size_t>(spec.width) * static_cast<std::size_t>(channels);
    std::vector<Bytes> rows(static_cast<std::size_t>(spec.height));
    std::vector<png_bytep> pointers;
    for (int row = 0; row < spec.height; ++row) {
        Bytes& bytes = rows[static_cast<std::size_t>(row)];
        for (std::size_t i = 0; i < perRow; ++i) {
            const unsigned sample = spec.samples.at(static_cast<std::size_t>(row) * perRow + i);
            // 16-bit samples are written high byte first, as PNG stores them.
            if (spec.bitDepth == 16) {
                bytes.push_back(static_cast<std::uint8_t>(sample >> 8));
            }
            bytes.push_back(static_cast<std::uint8_t>(sample));
        }
        // Each pointer refers into `rows`, which stays alive until png_write_image has run.
        pointers.push_back(bytes.data());
    }
    png_write_image(png, pointers.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// `offset` is the start of the chunk's length field. The CRC covers the 4-byte type and the data,
// and is written big-endian just after the data. For IHDR at offset 8, with length 13, 17 bytes
// are summed and the CRC goes at 29 to 32.
void FixChunkCrc(Bytes& file, std::size_t offset)
{
    const std::uint32_t length = static_cast<std::uint32_t>(file[offset] << 24 | file[offset + 1] << 16 |
                                                            file[offset + 2] << 8 | file[offset + 3]);
    const uLong crc = crc32(0, file.data() + offset + 4, length + 4);
    const std::size_t at = offset + 8 + length;
    for (int i = 0; i < 4; ++i) {
        file[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
    }
}

