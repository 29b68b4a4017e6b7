// The page's binding over the library, loaded into Node: every call that
// names a cell refuses one off the map and changes nothing, and the cells
// at the map's corners are its own.
import assert from "node:assert/strict";
import { test } from "node:test";

import { createZrdEdit, noModule as missing } from "./page-library.mjs";

test("cells off the map are refused by every call, and change nothing", { skip: missing }, async () => {
  const zrd = await createZrdEdit();
  const map = new Uint8Array(40988);
  for (let column = 0; column < 128; ++column) {
    for (let row = 0; row < 64; ++row) {
      map[128 * (column + 1) + 2 * row] = 0xe0 | ((column + row) % 32);
    }
  }
  map[39374] = 4;
  const pointer = zrd._malloc(map.length);
  zrd.HEAPU8.set(map, pointer);
  assert.equal(zrd._zrd_load(pointer, map.length), 0);
  zrd._free(pointer);
  const bytes = () => zrd.HEAPU8.slice(zrd._zrd_map_data(), zrd._zrd_map_data() + zrd._zrd_map_size());
  const before = bytes();
  zrd._zrd_stroke_begin();
  for (const [column, row] of [[128, 0], [-1, 0], [0, 64], [0, -1], [128, 63], [200, 300], [-5, -5]]) {
    const where = `${column}, ${row}`;
    assert.equal(zrd._zrd_height_at(column, row), -1, where);
    assert.equal(zrd._zrd_level_at(column, row, 1), -1, where);
    zrd._zrd_set_height(column, row, 9);
    assert.equal(zrd._zrd_paint(column, row, 0, 20, 0), 0, where);
    assert.equal(zrd._zrd_smooth(column, row), 0, where);
    assert.equal(zrd._zrd_flatten(column, row, 5, 5), 0, where);
    assert.equal(zrd._zrd_flatten(5, 5, column, row), 0, `${where} as the stroke's start`);
    assert.equal(zrd._zrd_fill(column, row, 20, 0), 0, where);
    assert.deepEqual(bytes(), before, `${where} changes nothing`);
  }
  assert.equal(zrd._zrd_fill(5, 5, 32, 0), 0, "a level above the highest");
  assert.deepEqual(bytes(), before);
  // The corners are on the map.
  assert.equal(zrd._zrd_height_at(127, 63), (127 + 63) % 32);
  assert.equal(zrd._zrd_paint(127, 63, 0, 20, 0), 1);
  assert.equal(zrd._zrd_height_at(127, 63), 20);
  assert.equal(zrd._zrd_paint(0, 0, 0, 20, 0), 1);
  assert.equal(zrd._zrd_height_at(0, 0), 20);
});

test("the shape and ranges the page's modules know when they load are the library's", { skip: missing }, async () => {
  const limits = await import("../src/map-limits.js");
  const zrd = await createZrdEdit();
  assert.equal(limits.COLUMNS, zrd._zrd_map_columns());
  assert.equal(limits.ROWS, zrd._zrd_map_rows());
  assert.equal(limits.CELLS, zrd._zrd_map_columns() * zrd._zrd_map_rows());
  assert.equal(limits.MAX_HEIGHT, zrd._zrd_max_height());
  assert.equal(limits.MAX_SEA_LEVEL, zrd._zrd_max_sea_level());
  assert.equal(limits.MIN_BRUSH, zrd._zrd_min_brush_size());
  assert.equal(limits.MAX_BRUSH, zrd._zrd_max_brush_size());
});
