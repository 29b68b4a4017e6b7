#include "picture/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "picture/picture_rules.h"

namespace zrdconv::detail {

namespace {

// libpng reads from memory through this, and reports through it: its own
// messages never reach the user (nothing goes to standard error), only
// the reason kept here.
struct Source {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position;
    const char* failure;
    bool outOfMemory;  // an allocation of libpng's failed: not the file's fault
};

// libpng allocates through these, like the rest of the library, so that a
// failed allocation is told from a corrupt file (and tests can make one
// fail).
png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    png_voidp memory = new (std::nothrow) unsigned char[size];
    if (memory == nullptr) {
        static_cast<Source*>(png_get_mem_ptr(png))->outOfMemory = true;
    }
    return memory;
}

void Release(png_structp /*png*/, png_voidp memory) { delete[] static_cast<unsigned char*>(memory); }

void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->size - source->position) {
        source->failure = "truncated";
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data + source->position, length);
    source->position += length;
}

void OnError(png_structp png, png_const_charp /*message*/)
{
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    if (source->failure == nullptr) {
        source->failure = "corrupt PNG data";
    }
    png_longjmp(png, 1);
}

void OnWarning(png_structp /*png*/, png_const_charp /*message*/) {}

struct Layout {
    png_uint_32 width;
    png_uint_32 height;
    int bitDepth;
    int colorType;
};

// Everything that libpng may leave by a long jump. Its locals are set
// before setjmp or used only on the path without a jump; what a failure
// must leave behind is in `source`, which belongs to the caller.
bool ReadImage(png_structp png, png_infop info, Source& source, png_bytepp rows, const GrayTarget& target,
               Layout& layout, PictureStatus& sizeCheck)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    // The header's dimensions are checked here, against the one size
    // wanted, before anything is allocated for pixels; libpng's own limit
    // would turn a large picture into an error without its size.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    int interlace = 0;
    png_get_IHDR(png, info, &layout.width, &layout.height, &layout.bitDepth, &layout.colorType, &interlace,
                 nullptr, nullptr);
    sizeCheck = CheckSize(layout.width, layout.height, target);
    if (sizeCheck.result != PictureResult::kOk) {
        return true;
    }
    // Samples of 1, 2 and 4 bits one to a byte, unscaled; 16-bit samples
    // stay 16 bits and are scaled below, by the shared rule.
    if (layout.bitDepth < 8) {
        png_set_packing(png);
    }
    (void)png_set_interlace_handling(png);
    png_read_update_info(png, info);
    png_read_image(png, rows);
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

PictureStatus DecodePng(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    // Room for the largest pixels of the wanted size: 4 samples of 2 bytes.
    const std::size_t width = static_cast<std::size_t>(target.width);
    const std::size_t height = static_cast<std::size_t>(target.height);
    const std::size_t rowBytes = width * 8;
    const std::unique_ptr<png_byte[]> pixels(new (std::nothrow) png_byte[rowBytes * height]);
    const std::unique_ptr<png_bytep[]> rows(new (std::nothrow) png_bytep[height]);
    if (!pixels || !rows) {
        return NoMemory();
    }
    for (std::size_t row = 0; row < height; ++row) {
        rows[row] = pixels.get() + row * rowBytes;
    }

    Source source{data, size, 0, nullptr, false};
    png_structp png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning, &source,
                                               Allocate, Release);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return NoMemory();
    }
    Layout layout{};
    PictureStatus sizeCheck;
    const bool read = ReadImage(png, info, source, rows.get(), target, layout, sizeCheck);
    png_colorp palette = nullptr;
    int paletteEntries = 0;
    if (read && layout.colorType == PNG_COLOR_TYPE_PALETTE &&
        png_get_PLTE(png, info, &palette, &paletteEntries) == 0) {
        paletteEntries = 0;
    }
    // The palette lives in `info`: the grays are taken before it goes.
    std::uint8_t paletteGray[256] = {};
    for (int entry = 0; entry < paletteEntries && entry < 256; ++entry) {
        paletteGray[entry] = static_cast<std::uint8_t>(
            GrayOf(palette[entry].red, palette[entry].green, palette[entry].blue));
    }
    png_destroy_read_struct(&png, &info, nullptr);
    if (!read) {
        if (source.outOfMemory) {
            return NoMemory();
        }
        return Corrupt(source.failure != nullptr ? source.failure : "corrupt PNG data");
    }
    if (sizeCheck.result != PictureResult::kOk) {
        return sizeCheck;
    }

    const bool wide = layout.bitDepth == 16;
    const std::uint32_t maximum = (1u << layout.bitDepth) - 1;
    int channels = 1;
    switch (layout.colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: channels = 2; break;
    case PNG_COLOR_TYPE_RGB: channels = 3; break;
    case PNG_COLOR_TYPE_RGB_ALPHA: channels = 4; break;
    default: break;
    }
    const std::size_t sampleBytes = wide ? 2 : 1;
    for (std::size_t row = 0; row < height; ++row) {
        const png_byte* in = rows[row];
        std::uint8_t* out = target.Line(static_cast<std::ptrdiff_t>(row));
        if (layout.bitDepth == 8 && channels <= 2 && layout.colorType != PNG_COLOR_TYPE_PALETTE) {
            // 8-bit gray, the common case: the samples are the grays.
            for (std::size_t x = 0; x < width; ++x, out += target.pixelStep) {
                *out = in[x * static_cast<std::size_t>(channels)];
            }
            continue;
        }
        for (std::size_t x = 0; x < width; ++x, out += target.pixelStep) {
            const png_byte* pixel = in + x * static_cast<std::size_t>(channels) * sampleBytes;
            const auto sample = [&](int channel) {
                const png_byte* at = pixel + static_cast<std::size_t>(channel) * sampleBytes;
                return ScaleSample(wide ? static_cast<std::uint32_t>(at[0] << 8 | at[1]) : at[0], maximum);
            };
            if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
                if (pixel[0] >= paletteEntries) {
                    return Corrupt("palette index out of range");
                }
                *out = paletteGray[pixel[0]];
            } else if (channels <= 2) {
                *out = static_cast<std::uint8_t>(sample(0));
            } else {
                *out = static_cast<std::uint8_t>(GrayOf(sample(0), sample(1), sample(2)));
            }
        }
    }
    return PictureStatus{};
}

}  // namespace zrdconv::detail
