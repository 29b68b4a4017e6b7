// The reference for the terrain picture's cost: raw RGB pixels encoded as
// a PNG by libpng alone, with the settings the picture is written with,
// the file thrown away. `png_encode_reference RAW WIDTH HEIGHT` exits 0
// when it encoded the file.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

// The write callback drops every byte and the flush does nothing, so the timing covers encoding
// without any file output.
void Discard(png_structp, png_bytep, png_size_t) {}
void Flush(png_structp) {}

// libpng reports errors by longjmp back to this setjmp, which then returns nonzero and makes
// Encode return false. The setjmp has to sit in a frame that is still live while libpng works.
bool Encode(png_structp png, png_infop info, const std::vector<png_byte>& pixels, png_uint_32 width,
            png_uint_32 height)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    png_set_write_fn(png, nullptr, Discard, Flush);
    // 8-bit RGB means 3 bytes per pixel, which matches the width * height * 3 buffer filled by
    // main.
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);
    png_set_compression_window_bits(png, 15);
    png_set_compression_buffer_size(png, 8192);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (png_uint_32 row = 0; row < height; ++row) {
        // The std::size_t widening keeps the product from wrapping in 32 bits. For example, at
        // width 128, row 2 starts at byte 2 * 128 * 3 = 768.
        png_write_row(png, &pixels[std::size_t{row} * width * 3]);
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 4) {
        (void)std::fputs("usage: png_encode_reference RAW WIDTH HEIGHT\n", stderr);
        return 2;
    }
    const auto width = static_cast<png_uint_32>(std::strtoul(argv[2], nullptr, 10));
    const auto height = static_cast<png_uint_32>(std::strtoul(argv[3], nullptr, 10));
    // The raw file must supply exactly width * height * 3 bytes in total, rows top first and
    // unpadded; any bytes after that are not read.
    std::vector<png_byte> pixels(std::size_t{width} * height * 3);
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        return 1;
    }
    const bool read = std::fread(pixels.data(), 1, pixels.size(), file) == pixels.size();
    // fclose comes first in the condition, so the file is closed even when the read came up short.
    if (std::fclose(file) != 0 || !read) {
        return 1;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    // An info struct is only made when the write struct exists, so a null `info` covers both
    // allocation failures.
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    const bool encoded = info != nullptr && Encode(png, info, pixels, width, height);
    png_destroy_write_struct(&png, &info);
    return encoded ? 0 : 1;
}
