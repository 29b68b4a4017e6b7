// The map's shape and ranges as the library's headers state them
// (terrain_map.h, map_shaping.h), known when the page's modules load. The
// page's tests hold each one against the library's own answer, so that a
// change there that is not made here fails them.
export const COLUMNS = 128;       // kMapColumns
export const ROWS = 64;           // kMapRows
export const CELLS = COLUMNS * ROWS;
export const MAX_HEIGHT = 31;     // kMaxHeight
export const MAX_SEA_LEVEL = 255; // the sea level's byte
export const MIN_BRUSH = 1;       // kMinBrushSize
export const MAX_BRUSH = 31;      // kMaxBrushSize
