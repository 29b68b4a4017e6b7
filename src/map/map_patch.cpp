/*
 * Turns edited pictures back into terrain heights. Grays become levels through LevelOfGray, or
 * through FittedLevels for 16-bit grays, and PatchedHeight turns a level into a height, adding the
 * sea level back when the picture showed heights reduced by it. The paint tools step through
 * PaintedHeight, and FillLevel floods the regions of equal shown level around a cell and its
 * mirror images before painting them. Every patch returns how many heights it changed.
 */
#include <zrdconv/map_patch.h>

#include <algorithm>
#include <array>
#include <cstddef>

#include <zrdconv/gray_raster.h>

namespace zrdconv {

namespace {
constexpr int kHighest = static_cast<int>(kMaxHeight);
}  // namespace

// Nearest level at 8 grays a level: gray 3 gives 0, gray 4 gives 1, and gray 255 gives 32, held to
// 31.
int LevelOfGray(int gray) { return std::min(kHighest, (gray + kGrayPerHeight / 2) / kGrayPerHeight); }

int PatchedHeight(int level, int oldHeight, int seaLevel, bool reduce)
{
    if (!reduce) {
        return level;
    }
    // Sea level 10 and level 5 give height 15.
    if (level > 0) {
        return std::min(kHighest, level + seaLevel);
    }
    // Level 0 stands for every height at or below the sea: with sea level 10, height 7 stays 7 and
    // height 20 sinks to 10.
    return oldHeight <= seaLevel ? oldHeight : std::min(seaLevel, kHighest);
}

int PaintedHeight(int oldHeight, int seaLevel, bool reduce, PaintTool tool, int level)
{
    const int shown = ShownLevel(oldHeight, seaLevel, reduce);
    int wanted = level;
    // Raise and lower step the shown level, not the height: with reduce and sea level 10, raising
    // a cell of height 7 (shown as 0) gives 11.
    if (tool != PaintTool::kSet) {
        wanted = std::clamp(shown + (tool == PaintTool::kRaise ? 1 : -1), 0, kHighest);
        if (wanted == shown) {
            return oldHeight;  // already at the end of the scale
        }
    }
    return PatchedHeight(std::clamp(wanted, 0, kHighest), oldHeight, seaLevel, reduce);
}

void CopyHeights(const TerrainMap& map, HeightGrid& heights)
{
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            heights[GridIndex(column, row)] =
                static_cast<std::uint8_t>(map.HeightAt(column, row));
        }
    }
}

int SmoothedHeight(const HeightGrid& heights, int column, int row)
{
    int sum = 0;
    int count = 0;
    // The 3 by 3 block, clipped at the edges: 4 cells in a corner, 6 along a side.
    for (int c = std::max(column - 1, 0); c <= std::min(column + 1, kMapColumns - 1); ++c) {
        for (int r = std::max(row - 1, 0); r <= std::min(row + 1, kMapRows - 1); ++r) {
            sum += heights[GridIndex(c, r)];
            ++count;
        }
    }
    // Corner sums of 6 and 5 over 4 cells give 16 / 8 = 2 and 14 / 8 = 1.
    return (2 * sum + count) / (2 * count);  // sum / count, halves up
}

int FillLevel(TerrainMap& map, int column, int row, int level, bool reduce, Mirror mirror)
{
    MapCell images[4];
    const int copies = MirrorImages(mirror, column, row, images);
    const int seaLevel = map.SeaLevel();
    // A cell is taken once: marked when it joins a region, so that a
    // region of the whole map needs one pass over it. A cell one region
    // has taken is in no other region, or in the same one.
    std::array<bool, kMapCells> seen{};
    // Every cell is pushed at most once over all the images, since it is marked on the push, so
    // kMapCells places suffice.
    std::array<std::uint16_t, kMapCells> pending;
    std::size_t count = 0;
    int shown = 0;
    const auto visit = [&](int c, int r) {
        const std::size_t index = GridIndex(c, r);
        if (!seen[index] && ShownLevel(map.HeightAt(c, r), seaLevel, reduce) == shown) {
            seen[index] = true;
            pending[count++] = static_cast<std::uint16_t>(index);
        }
    };
    for (int image = 0; image < copies; ++image) {
        // All regions are found before any cell is painted, so each image floods the map as it
        // was; the lambda reads shown, set here, by reference.
        shown = ShownLevel(map.HeightAt(images[image].column, images[image].row), seaLevel, reduce);
        visit(images[image].column, images[image].row);
        while (count > 0) {
            const int index = pending[--count];
            const int c = index / kMapRows;
            const int r = index % kMapRows;
            if (c > 0) {
                visit(c - 1, r);
            }
            if (c + 1 < kMapColumns) {
                visit(c + 1, r);
            }
            if (r > 0) {
                visit(c, r - 1);
            }
            if (r + 1 < kMapRows) {
                visit(c, r + 1);
            }
        }
    }
    // Painted with kSet through PaintedHeight, so with reduce and level 0 the cells already under
    // the sea keep their depth.
    int changed = 0;
    for (std::size_t index = 0; index < static_cast<std::size_t>(kMapCells); ++index) {
        if (!seen[index]) {
            continue;
        }
        const int c = static_cast<int>(index) / kMapRows;
        const int r = static_cast<int>(index) % kMapRows;
        const int oldHeight = map.HeightAt(c, r);
        const int height = PaintedHeight(oldHeight, seaLevel, reduce, PaintTool::kSet, level);
        if (height != oldHeight) {
            map.SetHeight(c, r, height);
            ++changed;
        }
    }
    return changed;
}

int PatchHeights(TerrainMap& map, const std::uint8_t* gray, bool reduce)
{
    static_assert(CellOffset(1, 0) - CellOffset(0, 0) == kColumnSize, "columns follow one another");
    // Cell i (column i / 64, row i % 64) lies at kGridOffset + 2 i, and its
    // gray at gray[i]: one straight pass over both, a column at a time.
    std::uint8_t* cells = map.Bytes() + kGridOffset;
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    // gray runs column by column, kMapRows bytes to a column, unlike the flipped row-by-row lines
    // that BuildGrayRaster writes.
    for (int column = 0; column < kMapColumns; ++column, cells += kColumnSize, gray += kMapRows) {
        if (!reduce) {
            // The common case, as a speed-up of PatchedHeight(LevelOfGray())
            // without reduce: branch-free and in bytes (a column's at most
            // 64 changes fit one), so that the compiler patches many cells
            // at once. The tests hold it to the plain rules for every gray.
            std::uint8_t changedInColumn = 0;
            for (int row = 0; row < kMapRows; ++row) {
                std::uint8_t& cell = cells[kCellSize * static_cast<std::size_t>(row)];
                const std::uint8_t value = gray[row];
                // (value + 4) / 8 without leaving a byte, then at most 31.
                const auto rounded = static_cast<std::uint8_t>((value >> 3) + ((value & 4) >> 2));
                // Gray 11 gives 1 + 0 = 1; gray 255 gives 31 + 1 = 32, held to 31.
                const std::uint8_t height = rounded < kMaxHeight ? rounded : kMaxHeight;
                changedInColumn = static_cast<std::uint8_t>(changedInColumn + ((cell & kMaxHeight) != height ? 1 : 0));
                // Only the height bits change; the bits above kMaxHeight stay.
                cell = static_cast<std::uint8_t>((cell & ~kMaxHeight) | height);
            }
            changed += changedInColumn;
            continue;
        }
        for (int row = 0; row < kMapRows; ++row) {
            std::uint8_t& cell = cells[kCellSize * static_cast<std::size_t>(row)];
            const int oldHeight = static_cast<int>(cell & kMaxHeight);
            const int height = PatchedHeight(LevelOfGray(gray[row]), oldHeight, seaLevel, true);
            changed += height != oldHeight ? 1 : 0;
            cell = static_cast<std::uint8_t>((cell & ~kMaxHeight) | static_cast<unsigned>(height));
        }
    }
    return changed;
}

// levels run column by column; each must lie in 0..kHighest, since without reduce it goes into the
// height bits unchanged.
int PatchLevels(TerrainMap& map, const LevelGrid& levels, bool reduce)
{
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    std::size_t index = 0;  // the cell's, column by column
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row, ++index) {
            std::uint8_t& cell = map.Bytes()[CellOffset(column, row)];
            const int oldHeight = static_cast<int>(cell & kMaxHeight);
            const int height = PatchedHeight(levels[index], oldHeight, seaLevel, reduce);
            changed += height != oldHeight ? 1 : 0;
            cell = static_cast<std::uint8_t>((cell & ~kMaxHeight) | static_cast<unsigned>(height));
        }
    }
    return changed;
}

// 16 bits to 8, rounded to nearest: 128 gives 0, 129 gives 1 and 65535 gives 255.
int GrayOfWide(std::uint16_t value) { return static_cast<int>((value * 255u + 32767u) / 65535u); }

int StretchTopLevel(int seaLevel, bool reduce)
{
    const int top = static_cast<int>(kMaxHeight);
    // With reduce, PatchedHeight adds the sea level back, so sea level 10 gives a top of 21, which
    // lands on 31; never below 1.
    return reduce ? std::max(1, top - seaLevel) : top;
}

void FittedLevels(const FittedGrays& grays, bool stretch, int topLevel, LevelGrid& levels)
{
    const auto [lowest, highest] = std::minmax_element(grays.begin(), grays.end());
    const std::uint32_t low = *lowest;
    const std::uint32_t range = *highest - low;
    for (std::size_t cell = 0; cell < grays.size(); ++cell) {
        // Without stretch, or with one gray throughout (range 0, which cannot divide), each gray
        // is rounded to 8 bits and then to a level.
        if (!stretch || range == 0) {
            levels[cell] = static_cast<std::uint8_t>(LevelOfGray(GrayOfWide(grays[cell])));
            continue;
        }
        const std::uint64_t above = grays[cell] - low;
        // Linear from low at 0 to topLevel at the highest gray, halves up: low 1000, high 5000,
        // topLevel 21 and gray 3000 give (84000 + 4000) / 8000 = 11.
        levels[cell] = static_cast<std::uint8_t>((2 * above * static_cast<std::uint64_t>(topLevel) + range) / (std::uint64_t{2} * range));
    }
}

int PatchFitted(TerrainMap& map, const FittedGrays& grays, bool stretch, bool reduce)
{
    LevelGrid levels;
    FittedLevels(grays, stretch, StretchTopLevel(map.SeaLevel(), reduce), levels);
    return PatchLevels(map, levels, reduce);
}

}  // namespace zrdconv
