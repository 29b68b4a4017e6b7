// The reference for the fit's cost: a PNG file read whole and decoded row
// by row with libpng alone, nothing done with the rows. `png_reference
// FILE` exits 0 when the file decodes.
#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The buffer and read cursor that libpng gets back through png_get_io_ptr; `position` never passes
// the buffer's size.
struct Source {
    const std::vector<unsigned char>* data;
    std::size_t position;
};

// libpng asks for an exact `length`. When fewer bytes remain, png_error longjmps to Decode's
// setjmp, so a truncated file fails instead of reading past the buffer. The subtraction cannot
// wrap because `position` is at most the size.
void ReadFromMemory(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (length > source->data->size() - source->position) {
        png_error(png, "truncated");
    }
    std::memcpy(out, source->data->data() + source->position, length);
    source->position += length;
}

bool Decode(png_structp png, png_infop info, Source& source, std::vector<png_byte>& row)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    // Raises the width and height limits to 0x7FFFFFFF, so the library's default limit does not
    // refuse large pictures.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_read_fn(png, &source, ReadFromMemory);
    png_read_info(png, info);
    png_read_update_info(png, info);
    // The row buffer is sized from the row bytes that png_read_update_info just settled.
    row.resize(png_get_rowbytes(png, info));
    // This gives one pass for a plain picture and seven for an Adam7-interlaced one. Each pass
    // reads every row into the same buffer, and the rows are then thrown away.
    const int passes = png_set_interlace_handling(png);
    for (int pass = 0; pass < passes; ++pass) {
        for (png_uint_32 line = 0; line < png_get_image_height(png, info); ++line) {
            png_read_row(png, row.data(), nullptr);
        }
    }
    // Reads up to the end of the stream, so damage or truncation after the pixel data still makes
    // the decode fail.
    png_read_end(png, nullptr);
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2) {
        (void)std::fputs("Usage: png_reference file.png\n", stderr);
        return 2;
    }
    std::FILE* file = std::fopen(argv[1], "rb");
    if (file == nullptr) {
        return 1;
    }
    // Read whole into a buffer of its size, as the library reads it.
    std::vector<unsigned char> data;
    // `size` stays -1 if either seek or ftell fails, which leaves `read` false.
    long size = -1;
    if (std::fseek(file, 0, SEEK_END) == 0) {
        size = std::ftell(file);
    }
    bool read = size >= 0 && std::fseek(file, 0, SEEK_SET) == 0;
    if (read) {
        data.resize(static_cast<std::size_t>(size));
        read = std::fread(data.data(), 1, data.size(), file) == data.size();
    }
    if (std::fclose(file) != 0 || !read) {
        return 1;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        return 1;
    }
    // Decoding starts at byte 0 of the buffered file.
    Source source{&data, 0};
    std::vector<png_byte> row;
    const bool decoded = Decode(png, info, source, row);
    // Both structures are freed before the exit status is chosen.
    png_destroy_read_struct(&png, &info, nullptr);
    return decoded ? 0 : 1;
}
