/*
 * Encodes the terrain view as an 8-bit RGB PNG through libpng, each map cell enlarged to a
 * scale-by-scale block of pixels, and hands the bytes to the caller's sink. EncodeTerrainPng
 * checks the scale, allocates the view and one row buffer, and builds the view. WriteStructs then
 * creates libpng's structures with one Target as both the I/O and the error pointer. EncodeRows
 * does every step that can long-jump, and on failure the flags in Target tell a stopped sink from
 * short memory.
 */
#include <zrdconv/terrain_picture.h>

#include <png.h>

#include <csetjmp>
#include <cstdlib>
#include <memory>
#include <new>

#include <zrdconv/terrain_view.h>

namespace zrdconv {

namespace {

// What libpng's callbacks share with the encoder; a failure leaves by a
// long jump to EncodeRows, and its reason stays here.
struct Target {
    PictureSink sink;
    void* context;
    bool stopped = false;
    bool outOfMemory = false;
};

void WriteToSink(png_structp png, png_bytep bytes, png_size_t size)
{
    auto* target = static_cast<Target*>(png_get_io_ptr(png));
    // A nonzero return from the sink marks the stop first, since png_error leaves through OnError
    // to the setjmp in EncodeRows and the reason would otherwise be lost.
    if (target->sink(target->context, bytes, size) != 0) {
        target->stopped = true;
        png_error(png, "the file could not be written");
    }
}

void Flush(png_structp) {}

[[noreturn]] void OnError(png_structp png, png_const_charp)
{
    // Never returns to libpng: control resumes at the setjmp in EncodeRows, which then returns
    // false.
    png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp Allocate(png_structp png, png_alloc_size_t size)
{
    void* memory = std::malloc(size);
    if (memory == nullptr) {
        // Only this flag tells a failed allocation apart from a stopped sink once the long jump
        // has unwound.
        static_cast<Target*>(png_get_error_ptr(png))->outOfMemory = true;
    }
    return memory;
}

void Release(png_structp, png_voidp memory) { std::free(memory); }

struct WriteStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit WriteStructs(Target& target)
    {
        png = png_create_write_struct_2(PNG_LIBPNG_VER_STRING, &target, OnError, OnWarning, &target, Allocate,
                                        Release);
        // An info structure is made only when png exists, so a null info also covers a failed png.
        info = png != nullptr ? png_create_info_struct(png) : nullptr;
    }
    ~WriteStructs() { png_destroy_write_struct(&png, info != nullptr ? &info : nullptr); }
    WriteStructs(const WriteStructs&) = delete;
    WriteStructs& operator=(const WriteStructs&) = delete;
};

// Everything that libpng may leave by a long jump. Its locals are set
// before setjmp; `view` and `row` belong to the caller.
bool EncodeRows(png_structp png, png_infop info, int scale, const std::uint8_t* view, png_bytep row)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    // With scale 2, each cell becomes a 2×2 block, so the picture is twice the map's columns wide
    // and twice its rows high.
    const auto width = static_cast<png_uint_32>(kMapColumns * scale);
    const auto height = static_cast<png_uint_32>(kMapRows * scale);
    png_set_write_fn(png, png_get_error_ptr(png), WriteToSink, Flush);
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_set_sRGB(png, info, PNG_sRGB_INTENT_PERCEPTUAL);
    // Every setting that shapes the bytes, fixed rather than left to a
    // build's defaults.
    png_set_compression_level(png, 9);
    png_set_compression_mem_level(png, 8);
    png_set_compression_strategy(png, 0);  // zlib's Z_DEFAULT_STRATEGY
    png_set_compression_window_bits(png, 15);
    png_set_compression_buffer_size(png, 8192);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_write_info(png, info);
    for (int mapRow = 0; mapRow < kMapRows; ++mapRow) {
        png_bytep pixel = row;
        for (int column = 0; column < kMapColumns; ++column) {
            // Each view cell takes four bytes, and only the first three go into the pixel.
            const std::uint8_t* cell = view + static_cast<std::size_t>(mapRow * kMapColumns + column) * 4;
            for (int copy = 0; copy < scale; ++copy) {
                *pixel++ = cell[0];
                *pixel++ = cell[1];
                *pixel++ = cell[2];
            }
        }
        // The same row buffer is written scale times, which repeats each map row vertically just
        // as the inner loop repeats each column.
        for (int copy = 0; copy < scale; ++copy) {
            png_write_row(png, row);
        }
    }
    png_write_end(png, info);
    return true;
}

}  // namespace

int EncodeTerrainPng(const TerrainMap& map, bool reduce, int scale, PictureSink sink, void* context)
{
    if (scale < kMinPictureScale || scale > kMaxPictureScale) {
        return kPictureRefused;
    }
    const std::unique_ptr<std::uint8_t[]> view(new (std::nothrow) std::uint8_t[std::size_t{kMapCells} * 4]);
    // Sized for the widest row, three bytes for each of kMaxPictureScale copies of every column,
    // so any accepted scale fits.
    const std::unique_ptr<png_byte[]> row(new (std::nothrow) png_byte[std::size_t{kMapColumns} * 3 * kMaxPictureScale]);
    if (!view || !row) {
        return kPictureNoMemory;
    }
    BuildTerrainView(map, reduce, view.get());
    Target target{sink, context};
    WriteStructs structs(target);
    if (structs.info == nullptr) {
        return kPictureNoMemory;
    }
    if (EncodeRows(structs.png, structs.info, scale, view.get(), row.get())) {
        return 0;
    }
    // Short memory is reported only when the sink did not stop, and any other libpng error counts
    // as stopped.
    return target.outOfMemory && !target.stopped ? kPictureNoMemory : kPictureStopped;
}

}  // namespace zrdconv
