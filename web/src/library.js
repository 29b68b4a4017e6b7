// The library compiled to WebAssembly (createZrdEdit, zrdedit_bindings.cpp):
// every byte the page shows or saves comes from here, and every rule of the
// map and picture formats is its own. This only moves bytes in and out.

// The map's shape and ranges, as the library states them.
export { CELLS, COLUMNS, MAX_BRUSH, MAX_HEIGHT, MAX_SEA_LEVEL, MIN_BRUSH, ROWS } from "./map-limits.js";
import { CELLS, COLUMNS, MAX_HEIGHT, ROWS } from "./map-limits.js";

// The brushes' shapes, the mirrors, the painting tools and the turns, as
// the library numbers them.
export const SHAPES = { square: 0, round: 1 };
// The mirrors by the names ZRDGEN's /mirror takes (and the page's
// controls' values).
export const MIRRORS = { none: 0, x: 1, y: 2, xy: 3, c: 4 };
export const PAINT = { set: 0, raise: 1, lower: 2 };
export const TURNS = { leftRight: 0, topBottom: 1, halfTurn: 2 };

// The index of a cell in a step's lists and in heights(): column by column,
// as the map stores its cells.
export const cellIndex = (column, row) => column * ROWS + row;

export function createLibrary(zrd) {
  const message = () => zrd.UTF8ToString(zrd._zrd_message());

  // Calls `use(pointer, length)` with `bytes` copied into the module's
  // memory, and frees them again.
  function withBytes(bytes, use) {
    const pointer = zrd._malloc(Math.max(bytes.length, 1));
    if (pointer === 0) {
      zrd._zrd_no_memory();
      throw new Error(message());
    }
    zrd.HEAPU8.set(bytes, pointer);
    try {
      return use(pointer, bytes.length);
    } finally {
      zrd._free(pointer);
    }
  }

  return {
    maxHeight: MAX_HEIGHT,
    maxMapSize: zrd._zrd_max_map_size(),
    mapImageSize: zrd._zrd_map_image_size(),
    message,

    // Takes `bytes` as the map, as ZRDPATCH reads a map file. Returns
    // false with message() set when it cannot; the map before stays then.
    load: (bytes) => withBytes(bytes, (pointer, length) => zrd._zrd_load(pointer, length)) === 0,
    refuseMap() {
      zrd._zrd_refuse_map();
      return message();
    },
    mapSize: () => zrd._zrd_map_size(),
    mapBytes() {
      const pointer = zrd._zrd_map_data();
      return zrd.HEAPU8.slice(pointer, pointer + zrd._zrd_map_size());
    },
    // The map file in two Blobs: its head, the map itself (what editing
    // changes), and its tail, the bytes after the map (empty for a file of
    // one map's size), which editing never changes.
    mapHead() {
      const pointer = zrd._zrd_map_data();
      return new Blob([zrd.HEAPU8.subarray(pointer, pointer + zrd._zrd_map_image_size())]);
    },
    mapTail() {
      const pointer = zrd._zrd_map_data();
      return new Blob([zrd.HEAPU8.subarray(pointer + zrd._zrd_map_image_size(), pointer + zrd._zrd_map_size())]);
    },

    seaLevel: () => zrd._zrd_sea_level(),
    setSeaLevel: (seaLevel) => zrd._zrd_set_sea_level(seaLevel),
    seaLevelGray: (reduce) => zrd._zrd_sea_level_gray(reduce ? 1 : 0),
    heightAt: (column, row) => zrd._zrd_height_at(column, row),
    levelAt: (column, row, reduce) => zrd._zrd_level_at(column, row, reduce ? 1 : 0),
    setHeight: (column, row, height) => zrd._zrd_set_height(column, row, height),
    // Paints one cell with tool 0 (set), 1 (raise) or 2 (lower).
    paint: (column, row, tool, level, reduce) => zrd._zrd_paint(column, row, tool, level, reduce ? 1 : 0) === 1,
    // Smooth and Flatten see the map as it was when the stroke began.
    strokeBegin: () => zrd._zrd_stroke_begin(),
    smooth: (column, row) => zrd._zrd_smooth(column, row) === 1,
    flatten: (column, row, [startColumn, startRow]) => zrd._zrd_flatten(column, row, startColumn, startRow) === 1,
    // Fills the region of a cell and of each of its images under `mirror`.
    fill: (column, row, level, reduce, mirror = MIRRORS.none) => zrd._zrd_fill(column, row, level, reduce ? 1 : 0, mirror),
    // The cells (cellIndex) a brush of `shape` and `size` covers at a cell,
    // and their images under `mirror`, each once.
    brushCells(shape, size, mirror, column, row) {
      const count = zrd._zrd_brush_cells(shape, size, mirror, column, row);
      const pointer = zrd._zrd_brush_cell_list();
      return new Uint16Array(zrd.HEAPU8.buffer, pointer, count).slice();
    },
    // Whether a brush of this size can be had.
    brushSize: (size) => Number.isInteger(size) && zrd._zrd_brush_cells(0, size, 0, 0, 0) > 0,
    // The level a height shows in the view.
    shownLevel: (height, reduce) => zrd._zrd_shown_level(height, reduce ? 1 : 0),

    // Blocks of cells: `rect` is { column, row, columns, rows }. Copies the
    // levels of its cells as the view shows them (false: none on the map).
    copy: ({ column, row, columns, rows }, reduce) => zrd._zrd_copy(column, row, columns, rows, reduce ? 1 : 0) > 0,
    // Takes the copy up as the floating block: its { columns, rows }, or
    // null when nothing was copied.
    floatCopy: () => (zrd._zrd_float_copy() === 1
      ? { columns: zrd._zrd_floating_columns(), rows: zrd._zrd_floating_rows() } : null),
    turnFloating: (turn) => zrd._zrd_turn_floating(turn),
    // Raises (1) or lowers (-1) the floating block's levels by one.
    raiseFloating: (by) => zrd._zrd_raise_floating(by),
    // Under a mirror (MIRRORS) the edits below act on the rectangle's (or
    // the block's) images too, each turned as its mirror turns the map.
    //
    // Puts the floating block's levels into the map at its top left cell:
    // how many heights changed.
    placeFloating: (column, row, reduce, mirror) => zrd._zrd_place_floating(column, row, reduce ? 1 : 0, mirror),
    // The view (as view()) of the map with the floating block placed.
    floatingView(column, row, reduce, terrain, mirror) {
      const pointer = zrd._zrd_floating_view(column, row, reduce ? 1 : 0, terrain ? 1 : 0, mirror);
      return pointer === 0 ? null : new ImageData(new Uint8ClampedArray(zrd.HEAPU8.buffer, pointer, CELLS * 4),
        COLUMNS, ROWS);
    },
    // Paints every cell of a rectangle with PAINT.set (to `level`), raise
    // or lower; turns its cells where they stand. How many changed.
    paintCells: ({ column, row, columns, rows }, tool, level, reduce, mirror) =>
      zrd._zrd_paint_cells(column, row, columns, rows, tool, level, reduce ? 1 : 0, mirror),
    turnCells: ({ column, row, columns, rows }, turn, reduce, mirror) =>
      zrd._zrd_turn_cells(column, row, columns, rows, turn, reduce ? 1 : 0, mirror),
    // A cell and its images under a mirror: [[column, row], ...].
    mirrorImages(mirror, column, row) {
      const images = [];
      for (let at = zrd._zrd_mirror_image(mirror, column, row, 0), index = 1; at >= 0;
        at = zrd._zrd_mirror_image(mirror, column, row, index++)) {
        images.push([Math.floor(at / ROWS), at % ROWS]);
      }
      return images;
    },
    // Copies the part a mirror copies from onto its images: how many
    // heights changed.
    makeSymmetric: (mirror) => zrd._zrd_make_symmetric(mirror),
    // The map's facts under the mirror at hand: { land, highest, lowest,
    // islands, largestIsland, differing: { x, y, xy, c }, sides: the land
    // on each side of the mirror (2 or 4 numbers; none without one) }.
    facts(mirror) {
      const at = zrd._zrd_facts(mirror) / 4;
      const n = zrd.HEAP32.subarray(at, at + 16);
      return {
        land: n[0], highest: n[1], lowest: n[2], islands: n[3], largestIsland: n[4],
        differing: { x: n[5], y: n[6], xy: n[7], c: n[8] },
        sides: Array.from(n.subarray(10, 10 + n[9])),
      };
    },
    // Every cell's height, in cellIndex() order.
    heights() {
      const pointer = zrd._zrd_heights();
      return zrd.HEAPU8.slice(pointer, pointer + CELLS);
    },

    // The map's picture, top line first: ZRDCONV's grays, or the terrain
    // view's colours. A view of the library's own buffer, valid until the
    // next call.
    view(reduce, terrain) {
      const pointer = zrd._zrd_view(reduce ? 1 : 0, terrain ? 1 : 0);
      return new ImageData(new Uint8ClampedArray(zrd.HEAPU8.buffer, pointer, CELLS * 4), COLUMNS, ROWS);
    },
    // A new map as ZRDGEN makes it, made aside: { flat, seed, land,
    // rough, sea, mirror (MIRRORS), height }. Returns
    // the cells above the sea, or -1 for a value out of range.
    newMap: ({ flat, seed, land, rough, sea, mirror, height }) =>
      zrd._zrd_new_map(flat ? 1 : 0, seed, land, rough, sea, mirror, height),
    newMapView(reduce, terrain) {
      const pointer = zrd._zrd_new_map_view(reduce ? 1 : 0, terrain ? 1 : 0);
      return pointer === 0 ? null : new ImageData(new Uint8ClampedArray(zrd.HEAPU8.buffer, pointer, CELLS * 4),
        COLUMNS, ROWS);
    },
    // Opens the new map in place of the open one; false with message() set
    // when it cannot.
    takeNewMap: () => zrd._zrd_take_new_map() === 0,
    // What ZRDGEN says of the map made last ("Generated with seed 2026:
    // 3277 of 8192 cells above the sea.").
    newMapLine: () => zrd.UTF8ToString(zrd._zrd_new_map_line()),
    maxSeed: zrd._zrd_max_seed(),
    maxLandPercent: zrd._zrd_max_land_percent(),
    minRoughness: zrd._zrd_min_roughness(),
    maxRoughness: zrd._zrd_max_roughness(),
    maxNewSeaLevel: zrd._zrd_max_new_sea_level(),

    // The view of another map's bytes (the first map's worth is enough),
    // as view() draws the open map, which stays as it is; null when there
    // is no memory for it. A copy.
    viewOf(bytes, reduce, terrain) {
      const pointer = withBytes(bytes, (data, length) => zrd._zrd_view_of(data, length, reduce ? 1 : 0, terrain ? 1 : 0));
      return pointer === 0 ? null
        : new ImageData(new Uint8ClampedArray(zrd.HEAPU8.slice(pointer, pointer + CELLS * 4).buffer), COLUMNS, ROWS);
    },
    // The 3D view's cells, the top line first: red, green, blue and the
    // level each stands at. A view of the library's own buffer, valid
    // until the next call.
    relief(reduce) {
      const pointer = zrd._zrd_relief(reduce ? 1 : 0);
      return zrd.HEAPU8.subarray(pointer, pointer + CELLS * 4);
    },
    // The legend's colour of a height (or of the sea, -1) as "#rrggbb".
    legendColor: (height, reduce, terrain) =>
      `#${zrd._zrd_legend_color(height, reduce ? 1 : 0, terrain ? 1 : 0).toString(16).padStart(6, "0")}`,

    // Puts a picture's heights into the map as ZRDPATCH does: how many
    // changed (message() is ZRDPATCH's report), or -1 (message() is its
    // error line).
    importPicture: (bytes, reduce) =>
      withBytes(bytes, (pointer, length) => zrd._zrd_import(pointer, length, reduce ? 1 : 0)),

    // Fits a picture of any size to the map, as ZRDPATCH "/f" does: its
    // size, or null (message() is ZRDPATCH's error line).
    fitPicture(bytes) {
      if (withBytes(bytes, (pointer, length) => zrd._zrd_fit(pointer, length)) !== 0) {
        return null;
      }
      return { width: zrd._zrd_fit_width(), height: zrd._zrd_fit_height() };
    },
    // Takes a fit made elsewhere (another instance of the library): the
    // fitted values' bytes and the picture's size.
    takeFit({ width, height, values }) {
      zrd.HEAPU8.set(values, zrd._zrd_fitted_values());
      zrd._zrd_fit_taken(width, height);
      return { width, height };
    },
    // The view of the map that importing the fitted picture would make, or
    // null when there is no memory for it.
    fitPreview(stretch, reduce, terrain) {
      const pointer = zrd._zrd_fit_preview(stretch ? 1 : 0, reduce ? 1 : 0, terrain ? 1 : 0);
      return pointer === 0 ? null : new ImageData(new Uint8ClampedArray(zrd.HEAPU8.buffer, pointer, CELLS * 4),
        COLUMNS, ROWS);
    },
    // Imports the fitted picture as ZRDPATCH "/f" with "/s" as `stretch`
    // and "/r" as `reduce`: how many heights changed (message() is the
    // report).
    importFitted: (stretch, reduce) => zrd._zrd_fit_import(stretch ? 1 : 0, reduce ? 1 : 0),

    // How many first bytes fileKind looks at.
    fileKindBytes: zrd._zrd_file_kind_bytes(),
    // What a file is by its name and first bytes: "map", "picture", or a
    // kind that cannot be read ("JPEG", "GIF", "WebP", "TIFF", "text").
    fileKind(name, firstBytes) {
      const nameBytes = new TextEncoder().encode(`${name}\0`);
      const kind = withBytes(nameBytes, (namePointer) =>
        withBytes(firstBytes, (pointer, length) => zrd._zrd_file_kind(namePointer, pointer, length)));
      return ["map", "picture", "JPEG", "GIF", "WebP", "TIFF", "text"][kind];
    },

    // ZRDEXPORT's ranges and the values it takes when none are given.
    exportSettings: {
      minScale: zrd._zrd_export_setting(0),
      maxScale: zrd._zrd_export_setting(1),
      minLift: zrd._zrd_export_setting(2),
      maxLift: zrd._zrd_export_setting(3),
      pictureScale: zrd._zrd_export_setting(4),
      modelScale: zrd._zrd_export_setting(5),
      lift: zrd._zrd_export_setting(6),
    },

    // The file ZRDEXPORT writes of the map: `kind` "png", "stl" or "glb";
    // null with message() set.
    exportFile(kind, { reduce, scale, lift }) {
      const size = zrd._zrd_export(["png", "stl", "glb"].indexOf(kind), reduce ? 1 : 0, scale, lift);
      if (size === 0) {
        return null;
      }
      const pointer = zrd._zrd_export_data();
      return zrd.HEAPU8.slice(pointer, pointer + size);
    },

    // The bitmap ZRDCONV writes, or null with message() set.
    encodeBitmap(reduce) {
      const size = zrd._zrd_encode_bitmap(reduce ? 1 : 0);
      if (size === 0) {
        return null;
      }
      const pointer = zrd._zrd_bitmap_data();
      return zrd.HEAPU8.slice(pointer, pointer + size);
    },
  };
}
