// Where a reader puts the grays it decodes, a line at a time. A reader is
// written once over `Rows`, and gets one of these:
//   - TargetRows: the caller's GrayTarget of the one size it wants, a
//     gray 0-255 a pixel (picture.h);
//   - FitRows: one line of 8- or 16-bit values (picture_fit.h), added to
//     the cells' sums when the line is done and then written over.
// Each has: Begin(width, height), called once the header gives them and
// before anything else; Line(y), the place of line y (from the top), whose
// pixel x is at x * Step(); Done(y), once line y is written; and Gray(...),
// the value of a sample or colour of maximum M. A reader whose lines come
// in parts (an interlaced PNG's passes: pixels first + k * step of line y)
// writes part k at PartLine(y, first) + k * PartStep(step), then calls
// DonePart(y, first, step, count).
#ifndef ZRDCONV_PICTURE_GRAY_ROWS_H
#define ZRDCONV_PICTURE_GRAY_ROWS_H

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>

#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>

#include "picture/cell_sums.h"
#include "picture/picture_rules.h"

namespace zrdconv::detail {

// The 16-bit value of a sample of maximum M: samples of more than 8 bits
// keep them, the others are their gray times 257.
inline std::uint16_t WideSample(std::uint32_t value, std::uint32_t maximum)
{
    if (maximum <= 255) {
        return static_cast<std::uint16_t>(ScaleSample(value, maximum) * 257);
    }
    return static_cast<std::uint16_t>((static_cast<std::uint64_t>(value) * 65535 + maximum / 2) / maximum);
}

// The 16-bit value of a colour: a gray colour keeps its samples'
// precision, any other is its gray (GrayOf) times 257.
inline std::uint16_t WideColor(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t maximum)
{
    if (red == green && green == blue) {
        return WideSample(red, maximum);
    }
    return static_cast<std::uint16_t>(
        GrayOf(ScaleSample(red, maximum), ScaleSample(green, maximum), ScaleSample(blue, maximum)) * 257);
}

// Grays 0-255, and the 8-bit values that stand for gray times 257.
struct NarrowGrays {
    using Sample = std::uint8_t;
    static Sample Gray(std::uint32_t value, std::uint32_t maximum)
    {
        return static_cast<Sample>(ScaleSample(value, maximum));
    }
    static Sample Color(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t maximum)
    {
        return static_cast<Sample>(
            GrayOf(ScaleSample(red, maximum), ScaleSample(green, maximum), ScaleSample(blue, maximum)));
    }
    static Sample OfGray(int gray) { return static_cast<Sample>(gray); }
};

struct WideGrays {
    using Sample = std::uint16_t;
    static Sample Gray(std::uint32_t value, std::uint32_t maximum) { return WideSample(value, maximum); }
    static Sample Color(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t maximum)
    {
        return WideColor(red, green, blue, maximum);
    }
    static Sample OfGray(int gray) { return static_cast<Sample>(gray * 257); }
};

class TargetRows : public NarrowGrays {
public:
    explicit TargetRows(const GrayTarget& target) : target_(target) {}

    PictureStatus Begin(std::uint32_t width, std::uint32_t height) const { return CheckSize(width, height, target_); }
    int Width() const { return target_.width; }
    int Height() const { return target_.height; }
    Sample* Line(std::ptrdiff_t y) const { return target_.Line(y); }
    std::ptrdiff_t Step() const { return target_.pixelStep; }
    void Done(std::ptrdiff_t /*y*/) const {}
    Sample* PartLine(std::uint32_t y, std::uint32_t first) const
    {
        return Line(static_cast<std::ptrdiff_t>(y)) + static_cast<std::ptrdiff_t>(first) * Step();
    }
    std::ptrdiff_t PartStep(std::uint32_t step) const { return static_cast<std::ptrdiff_t>(step) * Step(); }
    void DonePart(std::uint32_t /*y*/, std::uint32_t /*first*/, std::uint32_t /*step*/, std::uint32_t /*count*/) const {}

private:
    const GrayTarget& target_;
};

// The size check of a fit: 128 x 64 only, or anything within the limits.
inline PictureStatus CheckFitSize(std::uint32_t width, std::uint32_t height, FitSizes sizes)
{
    if (sizes == FitSizes::kMapSizeOnly) {
        if (width != static_cast<std::uint32_t>(kMapColumns) || height != static_cast<std::uint32_t>(kMapRows)) {
            return WrongSize(width, height);
        }
    } else if (width > kMaxFitSide || height > kMaxFitSide) {
        PictureStatus status = WrongSize(width, height);
        status.result = PictureResult::kTooLarge;
        return status;
    }
    return PictureStatus{};
}

template <class Grays>
class FitRows : public Grays {
public:
    using Sample = typename Grays::Sample;

    FitRows(CellSums& sums, FitSizes sizes) : sums_(sums), sizes_(sizes) {}

    PictureStatus Begin(std::uint32_t width, std::uint32_t height)
    {
        const PictureStatus size = CheckFitSize(width, height, sizes_);
        if (size.result != PictureResult::kOk) {
            return size;
        }
        line_.reset(new (std::nothrow) Sample[width]);
        if (!line_) {
            return NoMemory();
        }
        width_ = width;
        height_ = height;
        sums_.Start(width, height);
        return PictureStatus{};
    }
    int Width() const { return static_cast<int>(width_); }
    int Height() const { return static_cast<int>(height_); }
    Sample* Line(std::ptrdiff_t /*y*/) const { return line_.get(); }
    std::ptrdiff_t Step() const { return 1; }
    void Done(std::ptrdiff_t y) const { sums_.Add(static_cast<std::uint32_t>(y), line_.get(), 0, 1, width_); }
    // A part is gathered at the line's start and added as it is.
    Sample* PartLine(std::uint32_t /*y*/, std::uint32_t /*first*/) const { return line_.get(); }
    std::ptrdiff_t PartStep(std::uint32_t /*step*/) const { return 1; }
    void DonePart(std::uint32_t y, std::uint32_t first, std::uint32_t step, std::uint32_t count) const
    {
        sums_.Add(y, line_.get(), first, step, count);
    }

private:
    CellSums& sums_;
    FitSizes sizes_;
    std::unique_ptr<Sample[]> line_;
    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
};

}  // namespace zrdconv::detail

#endif
