#include "picture/png_reader.h"

#include <png.h>

#include <csetjmp>
#include <cstring>
#include <memory>
#include <new>

#include "picture/gray_rows.h"
#include "picture/picture_rules.h"

namespace zrdconv::detail {

namespace {

// libpng reads through this, and reports through it: its own messages
// never reach the user (nothing goes to standard error), only the reason
// kept here.
struct Source {
    ByteCursor& in;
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

// In pieces of at most a window, so that a long chunk never makes the
// cursor hold more.
void ReadFromCursor(png_structp png, png_bytep out, png_size_t length)
{
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    constexpr png_size_t kPiece = 16384;
    while (length > 0) {
        const png_size_t count = length < kPiece ? length : kPiece;
        const std::uint8_t* bytes = source->in.Take(count);
        if (bytes == nullptr) {
            source->failure = "truncated";
            png_error(png, "truncated");
        }
        std::memcpy(out, bytes, count);
        out += count;
        length -= count;
    }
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
    int interlace;
};

// The header, checked by `begin` (a size check) before anything is
// allocated for pixels, and libpng set to give samples of 1, 2 and 4 bits
// one to a byte, unscaled; 16-bit samples stay 16 bits and are scaled
// below, by the shared rules. Called after setjmp.
template <class Begin>
bool ReadLayout(png_structp png, png_infop info, Source& source, Layout& layout, PictureStatus& begun,
                Begin begin)
{
    // libpng's own limit would turn a large picture into an error without
    // its size: the caller's check decides.
    png_set_user_limits(png, 0x7FFFFFFF, 0x7FFFFFFF);
    png_set_read_fn(png, &source, ReadFromCursor);
    png_read_info(png, info);
    png_get_IHDR(png, info, &layout.width, &layout.height, &layout.bitDepth, &layout.colorType, &layout.interlace,
                 nullptr, nullptr);
    begun = begin(layout.width, layout.height);
    if (begun.result != PictureResult::kOk) {
        return false;
    }
    if (layout.bitDepth < 8) {
        png_set_packing(png);
    }
    return true;
}

// The grays of a palette's entries; `entries` is 0 for a picture without
// one. The palette lives in `info`: the grays are taken before it goes.
struct PaletteGrays {
    std::uint8_t gray[256] = {};
    int entries = 0;

    void Take(png_structp png, png_infop info, const Layout& layout)
    {
        png_colorp palette = nullptr;
        if (layout.colorType != PNG_COLOR_TYPE_PALETTE || png_get_PLTE(png, info, &palette, &entries) == 0) {
            entries = 0;
        }
        for (int entry = 0; entry < entries && entry < 256; ++entry) {
            gray[entry] = static_cast<std::uint8_t>(
                GrayOf(palette[entry].red, palette[entry].green, palette[entry].blue));
        }
    }
};

int ChannelsOf(int colorType)
{
    switch (colorType) {
    case PNG_COLOR_TYPE_GRAY_ALPHA: return 2;
    case PNG_COLOR_TYPE_RGB: return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA: return 4;
    default: return 1;
    }
}

// Turns `count` pixels of a row as libpng gives them into values of
// `Grays`, at out[x * step]. False for a palette index outside the palette.
template <class Grays>
bool ConvertRow(const png_byte* in, const Layout& layout, const PaletteGrays& palette,
                typename Grays::Sample* out, std::ptrdiff_t step, std::size_t count)
{
    const bool wide = layout.bitDepth == 16;
    const std::uint32_t maximum = (1u << layout.bitDepth) - 1;
    const int channels = ChannelsOf(layout.colorType);
    if (layout.bitDepth == 8 && channels <= 2 && layout.colorType != PNG_COLOR_TYPE_PALETTE) {
        // 8-bit gray, the common case: the samples are the grays.
        for (std::size_t x = 0; x < count; ++x, out += step) {
            *out = Grays::OfGray(in[x * static_cast<std::size_t>(channels)]);
        }
        return true;
    }
    if (wide && channels <= 2) {
        // 16-bit gray, the heightmaps' own kind.
        for (std::size_t x = 0; x < count; ++x, out += step) {
            const png_byte* at = in + x * static_cast<std::size_t>(channels) * 2;
            *out = Grays::Gray(static_cast<std::uint32_t>(at[0] << 8 | at[1]), maximum);
        }
        return true;
    }
    const std::size_t sampleBytes = wide ? 2 : 1;
    for (std::size_t x = 0; x < count; ++x, out += step) {
        const png_byte* pixel = in + x * static_cast<std::size_t>(channels) * sampleBytes;
        const auto sample = [&](int channel) {
            const png_byte* at = pixel + static_cast<std::size_t>(channel) * sampleBytes;
            return wide ? static_cast<std::uint32_t>(at[0] << 8 | at[1]) : at[0];
        };
        if (layout.colorType == PNG_COLOR_TYPE_PALETTE) {
            if (pixel[0] >= palette.entries) {
                return false;
            }
            *out = Grays::OfGray(palette.gray[pixel[0]]);
        } else if (channels <= 2) {
            *out = Grays::Gray(sample(0), maximum);
        } else {
            *out = Grays::Color(sample(0), sample(1), sample(2), maximum);
        }
    }
    return true;
}

// What a failed read reports.
PictureStatus Failure(const Source& source)
{
    if (source.outOfMemory) {
        return NoMemory();
    }
    return Corrupt(source.failure != nullptr ? source.failure : "corrupt PNG data");
}

struct ReadStructs {
    png_structp png = nullptr;
    png_infop info = nullptr;

    explicit ReadStructs(Source& source)
    {
        png = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &source, OnError, OnWarning, &source, Allocate,
                                       Release);
        info = png != nullptr ? png_create_info_struct(png) : nullptr;
    }
    ~ReadStructs() { png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr); }
    ReadStructs(const ReadStructs&) = delete;
    ReadStructs& operator=(const ReadStructs&) = delete;
};

// Every picture is read a row at a time into `rows` (picture gray_rows.h):
// nothing holds the picture. An interlaced picture comes as its passes'
// rows, each a sparse part of one of its lines. `raw`, room for a row as
// libpng gives it, is allocated once the size is known and checked.
template <class Rows>
struct ReadState {
    Rows& rows;
    std::unique_ptr<png_byte[]> raw;
    PaletteGrays palette;
    bool badIndex = false;
};

// Everything that libpng may leave by a long jump. Its locals are set
// before setjmp or used only on the path without a jump; what a failure
// must leave behind is in `source` and `state`, which belong to the caller.
template <class Rows>
bool ReadRows(png_structp png, png_infop info, Source& source, ReadState<Rows>& state, Layout& layout,
              PictureStatus& begun)
{
    if (setjmp(png_jmpbuf(png)) != 0) {
        return false;
    }
    if (!ReadLayout(png, info, source, layout, begun, [&](png_uint_32 width, png_uint_32 height) {
            PictureStatus size = state.rows.Begin(width, height);
            if (size.result == PictureResult::kOk) {
                // The widest row libpng gives: 4 samples of 2 bytes.
                state.raw.reset(new (std::nothrow) png_byte[std::size_t{width} * 8]);
                if (!state.raw) {
                    size = NoMemory();
                }
            }
            return size;
        })) {
        return true;
    }
    png_read_update_info(png, info);
    state.palette.Take(png, info, layout);
    const bool interlaced = layout.interlace != PNG_INTERLACE_NONE;
    for (int pass = 0; pass < (interlaced ? 7 : 1); ++pass) {
        const png_uint_32 columns = interlaced ? PNG_PASS_COLS(layout.width, pass) : layout.width;
        const png_uint_32 lines = interlaced ? PNG_PASS_ROWS(layout.height, pass) : layout.height;
        if (columns == 0 || lines == 0) {
            continue;  // libpng skips an empty pass
        }
        const png_uint_32 first = interlaced ? PNG_PASS_START_COL(pass) : 0;
        const png_uint_32 step = interlaced ? png_uint_32{1} << PNG_PASS_COL_SHIFT(pass) : 1;
        for (png_uint_32 row = 0; row < lines; ++row) {
            png_read_row(png, state.raw.get(), nullptr);
            const png_uint_32 y = interlaced ? PNG_ROW_FROM_PASS_ROW(row, pass) : row;
            if (!ConvertRow<Rows>(state.raw.get(), layout, state.palette, state.rows.PartLine(y, first),
                                  state.rows.PartStep(step), columns)) {
                state.badIndex = true;
                return true;
            }
            state.rows.DonePart(y, first, step, columns);
        }
    }
    png_read_end(png, nullptr);
    return true;
}

template <class Rows>
PictureStatus Decode(ByteCursor& in, Rows& rows)
{
    Source source{in, nullptr, false};
    ReadState<Rows> state{rows, nullptr, {}, false};
    Layout layout{};
    PictureStatus begun;
    ReadStructs structs(source);
    if (structs.info == nullptr) {
        return NoMemory();
    }
    if (!ReadRows(structs.png, structs.info, source, state, layout, begun)) {
        return Failure(source);
    }
    if (begun.result != PictureResult::kOk) {
        return begun;
    }
    if (state.badIndex) {
        return Corrupt("palette index out of range");
    }
    return PictureStatus{};
}

}  // namespace

PictureStatus DecodePng(const std::uint8_t* data, std::size_t size, const GrayTarget& target)
{
    ByteCursor in(data, size);
    TargetRows rows(target);
    return Decode(in, rows);
}

PictureStatus FitPng(ByteCursor& in, FitSizes sizes, CellSums& sums)
{
    FitRows<WideGrays> rows(sums, sizes);
    return Decode(in, rows);
}

}  // namespace zrdconv::detail
