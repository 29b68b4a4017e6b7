#include <zrdconv/map_shaping.h>

#include <algorithm>
#include <cstddef>
#include <limits>

#include <zrdconv/gray_raster.h>

namespace zrdconv {

namespace {

// Cell (c, r) of a block of `rows` rows.
std::size_t BlockIndex(int column, int row, int rows)
{
    return static_cast<std::size_t>(column) * static_cast<std::size_t>(rows) + static_cast<std::size_t>(row);
}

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
    // The brush's bounds in a wider type: a cell far off the map (INT_MIN,
    // INT_MAX) has none of its brush on it, and no sum wraps round.
    const long long left = std::max<long long>(static_cast<long long>(column) - r, 0);
    const long long right = std::min<long long>(static_cast<long long>(column) + r, kMapColumns - 1);
    const long long top = std::max<long long>(static_cast<long long>(row) - r, 0);
    const long long bottom = std::min<long long>(static_cast<long long>(row) + r, kMapRows - 1);
    for (int c = static_cast<int>(left); c <= right; ++c) {
        for (int w = static_cast<int>(top); w <= bottom; ++w) {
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
    // The far edges in a wider type, so that a rectangle reaching past
    // int's range is cut, not wrapped round.
    const long long left = std::max(rect.column, 0);
    const long long top = std::max(rect.row, 0);
    const long long right = std::min<long long>(static_cast<long long>(rect.column) + std::max(rect.columns, 0), kMapColumns);
    const long long bottom = std::min<long long>(static_cast<long long>(rect.row) + std::max(rect.rows, 0), kMapRows);
    if (left >= right || top >= bottom) {
        return CellRect{};
    }
    return CellRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                    static_cast<int>(bottom - top)};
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

void RaiseLevels(LevelBlock& block, int by)
{
    const auto cells = static_cast<std::size_t>(std::max(block.columns, 0)) * static_cast<std::size_t>(std::max(block.rows, 0));
    for (std::size_t i = 0; i < cells && i < block.levels.size(); ++i) {
        block.levels[i] = static_cast<std::uint8_t>(std::clamp(block.levels[i] + by, 0, static_cast<int>(kMaxHeight)));
    }
}

int MirrorRects(Mirror mirror, const CellRect& rect, RectImage images[4])
{
    images[0] = RectImage{rect, false, BlockTurn::kHalfTurn};
    if (OnMap(rect).columns == 0) {
        return 1;  // (and its far edges may lie beyond int's range)
    }
    // The image's far corner, in a wider type and kept within int's range
    // (a rectangle may reach far past the map on its other side).
    const auto across = [](int side, int start, int length) {
        const long long image = static_cast<long long>(side) - start - length;
        return static_cast<int>(std::clamp<long long>(image, std::numeric_limits<int>::min(),
                                                      std::numeric_limits<int>::max()));
    };
    const CellRect acrossColumns{across(kMapColumns, rect.column, rect.columns), rect.row, rect.columns, rect.rows};
    const CellRect acrossRows{rect.column, across(kMapRows, rect.row, rect.rows), rect.columns, rect.rows};
    const CellRect acrossBoth{acrossColumns.column, acrossRows.row, rect.columns, rect.rows};
    int count = 1;
    switch (mirror) {
    case Mirror::kX: images[count++] = RectImage{acrossColumns, true, BlockTurn::kFlipLeftRight}; break;
    case Mirror::kY: images[count++] = RectImage{acrossRows, true, BlockTurn::kFlipTopBottom}; break;
    case Mirror::kXY:
        images[count++] = RectImage{acrossColumns, true, BlockTurn::kFlipLeftRight};
        images[count++] = RectImage{acrossRows, true, BlockTurn::kFlipTopBottom};
        images[count++] = RectImage{acrossBoth, true, BlockTurn::kHalfTurn};
        break;
    case Mirror::kCentre: images[count++] = RectImage{acrossBoth, true, BlockTurn::kHalfTurn}; break;
    case Mirror::kNone: break;
    }
    return count;
}

namespace {

// Puts a block's levels into the map at (column, row), its part on the
// map; its cells are found from the map's side, so that no place far off
// the map wraps round.
void PutLevels(TerrainMap& map, const LevelBlock& block, int column, int row, bool reduce)
{
    const CellRect cells = OnMap(CellRect{column, row, block.columns, block.rows});
    const int seaLevel = map.SeaLevel();
    for (int mapColumn = cells.column; mapColumn < cells.column + cells.columns; ++mapColumn) {
        for (int mapRow = cells.row; mapRow < cells.row + cells.rows; ++mapRow) {
            const int oldHeight = map.HeightAt(mapColumn, mapRow);
            const int height = PaintedHeight(oldHeight, seaLevel, reduce, PaintTool::kSet,
                                             block.levels[BlockIndex(mapColumn - column, mapRow - row, block.rows)]);
            map.SetHeight(mapColumn, mapRow, height);
        }
    }
}

// Calls act(column, row) once for each cell on the map of the places of
// `images`, however many of them hold it.
template <typename Act>
void ForEachCellOnce(const RectImage* images, int count, Act act)
{
    std::array<bool, kMapCells> seen{};
    for (int i = 0; i < count; ++i) {
        const CellRect cells = OnMap(images[i].rect);
        for (int c = cells.column; c < cells.column + cells.columns; ++c) {
            for (int r = cells.row; r < cells.row + cells.rows; ++r) {
                if (!seen[GridIndex(c, r)]) {
                    seen[GridIndex(c, r)] = true;
                    act(c, r);
                }
            }
        }
    }
}

// How many cells have another height than in `before`.
int ChangedSince(const TerrainMap& map, const HeightGrid& before)
{
    int changed = 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            changed += map.HeightAt(column, row) != before[GridIndex(column, row)] ? 1 : 0;
        }
    }
    return changed;
}

}  // namespace

int PlaceLevels(TerrainMap& map, const LevelBlock& block, int column, int row, bool reduce, Mirror mirror)
{
    // Each cell of the block's place and of its images takes the level of
    // one cell of its mirror orbit that the block covers: the first, in
    // MirrorImages' order, from the orbit's source cell. That choice
    // depends only on the orbit, so every image of a cell gets the same
    // level even where the block overlaps its own image, and a symmetric
    // map stays symmetric. Clear of its images, each orbit has one cell in
    // the block, whose level its images take: the block turned onto each.
    const CellRect place = OnMap(CellRect{column, row, block.columns, block.rows});
    if (place.columns == 0) {
        return 0;
    }
    const auto inPlace = [&](const MapCell& cell) {
        return cell.column >= place.column && cell.column < place.column + place.columns && cell.row >= place.row &&
               cell.row < place.row + place.rows;
    };
    RectImage images[4];
    const int count = MirrorRects(mirror, place, images);
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    ForEachCellOnce(images, count, [&](int c, int r) {
        const MapCell source = MirrorSource(mirror, c, r);
        MapCell orbit[4];
        const int members = MirrorImages(mirror, source.column, source.row, orbit);
        const MapCell* from = std::find_if(orbit, orbit + members, inPlace);
        if (from == orbit + members) {
            return;  // (cannot be: the cell is an image of one in the block)
        }
        const int oldHeight = map.HeightAt(c, r);
        const int height = PaintedHeight(oldHeight, seaLevel, reduce, PaintTool::kSet,
                                         block.levels[BlockIndex(from->column - column, from->row - row, block.rows)]);
        if (height != oldHeight) {
            map.SetHeight(c, r, height);
            ++changed;
        }
    });
    return changed;
}

int PaintCells(TerrainMap& map, const CellRect& rect, PaintTool tool, int level, bool reduce, Mirror mirror)
{
    RectImage images[4];
    const int count = MirrorRects(mirror, OnMap(rect), images);
    const int seaLevel = map.SeaLevel();
    int changed = 0;
    ForEachCellOnce(images, count, [&](int c, int r) {
        const int oldHeight = map.HeightAt(c, r);
        const int height = PaintedHeight(oldHeight, seaLevel, reduce, tool, level);
        if (height != oldHeight) {
            map.SetHeight(c, r, height);
            ++changed;
        }
    });
    return changed;
}

namespace {

bool Overlap(const CellRect& a, const CellRect& b)
{
    return a.column < b.column + b.columns && b.column < a.column + a.columns && a.row < b.row + b.rows &&
           b.row < a.row + a.rows;
}

CellRect Around(const CellRect& a, const CellRect& b)
{
    const int left = std::min(a.column, b.column);
    const int top = std::min(a.row, b.row);
    const int right = std::max(a.column + a.columns, b.column + b.columns);
    const int bottom = std::max(a.row + a.rows, b.row + b.rows);
    return CellRect{left, top, right - left, bottom - top};
}

}  // namespace

int TurnCells(TerrainMap& map, const CellRect& rect, BlockTurn turn, bool reduce, Mirror mirror)
{
    HeightGrid before;
    CopyHeights(map, before);
    RectImage images[4];
    int count = MirrorRects(mirror, OnMap(rect), images);
    CellRect places[4];
    for (int i = 0; i < count; ++i) {
        places[i] = OnMap(images[i].rect);
    }
    // A rectangle that overlaps an image turns with it as one: the smallest
    // rectangle round both, which is its own image under the mirror (the
    // mirror's axes run through its middle), so turning it keeps a
    // symmetric map symmetric. Merged until no two places overlap.
    for (bool merged = true; merged;) {
        merged = false;
        for (int i = 0; i < count && !merged; ++i) {
            for (int j = i + 1; j < count && !merged; ++j) {
                if (Overlap(places[i], places[j])) {
                    places[i] = Around(places[i], places[j]);
                    places[j] = places[--count];
                    merged = true;
                }
            }
        }
    }
    // Every block lifted from the map as it was, then put back turned.
    LevelBlock blocks[4];
    for (int i = 0; i < count; ++i) {
        CopyLevels(map, places[i], reduce, blocks[i]);
        TurnBlock(blocks[i], turn);
    }
    for (int i = 0; i < count; ++i) {
        PutLevels(map, blocks[i], places[i].column, places[i].row, reduce);
    }
    return ChangedSince(map, before);
}

int MakeSymmetric(TerrainMap& map, Mirror mirror)
{
    int changed = 0;
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            const MapCell source = MirrorSource(mirror, column, row);
            const int height = map.HeightAt(source.column, source.row);
            if (height != map.HeightAt(column, row)) {
                map.SetHeight(column, row, height);
                ++changed;
            }
        }
    }
    return changed;
}

}  // namespace zrdconv
