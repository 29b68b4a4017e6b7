// The sums behind a fit: each decoded row of a picture is added to the
// cells it covers, weighted by how much of each pixel lies in each cell,
// and forgotten. In units of 1/128 of a pixel across and 1/64 down, pixel
// (x, y) covers [128 x, 128 x + 128) x [64 y, 64 y + 64) and cell (c, r)
// covers [c W, c W + W) x [r H, r H + H): every weight is a whole number,
// and every cell's weights add up to W * H.
#ifndef ZRDCONV_PICTURE_CELL_SUMS_H
#define ZRDCONV_PICTURE_CELL_SUMS_H

#include <array>
#include <cstdint>

#include <zrdconv/picture_fit.h>

namespace zrdconv::detail {

class CellSums {
public:
    // For a picture of width x height pixels, both 1 or more.
    void Start(std::uint32_t width, std::uint32_t height);

    // Adds the pixels of line `y` (from the top) at x = first + k * step,
    // k < count. A row may come in parts (an interlaced picture's passes),
    // in any order; each pixel must come exactly once.
    template <class Sample>
    void Add(std::uint32_t y, const Sample* samples, std::uint32_t first, std::uint32_t step, std::uint32_t count);

    // The cells' means, rounded half up, in the map's order. Samples of
    // 8 bits are scaled to 16 by `scale` 257, as picture_fit.h says.
    void Means(std::uint32_t scale, FittedGrays& grays) const;

    std::uint32_t Width() const { return width_; }
    std::uint32_t Height() const { return height_; }

private:
    template <class Sample>
    void SumRow(const Sample* samples);
    void AddColumns(std::uint32_t y);

    std::uint32_t width_ = 0;
    std::uint32_t height_ = 0;
    // Per cell column: the first pixel wholly inside and the end of those,
    // and the weight of the pixel that the column's left edge cuts.
    std::array<std::uint32_t, kMapColumns + 1> firstWhole_{};
    std::array<std::uint32_t, kMapColumns + 1> cut_{};
    std::array<std::uint64_t, kMapColumns> row_{};  // the current line's column sums
    std::array<std::uint64_t, kMapCells> sums_{};    // cell c * 64 + r
};

}  // namespace zrdconv::detail

#endif
