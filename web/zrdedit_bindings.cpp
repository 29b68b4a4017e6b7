// The map editor's binding: plain C functions over the library, for the
// page's JavaScript. The page only moves bytes between the user's files,
// these functions and the screen; every byte it saves and every gray it
// shows comes from here.
//
// There is one map at a time. Buffers handed to the page (the view, the
// map's bytes, an encoded bitmap, a message) stay valid until the next
// call that changes them.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

#ifdef __EMSCRIPTEN__
#include <emscripten/emscripten.h>
#else
// Built natively for the tests, which run it under the sanitizers.
#define EMSCRIPTEN_KEEPALIVE
#endif

#include <zrdconv/bitmap_writer.h>
#include <zrdconv/terrain_model.h>
#include <zrdconv/terrain_picture.h>
#include <zrdconv/file_kind.h>
#include <zrdconv/gray_raster.h>
#include <zrdconv/map_facts.h>
#include <zrdconv/map_patch.h>
#include <zrdconv/map_shaping.h>
#include <zrdconv/mirror.h>
#include <zrdconv/picture.h>
#include <zrdconv/picture_fit.h>
#include <zrdconv/terrain_generator.h>
#include <zrdconv/terrain_map.h>
#include <zrdconv/terrain_view.h>

#include "command_messages.h"

namespace {

using namespace zrdconv;

// Everything the page's calls keep between them.
struct PageState {
    TerrainMap* map = nullptr;  // the map being edited
    std::uint8_t raster[kRasterSize];
    std::uint8_t view[kRasterSize * 4];    // RGBA, the top line first
    std::uint8_t relief[kRasterSize * 4];  // the 3D view's cells: colour and level
    std::uint8_t heights[kMapCells];       // zrd_heights()
    HeightGrid strokeStart;  // the heights as the stroke in progress began
    std::uint8_t* bitmap = nullptr;
    std::size_t bitmapSize = 0;
    std::uint8_t* exported = nullptr;  // ZRDEXPORT's file, made last
    std::size_t exportedSize = 0;
    std::size_t exportedRoom = 0;
    char message[messages::kLineSize] = "";
    FittedGrays fitted;  // the picture being imported, fitted to the map
    std::uint32_t fittedWidth = 0;
    std::uint32_t fittedHeight = 0;
    TerrainMap* preview = nullptr;  // a map drawn aside: a preview, a kept map
    std::uint8_t newMap[kMapImageSize];    // New map's, until it is opened
    char newMapLine[messages::kLineSize] = "";  // what ZRDGEN says of it
    std::uint16_t brushCells[kMapCells];  // the cells of the last brush asked for
    LevelBlock clipboard;  // the levels copied
    LevelBlock floating;   // the pasted levels, until they are placed
};
PageState page;

// Whether a brush shape's, a paint tool's or a turn's number is one of
// them (a mirror's: ValidMirror).
bool ValidShape(int shape) { return shape == 0 || shape == 1; }
bool ValidTool(int tool) { return tool >= 0 && tool <= static_cast<int>(PaintTool::kLower); }
bool ValidTurn(int turn) { return turn >= 0 && turn <= static_cast<int>(BlockTurn::kHalfTurn); }

// The map drawn aside, made of `size` bytes of a map (as zrd_load takes
// them), or null when memory for it cannot be had.
TerrainMap* PreviewOf(const std::uint8_t* bytes, std::size_t size)
{
    if (page.preview == nullptr) {
        page.preview = new (std::nothrow) TerrainMap;
    }
    if (page.preview == nullptr || page.preview->Assign(bytes, size) != MapResult::kOk) {
        return nullptr;
    }
    return page.preview;
}

// Every call that names a cell checks that it is on the map (CellOnMap),
// and does nothing (or answers -1) for one off it.

// A message without the newline that ends the commands' lines.
void SetMessage(const char* line)
{
    (void)std::snprintf(page.message, sizeof page.message, "%s", line);
    const std::size_t length = std::strlen(page.message);
    if (length > 0 && page.message[length - 1] == '\n') {
        page.message[length - 1] = '\0';
    }
}

// The page's reader of the picture being fitted (Module.readPicture, set
// by the page's worker): the next bytes, at most `count`, at `out`; how
// many, or -1 for a read error.
#ifdef __EMSCRIPTEN__
EM_JS(std::ptrdiff_t, ReadPagePicture, (std::uint8_t* out, std::size_t count), {
    return Module.readPicture(out, count);
});
#else
std::ptrdiff_t ReadPagePicture(std::uint8_t* /*out*/, std::size_t /*count*/) { return -1; }
#endif

std::ptrdiff_t ReadPicturePiece(void* /*context*/, std::uint8_t* out, std::size_t count)
{
    return ReadPagePicture(out, count);
}

// Sets the fit's outcome: its size, or ZRDPATCH's error line.
int TakeFit(const PictureStatus& picture)
{
    if (picture.result != PictureResult::kOk) {
        char line[sizeof page.message];
        messages::PictureErrorLine(picture, line, sizeof line);
        SetMessage(line);
        page.fittedWidth = page.fittedHeight = 0;
        return -1;
    }
    page.fittedWidth = picture.width;
    page.fittedHeight = picture.height;
    return 0;
}

}  // namespace

extern "C" {

// The map's shape and ranges, which the page takes from here: columns,
// rows, the highest height and the highest sea level (the byte's).
EMSCRIPTEN_KEEPALIVE int zrd_map_columns() { return kMapColumns; }
EMSCRIPTEN_KEEPALIVE int zrd_map_rows() { return kMapRows; }
EMSCRIPTEN_KEEPALIVE int zrd_max_height() { return static_cast<int>(kMaxHeight); }
EMSCRIPTEN_KEEPALIVE int zrd_max_sea_level() { return std::numeric_limits<std::uint8_t>::max(); }
// The largest map file that is read, as ZRDPATCH reads it.
EMSCRIPTEN_KEEPALIVE double zrd_max_map_size() { return static_cast<double>(kMaxMapFile); }

// Takes `size` bytes as the map, as ZRDPATCH reads a map file: a short one
// is extended with zeros, bytes after the image are kept. Returns 0, or -1
// with zrd_message() set; the map before stays then.
EMSCRIPTEN_KEEPALIVE int zrd_load(const std::uint8_t* data, std::size_t size)
{
    if (page.map == nullptr) {
        page.map = new (std::nothrow) TerrainMap;
        if (page.map == nullptr) {
            SetMessage(messages::kNoMemory);
            return -1;
        }
    }
    switch (page.map->Assign(data, size)) {
    case MapResult::kOk: return 0;
    case MapResult::kNoMemory: SetMessage(messages::kNoMemory); return -1;
    default: SetMessage(messages::kCannotOpenMap); return -1;
    }
}

// Refuses a map file too large to read, with ZRDPATCH's message.
EMSCRIPTEN_KEEPALIVE int zrd_refuse_map()
{
    SetMessage(messages::kCannotOpenMap);
    return -1;
}

// Sets ZRDPATCH's message for memory the page could not have.
EMSCRIPTEN_KEEPALIVE int zrd_no_memory()
{
    SetMessage(messages::kNoMemory);
    return -1;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_map_data() { return page.map->Bytes(); }
EMSCRIPTEN_KEEPALIVE std::size_t zrd_map_size() { return page.map->Size(); }

// What ZRDCONV reports: the gray of the sea level in that view.
EMSCRIPTEN_KEEPALIVE int zrd_sea_level_gray(int reduce) { return SeaLevelGray(*page.map, reduce != 0); }

// The map's sea-level byte, 0-255.
EMSCRIPTEN_KEEPALIVE int zrd_sea_level() { return page.map->SeaLevel(); }

// The size of a whole map image; a file of another size is read as
// ZRDPATCH reads it (extended with zeros, or its tail kept).
EMSCRIPTEN_KEEPALIVE double zrd_map_image_size() { return static_cast<double>(kMapImageSize); }

// The map as RGBA pixels, the top line first: ZRDCONV's picture (view 0)
// or the terrain view (view 1).
static const std::uint8_t* ViewOf(const TerrainMap& map, int reduce, int terrain)
{
    if (terrain != 0) {
        BuildTerrainView(map, reduce != 0, page.view);
        return page.view;
    }
    BuildGrayRaster(map, reduce != 0, page.raster);
    std::uint8_t* out = page.view;
    for (int line = 0; line < kRasterHeight; ++line) {
        const std::uint8_t* in = page.raster + static_cast<std::size_t>(kRasterHeight - 1 - line) * kRasterWidth;
        for (int column = 0; column < kRasterWidth; ++column, out += 4) {
            out[0] = out[1] = out[2] = in[column];
            out[3] = 255;
        }
    }
    return page.view;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_view(int reduce, int terrain)
{
    return ViewOf(*page.map, reduce, terrain);
}

// A new map, as ZRDGEN makes it: generated terrain from `seed` (a whole
// number below 2^32), `land` percent, roughness `rough`, sea level `sea`
// and `mirror` (0 none, 1 x, 2 y, 3 xy, 4 c), or with `flat` land at
// `height`. It is made aside, for zrd_new_map_view to show and
// zrd_take_new_map to open. Returns the cells above the sea, or -1 for a
// value out of its range.
EMSCRIPTEN_KEEPALIVE int zrd_new_map(int flat, double seed, int land, int rough, int sea, int mirror, int height)
{
    page.newMapLine[0] = '\0';
    if (flat != 0) {
        const int above = GenerateFlat(height, sea, page.newMap);
        if (above >= 0) {
            messages::FlatLine(height, above, page.newMapLine, sizeof page.newMapLine);
        }
        return above;
    }
    if (!(seed >= 0 && seed <= static_cast<double>(kMaxSeed)) || !ValidMirror(mirror)) {
        return -1;
    }
    TerrainSettings settings;
    settings.seed = static_cast<std::uint32_t>(seed);
    settings.landPercent = land;
    settings.roughness = rough;
    settings.seaLevel = sea;
    settings.mirror = static_cast<Mirror>(mirror);
    const int above = GenerateTerrain(settings, page.newMap);
    if (above >= 0) {
        messages::GeneratedLine(settings.seed, above, page.newMapLine, sizeof page.newMapLine);
    }
    return above;
}

// What ZRDGEN prints of the map zrd_new_map made last, without its line
// end ("" when it made none).
EMSCRIPTEN_KEEPALIVE const char* zrd_new_map_line()
{
    const std::size_t length = std::strlen(page.newMapLine);
    if (length > 0 && page.newMapLine[length - 1] == '\n') {
        page.newMapLine[length - 1] = '\0';
    }
    return page.newMapLine;
}

// The new map in the view zrd_view gives of the open one; null when there
// is no memory for it.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_new_map_view(int reduce, int terrain)
{
    const TerrainMap* const made = PreviewOf(page.newMap, kMapImageSize);
    return made != nullptr ? ViewOf(*made, reduce, terrain) : nullptr;
}

// Opens the new map in place of the open one: 0, or -1 with ZRDPATCH's
// message when memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE int zrd_take_new_map() { return zrd_load(page.newMap, kMapImageSize); }

// The ranges of the new map's settings.
EMSCRIPTEN_KEEPALIVE double zrd_max_seed() { return static_cast<double>(kMaxSeed); }
EMSCRIPTEN_KEEPALIVE int zrd_max_land_percent() { return kMaxLandPercent; }
EMSCRIPTEN_KEEPALIVE int zrd_min_roughness() { return kMinRoughness; }
EMSCRIPTEN_KEEPALIVE int zrd_max_roughness() { return kMaxRoughness; }
EMSCRIPTEN_KEEPALIVE int zrd_max_new_sea_level() { return kMaxGeneratedSeaLevel; }

// The view (as zrd_view) of another map's bytes, read as zrd_load reads
// them, leaving the open map as it is: the pictures of the maps the
// browser keeps. Null when the bytes cannot be taken (no memory).
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_view_of(const std::uint8_t* data, std::size_t size, int reduce, int terrain)
{
    const TerrainMap* const kept = PreviewOf(data, std::min(size, kMapImageSize));
    return kept != nullptr ? ViewOf(*kept, reduce, terrain) : nullptr;
}

// The 3D view's cells, the top line first: each cell's colour (red,
// green, blue) and the level it stands at, in the view with or without
// reduce.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_relief(int reduce)
{
    BuildRelief(*page.map, reduce != 0, page.relief);
    return page.relief;
}

// The legend's colour, as 0xRRGGBB, of a height (0-31) or of the sea (-1)
// in the gray view (0) or the terrain view (1).
EMSCRIPTEN_KEEPALIVE int zrd_legend_color(int height, int reduce, int terrain)
{
    const int seaLevel = page.map->SeaLevel();
    Rgb color;
    if (terrain != 0) {
        color = TerrainColor(height < 0 ? std::min(seaLevel, static_cast<int>(kMaxHeight)) : height, seaLevel,
                             reduce != 0);
    } else {
        const int gray = height < 0 ? std::min(SeaLevelGray(*page.map, reduce != 0), 255)
                                    : ShownLevel(height, seaLevel, reduce != 0) * kGrayPerHeight;
        color = Rgb{static_cast<std::uint8_t>(gray), static_cast<std::uint8_t>(gray), static_cast<std::uint8_t>(gray)};
    }
    return color.red << 16 | color.green << 8 | color.blue;
}

// Sets the map's sea-level byte, 0-255.
EMSCRIPTEN_KEEPALIVE void zrd_set_sea_level(int seaLevel)
{
    if (seaLevel >= 0 && seaLevel <= 255) {
        page.map->SetSeaLevel(seaLevel);
    }
}

// A stroke begins: the tools that look at the map see it as it is now.
EMSCRIPTEN_KEEPALIVE void zrd_stroke_begin() { CopyHeights(*page.map, page.strokeStart); }

// Smooth and Flatten, one cell of a stroke: the mean of its neighbourhood,
// or the height of the cell where the stroke began, as the stroke found
// them. Return 1 when the cell's height changed.
EMSCRIPTEN_KEEPALIVE int zrd_smooth(int column, int row)
{
    if (!CellOnMap(column, row)) {
        return 0;
    }
    const int oldHeight = page.map->HeightAt(column, row);
    const int height = SmoothedHeight(page.strokeStart, column, row);
    page.map->SetHeight(column, row, height);
    return height != oldHeight ? 1 : 0;
}

EMSCRIPTEN_KEEPALIVE int zrd_flatten(int column, int row, int startColumn, int startRow)
{
    if (!CellOnMap(column, row) || !CellOnMap(startColumn, startRow)) {
        return 0;
    }
    const int oldHeight = page.map->HeightAt(column, row);
    const int height = page.strokeStart[GridIndex(startColumn, startRow)];
    page.map->SetHeight(column, row, height);
    return height != oldHeight ? 1 : 0;
}

// Fill from a cell and, with a mirror (0 none, 1 x, 2 y, 3 xy, 4 c), from
// each of its images: how many heights changed.
EMSCRIPTEN_KEEPALIVE int zrd_fill(int column, int row, int level, int reduce, int mirror)
{
    if (!CellOnMap(column, row) || level < 0 || level > static_cast<int>(kMaxHeight) || !ValidMirror(mirror)) {
        return 0;
    }
    return FillLevel(*page.map, column, row, level, reduce != 0, static_cast<Mirror>(mirror));
}

// The brushes' sizes.
EMSCRIPTEN_KEEPALIVE int zrd_min_brush_size() { return kMinBrushSize; }
EMSCRIPTEN_KEEPALIVE int zrd_max_brush_size() { return kMaxBrushSize; }

// The cells a brush (`shape` 0 square, 1 round; an odd `size`) covers at a
// cell, with their images under `mirror`, each once: how many, listed as
// c * 64 + r at zrd_brush_cell_list().
EMSCRIPTEN_KEEPALIVE int zrd_brush_cells(int shape, int size, int mirror, int column, int row)
{
    if (!ValidShape(shape) || !ValidMirror(mirror)) {
        return 0;
    }
    return BrushCells(static_cast<BrushShape>(shape), size, static_cast<Mirror>(mirror), column, row, page.brushCells);
}
EMSCRIPTEN_KEEPALIVE const std::uint16_t* zrd_brush_cell_list() { return page.brushCells; }

// The level height `height` shows in the view: the legend's swatches.
EMSCRIPTEN_KEEPALIVE int zrd_shown_level(int height, int reduce)
{
    return ShownLevel(std::clamp(height, 0, static_cast<int>(kMaxHeight)), page.map->SeaLevel(), reduce != 0);
}

// Copies the levels of a rectangle of cells (its part on the map) as the
// view shows them: how many cells were copied.
EMSCRIPTEN_KEEPALIVE int zrd_copy(int column, int row, int columns, int rows, int reduce)
{
    CopyLevels(*page.map, CellRect{column, row, columns, rows}, reduce != 0, page.clipboard);
    return page.clipboard.columns * page.clipboard.rows;
}

// Takes the copied levels up as the floating block: 1, or 0 when nothing
// was copied. Its size is zrd_floating_columns x zrd_floating_rows.
EMSCRIPTEN_KEEPALIVE int zrd_float_copy()
{
    if (page.clipboard.columns == 0) {
        return 0;
    }
    page.floating = page.clipboard;
    return 1;
}
EMSCRIPTEN_KEEPALIVE int zrd_floating_columns() { return page.floating.columns; }
EMSCRIPTEN_KEEPALIVE int zrd_floating_rows() { return page.floating.rows; }

// Turns the floating block (0 left to right, 1 top to bottom, 2 half round).
EMSCRIPTEN_KEEPALIVE void zrd_turn_floating(int turn)
{
    if (ValidTurn(turn)) {
        TurnBlock(page.floating, static_cast<BlockTurn>(turn));
    }
}

// Raises (by > 0) or lowers the floating block's levels by `by`.
EMSCRIPTEN_KEEPALIVE void zrd_raise_floating(int by)
{
    RaiseLevels(page.floating, std::clamp(by, -static_cast<int>(kMaxHeight), static_cast<int>(kMaxHeight)));
}

// The edits of a selection or a block act on its images under `mirror` (0
// none, 1 x, 2 y, 3 xy, 4 around the centre) too; another number is none.
Mirror MirrorOf(int mirror) { return ValidMirror(mirror) ? static_cast<Mirror>(mirror) : Mirror::kNone; }

// Puts the floating block's levels into the map with its top left cell at
// (column, row), and its images under `mirror`, the cells off the map
// dropped: how many heights changed.
EMSCRIPTEN_KEEPALIVE int zrd_place_floating(int column, int row, int reduce, int mirror)
{
    return PlaceLevels(*page.map, page.floating, column, row, reduce != 0, MirrorOf(mirror));
}

// The view (as zrd_view) of the map with the floating block (and its
// images) placed at (column, row), the map itself unchanged; null without
// memory for it.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_floating_view(int column, int row, int reduce, int terrain, int mirror)
{
    TerrainMap* const placed = PreviewOf(page.map->Bytes(), kMapImageSize);
    if (placed == nullptr) {
        return nullptr;
    }
    (void)PlaceLevels(*placed, page.floating, column, row, reduce != 0, MirrorOf(mirror));
    return ViewOf(*placed, reduce, terrain);
}

// Paints every cell of a rectangle (its part on the map) and of its images
// with a tool (0 set to `level`, 1 raise, 2 lower): how many heights
// changed.
EMSCRIPTEN_KEEPALIVE int zrd_paint_cells(int column, int row, int columns, int rows, int tool, int level, int reduce,
                                         int mirror)
{
    if (!ValidTool(tool) || level < 0 || level > static_cast<int>(kMaxHeight)) {
        return 0;
    }
    return PaintCells(*page.map, CellRect{column, row, columns, rows}, static_cast<PaintTool>(tool), level,
                      reduce != 0, MirrorOf(mirror));
}

// Turns the cells of a rectangle and of its images where they stand (as
// zrd_turn_floating): how many heights changed.
EMSCRIPTEN_KEEPALIVE int zrd_turn_cells(int column, int row, int columns, int rows, int turn, int reduce, int mirror)
{
    if (!ValidTurn(turn)) {
        return 0;
    }
    return TurnCells(*page.map, CellRect{column, row, columns, rows}, static_cast<BlockTurn>(turn), reduce != 0,
                     MirrorOf(mirror));
}

// The `index`th image of a cell under `mirror` (0 the cell itself), as
// column * 64 + row, or -1 past the last (or for a cell off the map).
EMSCRIPTEN_KEEPALIVE int zrd_mirror_image(int mirror, int column, int row, int index)
{
    MapCell images[4];
    const int copies = MirrorImages(MirrorOf(mirror), column, row, images);
    return index >= 0 && index < copies ? images[index].column * kMapRows + images[index].row : -1;
}

// Copies the part of the map a mirror copies from onto its images: how
// many heights changed (0 for no mirror).
EMSCRIPTEN_KEEPALIVE int zrd_make_symmetric(int mirror) { return MakeSymmetric(*page.map, MirrorOf(mirror)); }

// The map's facts for the current mirror, as 16 numbers: land, highest,
// lowest, islands, largest island; the cells differing under x, y, xy and
// around the centre; the number of sides and the land on each of four.
EMSCRIPTEN_KEEPALIVE const std::int32_t* zrd_facts(int mirror)
{
    static std::int32_t numbers[16];
    const MapFacts facts = FactsOf(*page.map, MirrorOf(mirror));
    const std::int32_t values[16] = {facts.land, facts.highest, facts.lowest, facts.islands, facts.largestIsland,
                                     facts.differing[0], facts.differing[1], facts.differing[2], facts.differing[3],
                                     facts.sides, facts.landBySide[0], facts.landBySide[1], facts.landBySide[2],
                                     facts.landBySide[3], 0, 0};
    std::copy(values, values + 16, numbers);
    return numbers;
}

EMSCRIPTEN_KEEPALIVE int zrd_height_at(int column, int row)
{
    return CellOnMap(column, row) ? page.map->HeightAt(column, row) : -1;
}

// The level a cell shows in that view: its height, or with reduce its
// height above the sea level.
EMSCRIPTEN_KEEPALIVE int zrd_level_at(int column, int row, int reduce)
{
    return CellOnMap(column, row) ? ShownLevel(page.map->HeightAt(column, row), page.map->SeaLevel(), reduce != 0)
                               : -1;
}

// Sets a cell's height (0-31) as it was before or after a step, for undo
// and redo; only its height bits change.
EMSCRIPTEN_KEEPALIVE void zrd_set_height(int column, int row, int height)
{
    if (CellOnMap(column, row) && height >= 0 && height <= static_cast<int>(kMaxHeight)) {
        page.map->SetHeight(column, row, height);
    }
}

// Every cell's height, column after column (cell c * 64 + r), in a buffer
// that the next call fills again: what an import changed is told from two.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_heights()
{
    for (int column = 0; column < kMapColumns; ++column) {
        for (int row = 0; row < kMapRows; ++row) {
            page.heights[GridIndex(column, row)] = static_cast<std::uint8_t>(page.map->HeightAt(column, row));
        }
    }
    return page.heights;
}

// Paints one cell: tool 0 sets the shown level to `level`, 1 raises and 2
// lowers it by one. Returns 1 when the cell's height changed.
EMSCRIPTEN_KEEPALIVE int zrd_paint(int column, int row, int tool, int level, int reduce)
{
    if (!CellOnMap(column, row) || tool < 0 || tool > 2) {
        return 0;
    }
    const int oldHeight = page.map->HeightAt(column, row);
    const int height = PaintedHeight(oldHeight, page.map->SeaLevel(), reduce != 0, static_cast<PaintTool>(tool), level);
    page.map->SetHeight(column, row, height);
    return height != oldHeight ? 1 : 0;
}

// Puts the heights of a picture (`size` bytes of BMP, PNG or PNM) into the
// map, as ZRDPATCH does. Returns how many heights changed, with ZRDPATCH's
// report in zrd_message(), or -1 with its error line there; the map is
// unchanged then.
EMSCRIPTEN_KEEPALIVE int zrd_import(const std::uint8_t* data, std::size_t size, int reduce)
{
    std::uint8_t gray[kMapCells];
    const PictureStatus picture = DecodePicture(data, size, GrayTarget{kMapColumns, kMapRows, gray, kMapRows, 1});
    if (picture.result != PictureResult::kOk) {
        char line[sizeof page.message];
        messages::PictureErrorLine(picture, line, sizeof line);
        SetMessage(line);
        return -1;
    }
    const int changed = PatchHeights(*page.map, gray, reduce != 0);
    char line[sizeof page.message];
    messages::ChangedLine(changed, line, sizeof line);
    SetMessage(line);
    return changed;
}

// Reads a picture of any size (`size` bytes of BMP, PNG or PNM) and fits it
// to the map, as ZRDPATCH "/f" does, for zrd_fit_preview and zrd_fit_import.
// Returns 0, with its size in zrd_fit_width/zrd_fit_height, or -1 with
// ZRDPATCH's error line in zrd_message().
EMSCRIPTEN_KEEPALIVE int zrd_fit(const std::uint8_t* data, std::size_t size)
{
    return TakeFit(DecodeFittedPicture(data, size, FitSizes::kAny, page.fitted));
}
// The same for a picture of `size` bytes read a piece at a time through
// Module.readPicture, as ZRDPATCH "/f" reads a file: what is held is a
// window of it, whatever its size.
EMSCRIPTEN_KEEPALIVE int zrd_fit_stream(double size)
{
    // A file's size is a whole number below 2^53; beyond the limit it only
    // needs to stay beyond it.
    const std::uint64_t bytes =
        size > static_cast<double>(kMaxFitFile) ? kMaxFitFile + 1 : static_cast<std::uint64_t>(size);
    return TakeFit(FitPictureStream(ReadPicturePiece, nullptr, bytes, FitSizes::kAny, page.fitted));
}
// The fitted values (8192 of 16 bits, cell c * 64 + r), to hand from one
// instance of the module to another; zrd_fit_taken says their picture's
// size once they are in place.
EMSCRIPTEN_KEEPALIVE std::uint16_t* zrd_fitted_values() { return page.fitted.data(); }
EMSCRIPTEN_KEEPALIVE void zrd_fit_taken(int width, int height)
{
    page.fittedWidth = static_cast<std::uint32_t>(width);
    page.fittedHeight = static_cast<std::uint32_t>(height);
}

EMSCRIPTEN_KEEPALIVE int zrd_fit_width() { return static_cast<int>(page.fittedWidth); }
EMSCRIPTEN_KEEPALIVE int zrd_fit_height() { return static_cast<int>(page.fittedHeight); }

// The view (as zrd_view) of the map that zrd_fit_import would make, or
// null when memory for it cannot be had.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_fit_preview(int stretch, int reduce, int terrain)
{
    TerrainMap* const patched = PreviewOf(page.map->Bytes(), kMapImageSize);
    if (patched == nullptr) {
        return nullptr;
    }
    (void)PatchFitted(*patched, page.fitted, stretch != 0, reduce != 0);
    return ViewOf(*patched, reduce, terrain);
}

// Puts the fitted picture's heights into the map as ZRDPATCH "/f" does,
// with "/s" as `stretch` and "/r" as `reduce`. Returns how many heights
// changed, with ZRDPATCH's report in zrd_message().
EMSCRIPTEN_KEEPALIVE int zrd_fit_import(int stretch, int reduce)
{
    const int changed = PatchFitted(*page.map, page.fitted, stretch != 0, reduce != 0);
    char line[sizeof page.message];
    messages::ChangedLine(changed, line, sizeof line);
    SetMessage(line);
    return changed;
}

EMSCRIPTEN_KEEPALIVE const char* zrd_message() { return page.message; }

// What a file handed to the page is, by its name (UTF-8, ended by a 0)
// and first bytes (file_kind.h): 0 a map, 1 a picture, 2 JPEG, 3 GIF,
// 4 WebP, 5 TIFF, 6 text.
EMSCRIPTEN_KEEPALIVE int zrd_file_kind(const char* name, const std::uint8_t* data, std::size_t size)
{
    return static_cast<int>(FileKindOf(name, data, size));
}
EMSCRIPTEN_KEEPALIVE int zrd_file_kind_bytes() { return static_cast<int>(kFileKindBytes); }
// Encodes the bitmap ZRDCONV writes for the map. Returns its size, or 0
// with zrd_message() set.
EMSCRIPTEN_KEEPALIVE std::size_t zrd_encode_bitmap(int reduce)
{
    BuildGrayRaster(*page.map, reduce != 0, page.raster);
    const std::uint32_t size = BitmapFileSize(kRasterWidth, kRasterHeight, 1);
    if (page.bitmap == nullptr) {
        page.bitmap = new (std::nothrow) std::uint8_t[size];
        if (page.bitmap == nullptr) {
            SetMessage(messages::kNoMemory);
            return 0;
        }
    }
    page.bitmapSize = 0;
    const auto append = [](void*, const std::uint8_t* bytes, std::size_t count) {
        std::memcpy(page.bitmap + page.bitmapSize, bytes, count);
        page.bitmapSize += count;
        return 0;
    };
    if (EncodeBitmap(page.raster, kRasterWidth, kRasterHeight, 1, append, nullptr) != 0 || page.bitmapSize != size) {
        SetMessage(messages::kCannotWriteBitmap);
        return 0;
    }
    return page.bitmapSize;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_bitmap_data() { return page.bitmap; }

// ZRDEXPORT's settings, by number: 0 and 1 the scale's range, 2 and 3 the
// lift's, 4 a picture's scale, 5 a model's and 6 its lift when not given.
EMSCRIPTEN_KEEPALIVE int zrd_export_setting(int which)
{
    static const int kSettings[] = {kMinPictureScale, kMaxPictureScale, kMinLift,    kMaxLift,
                                    kDefaultPictureScale, kDefaultModelScale, kDefaultLift};
    return which >= 0 && which < 7 ? kSettings[which] : 0;
}

// Why an export was refused, in ZRDEXPORT's words: the kind, or the
// value out of its range.
void RefuseExport(int kind, int scale)
{
    if (kind < 0 || kind > 2) {
        SetMessage(messages::kExportKinds);
        return;
    }
    const bool scaleOut = scale < kMinPictureScale || scale > kMaxPictureScale;
    char line[sizeof page.message];
    messages::SwitchRangeLine(scaleOut ? "/scale" : "/lift", scaleOut ? kMinPictureScale : kMinLift,
                              scaleOut ? kMaxPictureScale : kMaxLift, line, sizeof line);
    SetMessage(line);
}

// Makes the file ZRDEXPORT writes of the map: `kind` 0 the terrain picture
// (PNG), 1 the model to print (STL), 2 the model for viewers (GLB), with
// /r as `reduce`, /scale and /lift. Returns its size, or 0 with
// zrd_message() set.
EMSCRIPTEN_KEEPALIVE std::size_t zrd_export(int kind, int reduce, int scale, int lift)
{
    page.exportedSize = 0;
    if (kind == 0) {
        const auto append = [](void*, const std::uint8_t* bytes, std::size_t count) {
            if (count > page.exportedRoom - page.exportedSize) {
                const std::size_t room = std::max(page.exportedRoom * 2, page.exportedSize + count + 65536);
                auto* grown = static_cast<std::uint8_t*>(std::realloc(page.exported, room));
                if (grown == nullptr) {
                    return -1;
                }
                page.exported = grown;
                page.exportedRoom = room;
            }
            std::memcpy(page.exported + page.exportedSize, bytes, count);
            page.exportedSize += count;
            return 0;
        };
        const int encoded = EncodeTerrainPng(*page.map, reduce != 0, scale, append, nullptr);
        if (encoded != 0) {
            page.exportedSize = 0;
            if (encoded == kPictureRefused) {
                RefuseExport(kind, scale);
            } else {
                SetMessage(messages::kNoMemory);
            }
        }
        return page.exportedSize;
    }
    if ((kind != 1 && kind != 2) || !ValidModel(scale, lift)) {
        RefuseExport(kind, scale);
        return 0;
    }
    const std::size_t room = kind == 1 ? kStlSize : kMaxGlbSize;
    if (page.exportedRoom < room) {
        auto* grown = static_cast<std::uint8_t*>(std::realloc(page.exported, room));
        if (grown == nullptr) {
            SetMessage(messages::kNoMemory);
            return 0;
        }
        page.exported = grown;
        page.exportedRoom = room;
    }
    page.exportedSize = kind == 1 ? (WriteStl(*page.map, reduce != 0, scale, lift, page.exported) != 0 ? kStlSize : 0)
                                  : WriteGlb(*page.map, reduce != 0, scale, lift, page.exported);
    return page.exportedSize;
}

EMSCRIPTEN_KEEPALIVE const std::uint8_t* zrd_export_data() { return page.exported; }

}  // extern "C"
