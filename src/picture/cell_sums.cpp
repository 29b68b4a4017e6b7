/*
 * Sums each decoded line of a picture into per-cell weights, then turns the totals into means.
 * Start records, per cell-column edge, where whole pixels begin and how far into a pixel the edge
 * falls. Add sums a line across into row_, and AddColumns then spreads row_ down into every cell
 * row the line overlaps. Start must come before any Add.
 */
#include "picture/cell_sums.h"

#include <algorithm>

namespace zrdconv::detail {

namespace {

constexpr std::uint32_t kAcross = kMapColumns;  // units of a pixel across
constexpr std::uint32_t kDown = kMapRows;       // units of a pixel down

}  // namespace

void CellSums::Start(std::uint32_t width, std::uint32_t height)
{
    width_ = width;
    height_ = height;
    sums_.fill(0);
    for (std::uint32_t column = 0; column <= kAcross; ++column) {
        const std::uint64_t edge = std::uint64_t{column} * width;
        // Ceiling of edge / 128 gives the first pixel starting at or right of the edge. For width
        // 300 and column 1, edge 300 gives first pixel 3 and cut 44, as pixel 2 spans [256, 384).
        firstWhole_[column] = static_cast<std::uint32_t>((edge + kAcross - 1) / kAcross);
        cut_[column] = static_cast<std::uint32_t>(edge % kAcross);
    }
}

template <class Sample>
void CellSums::SumRow(const Sample* samples)
{
    // A speed-up of the general rule in Add for a whole line of a picture
    // at least as wide as the map: a pixel is then never wider than a
    // cell, so each cell has the pixels wholly inside it, at full weight,
    // and at most one cut pixel at either edge.
    for (std::uint32_t column = 0; column < kAcross; ++column) {
        const std::uint32_t first = firstWhole_[column];
        // Floor of the right edge over 128, so pixels first to end - 1 lie wholly inside.
        // cut_[128] is always 0, so samples[width] is never read.
        const std::uint32_t end = static_cast<std::uint32_t>(std::uint64_t{column + 1} * width_ / kAcross);
        std::uint32_t whole = 0;  // at most 129 samples of 16 bits
        for (std::uint32_t x = first; x < end; ++x) {
            whole += samples[x];
        }
        std::uint64_t sum = std::uint64_t{whole} * kAcross;
        if (cut_[column] != 0) {
            sum += std::uint64_t{samples[first - 1]} * (kAcross - cut_[column]);
        }
        if (cut_[column + 1] != 0) {
            sum += std::uint64_t{samples[end]} * cut_[column + 1];
        }
        row_[column] = sum;
    }
}

template <class Sample>
void CellSums::Add(std::uint32_t y, const Sample* samples, std::uint32_t first, std::uint32_t step,
                   std::uint32_t count)
{
    if (first == 0 && step == 1 && count == width_ && width_ >= kAcross) {
        SumRow(samples);
    } else {
        row_.fill(0);
        for (std::uint32_t k = 0; k < count; ++k) {
            // Pixel x spans [128 x, 128 x + 128), and each cell column it meets gets the length of
            // the overlap. With width 50, pixel 0 gives columns 0, 1 and 2 weights 50, 50 and 28.
            const std::uint64_t left = std::uint64_t{first + k * step} * kAcross;
            const std::uint64_t right = left + kAcross;
            const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(kAcross - 1, (right - 1) / width_));
            for (auto column = static_cast<std::uint32_t>(left / width_); column <= last; ++column) {
                const std::uint64_t from = std::max<std::uint64_t>(left, std::uint64_t{column} * width_);
                const std::uint64_t to = std::min<std::uint64_t>(right, std::uint64_t{column + 1} * width_);
                row_[column] += std::uint64_t{samples[k]} * (to - from);
            }
        }
    }
    AddColumns(y);
}

void CellSums::AddColumns(std::uint32_t y)
{
    const std::uint64_t top = std::uint64_t{y} * kDown;
    const std::uint64_t bottom = top + kDown;
    const auto last = static_cast<std::uint32_t>(std::min<std::uint64_t>(kDown - 1, (bottom - 1) / height_));
    // The line's band [64 y, 64 y + 64) is split the same way down, so each cell gains row_ times
    // its share of the height.
    for (auto cellRow = static_cast<std::uint32_t>(top / height_); cellRow <= last; ++cellRow) {
        const std::uint64_t from = std::max<std::uint64_t>(top, std::uint64_t{cellRow} * height_);
        const std::uint64_t to = std::min<std::uint64_t>(bottom, std::uint64_t{cellRow + 1} * height_);
        const std::uint64_t weight = to - from;
        for (std::uint32_t column = 0; column < kAcross; ++column) {
            sums_[column * kDown + cellRow] += row_[column] * weight;
        }
    }
}

void CellSums::Means(std::uint32_t scale, FittedGrays& grays) const
{
    const std::uint64_t area = std::uint64_t{width_} * height_;
    for (std::size_t cell = 0; cell < sums_.size(); ++cell) {
        // Each cell's weights total W * H, so dividing by that area gives the mean; doubling and
        // adding area rounds half up. A cell all 200 with scale 257 gives 51400.
        grays[cell] = static_cast<std::uint16_t>((2 * sums_[cell] * scale + area) / (2 * area));
    }
}

// Add is defined here, so it is instantiated for both sample types the rows use.
template void CellSums::Add(std::uint32_t, const std::uint8_t*, std::uint32_t, std::uint32_t, std::uint32_t);
template void CellSums::Add(std::uint32_t, const std::uint16_t*, std::uint32_t, std::uint32_t, std::uint32_t);

}  // namespace zrdconv::detail
