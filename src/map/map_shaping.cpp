#include <zrdconv/map_shaping.h>

#include <algorithm>
#include <cstddef>

#include <zrdconv/gray_raster.h>

namespace zrdconv {

namespace {

std::size_t GridIndex(int column, int row)
{
    return static_cast<std::size_t>(column) * kMapRows + static_cast<std::size_t>(row);
}

// Cell (c, r) of a block of `rows` rows.
std::size_t BlockIndex(int column, int row, int rows)
{
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
}

bool OnTheMap(int column, int row) { return column >= 0 && column < kMapColumns && row >= 0 && row < kMapRows; }

bool ValidSize(int size) { return size >= kMinBrushSize && size <= kMaxBrushSize && size % 2 == 1; }

}  // namespace

bool InBrush(BrushShape shape, int size, int dx, int dy)
{
    if (!ValidSize(size)) {
        return false;
    }
    const int r = size / 2;
    if (dx < -r || dx > r || dy < -r || dy > r) {
        return false;
    }
    return shape == BrushShape::kSquare || dx * dx + dy * dy <= r * (r + 1);
}

int BrushCells(BrushShape shape, int size, Mirror mirror, int column, int row, std::uint16_t* cells)
{
    if (!ValidSize(size)) {
        return 0;
    }
    // The brush's own cells, then their images: a brush near an axis
    // overlaps its image, and a cell is listed once.
    std::array<bool, kMapCells> listed{};
    const int r = size / 2;
    int count = 0;
    const auto list = [&](int c, int w) {
        const std::size_t index = GridIndex(c, w);
        if (!listed[index]) {
            listed[index] = true;
            cells[count++] = static_cast<std::uint16_t>(index);
        }
    };
    for (int c = std::max(column - r, 0); c <= std::min(column + r, kMapColumns - 1); ++c) {
        for (int w = std::max(row - r, 0); w <= std::min(row + r, kMapRows - 1); ++w) {
            if (InBrush(shape, size, c - column, w - row)) {
                list(c, w);
            }
        }
    }
    const int own = count;
    for (int i = 0; i < own; ++i) {
        MapCell images[4];
        const int copies = MirrorImages(mirror, cells[i] / kMapRows, cells[i] % kMapRows, images);
        for (int k = 1; k < copies; ++k) {
            list(images[k].column, images[k].row);
        }
    }
    return count;
}

CellRect OnMap(const CellRect& rect)
{
    const int left = std::max(rect.column, 0);
    const int top = std::max(rect.row, 0);
    const int right = std::min(rect.column + std::max(rect.columns, 0), kMapColumns);
    const int bottom = std::min(rect.row + std::max(rect.rows, 0), kMapRows);
    if (left >= right || top >= bottom) {
        return CellRect{};
    }
    return CellRect{left, top, right - left, bottom - top};
}

void CopyLevels(const TerrainMap& map, const CellRect& rect, bool reduce, LevelBlock& block)
{
    const CellRect cells = OnMap(rect);
    block.columns = cells.columns;
    block.rows = cells.rows;
    const int seaLevel = map.SeaLevel();
    for (int c = 0; c < cells.columns; ++c) {
        for (int r = 0; r < cells.rows; ++r) {
            block.levels[BlockIndex(c, r, cells.rows)] =
                static_cast<std::uint8_t>(ShownLevel(map.HeightAt(cells.column + c, cells.row + r), seaLevel, reduce));
        }
    }
}

void TurnBlock(LevelBlock& block, BlockTurn turn)
{
    // Cell (c, r) lies at c * rows + r: a column's levels follow one
    // another, so a half turn reverses them all, a flip left to right
    // reverses the order of the columns and a flip top to bottom each
    // column in itself.
    const auto first = block.levels.begin();
    const std::ptrdiff_t rows = block.rows;
    switch (turn) {
    case BlockTurn::kHalfTurn: std::reverse(first, first + block.columns * rows); break;
    case BlockTurn::kFlipLeftRight:
        for (std::ptrdiff_t left = 0, right = block.columns - 1; left < right; ++left, --right) {
            std::swap_ranges(first + left * rows, first + (left + 1) * rows, first + right * rows);
        }
        break;
    case BlockTurn::kFlipTopBottom:
        for (std::ptrdiff_t column = 0; column < block.columns; ++column) {
            std::reverse(first + column * rows, first + (column + 1) * rows);
        }
        break;
    }
}

int PlaceLevels(TerrainMap& map, const LevelBlock& block, int column, int row, bool reduce)
{
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    for (int c = 0; c < block.columns; ++c) {
        for (int r = 0; r < block.rows; ++r) {
            if (!OnTheMap(column + c, row + r)) {
                continue;
            }
            const int oldHeight = map.HeightAt(column + c, row + r);
            const int height = PaintedHeight(oldHeight, seaLevel, reduce, PaintTool::kSet,
                                             block.levels[BlockIndex(c, r, block.rows)]);
            if (height != oldHeight) {
                map.SetHeight(column + c, row + r, height);
                ++changed;
            }
        }
    }
    return changed;
}

int PaintCells(TerrainMap& map, const CellRect& rect, PaintTool tool, int level, bool reduce)
{
    const CellRect cells = OnMap(rect);
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    for (int c = cells.column; c < cells.column + cells.columns; ++c) {
        for (int r = cells.row; r < cells.row + cells.rows; ++r) {
            const int oldHeight = map.HeightAt(c, r);
            const int height = PaintedHeight(oldHeight, seaLevel, reduce, tool, level);
            if (height != oldHeight) {
                map.SetHeight(c, r, height);
                ++changed;
            }
        }
    }
    return changed;
}

int TurnCells(TerrainMap& map, const CellRect& rect, BlockTurn turn, bool reduce)
{
    const CellRect cells = OnMap(rect);
    LevelBlock block;
    CopyLevels(map, cells, reduce, block);
    TurnBlock(block, turn);
    return PlaceLevels(map, block, cells.column, cells.row, reduce);
}

}  // namespace zrdconv
