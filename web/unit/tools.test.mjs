// The tool table without a browser: every tool named and keyed once, and
// what each does to a stand-in for the library.
import assert from "node:assert/strict";
import { before, test } from "node:test";

import { COLUMNS, ROWS, cellIndex, createLibrary } from "../src/library.js";
import { SHORTCUTS } from "../src/shortcuts.js";
import { TOOLS, toolById, toolOfKey } from "../src/tools.js";

// The map's shape, as the library would give it.
before(() => {
  const shape = { _zrd_map_columns: 128, _zrd_map_rows: 64, _zrd_max_height: 31, _zrd_max_sea_level: 255 };
  createLibrary(new Proxy({}, { get: (_, name) => () => shape[name] ?? 0 }));
});

// A stand-in for the library's map: heights, and a log of what was asked.
function fakeLibrary(height = 10) {
  const heights = new Map();
  const calls = [];
  const at = (column, row) => heights.get(cellIndex(column, row)) ?? height;
  const set = (column, row, value) => heights.set(cellIndex(column, row), value);
  return {
    calls,
    heightAt: at,
    setHeight: set,
    strokeBegin: () => calls.push(["strokeBegin"]),
    // A square brush's cells on the map, and with mirror 1 their images
    // across the columns (the library's rule for the stand-in's brushes).
    brushCells(shape, size, mirror, column, row) {
      const cells = new Set();
      const half = (size - 1) / 2;
      for (let c = column - half; c <= column + half; ++c) {
        for (let r = row - half; r <= row + half; ++r) {
          if (c >= 0 && c < 128 && r >= 0 && r < 64) {
            cells.add(cellIndex(c, r));
            if (mirror === 1) {
              cells.add(cellIndex(127 - c, r));
            }
          }
        }
      }
      return Uint16Array.from(cells);
    },
    paint(column, row, kind, level, reduce) {
      calls.push(["paint", column, row, kind, level, reduce]);
      set(column, row, [level, Math.min(31, at(column, row) + 1), Math.max(0, at(column, row) - 1)][kind]);
    },
    smooth(column, row) {
      calls.push(["smooth", column, row]);
      set(column, row, 0);
    },
    flatten(column, row, start) {
      calls.push(["flatten", column, row, ...start]);
      set(column, row, 1);
    },
  };
}

test("each tool has one name and one key, and the keys are free of the shortcuts'", () => {
  assert.equal(COLUMNS * ROWS, 8192);
  assert.deepEqual(TOOLS.map((tool) => tool.name), ["Set", "Raise", "Lower", "Smooth", "Flatten", "Fill", "Pick",
    "Select"]);
  assert.deepEqual(TOOLS.map((tool) => tool.key).join(""), "brlsfgim");
  assert.equal(new Set(TOOLS.map((tool) => tool.key)).size, TOOLS.length);
  for (const tool of TOOLS) {
    assert.match(tool.key, /^[a-z]$/);
    assert.ok(["brush", "cell"].includes(tool.outline));
    assert.equal(toolOfKey({ key: tool.key }), tool);
    assert.equal(toolOfKey({ key: tool.key.toUpperCase() }), tool, "with Shift or Caps Lock too");
    assert.equal(toolOfKey({ key: tool.key, ctrlKey: true }), null, "Ctrl+key is another thing");
    assert.equal(toolById(tool.id), tool);
    const event = { key: tool.key, ctrlKey: false, metaKey: false, altKey: false, shiftKey: false };
    assert.equal(SHORTCUTS.filter((shortcut) => shortcut.matches?.(event)).length, 0, `${tool.key} is no shortcut`);
  }
  assert.equal(toolOfKey({ key: "x" }), null);
});

const brush = (size, mirror = 0) => ({ size, shape: 0, mirror });

test("a brush tool paints each cell of its stroke once, with the settings it started with", () => {
  const library = fakeLibrary();
  const settings = { level: 20, brush: brush(3), reduce: true };
  const stroke = toolById("set").start({ library, settings }, [5, 5]);
  settings.level = 3;  // changed while painting: the stroke keeps 20
  stroke.paintTo([8, 5]);
  stroke.paintTo([8, 5]);
  const painted = library.calls.filter(([what]) => what === "paint");
  assert.equal(painted.length, 3 * 6, "a 3 x 6 band, once each");
  assert.equal(new Set(painted.map(([, c, r]) => `${c},${r}`)).size, painted.length);
  assert.ok(painted.every(([, , , kind, level, reduce]) => kind === 0 && level === 20 && reduce === true));
  const step = stroke.step();
  assert.equal(step.cells.length, 18);
  assert.ok(step.before.every((height) => height === 10) && step.after.every((height) => height === 20));
  stroke.cancel();
  assert.equal(library.heightAt(6, 5), 10, "cancelled: as before");

  const edge = fakeLibrary();
  toolById("raise").start({ library: edge, settings: { level: 0, brush: brush(5), reduce: false } }, [0, 63]);
  assert.equal(edge.calls.length, 9, "only the cells on the map");

  const flat = fakeLibrary(31);
  assert.equal(toolById("raise").start({ library: flat, settings: { level: 0, brush: brush(1), reduce: false } }, [4, 4])
    .step(), null, "a stroke that changes nothing is no step");
});

test("a mirrored stroke paints the images of its cells in the same step, each cell once", () => {
  const library = fakeLibrary();
  // Across the axis: the brush at column 63 covers 62-64, whose images are
  // 65-63; Raise reaches each of 62-65 once.
  const stroke = toolById("raise").start({ library, settings: { level: 0, brush: brush(3, 1), reduce: false } },
    [63, 10]);
  stroke.paintTo([63, 11]);
  const painted = library.calls.filter(([what]) => what === "paint").map(([, c, r]) => `${c},${r}`);
  assert.equal(new Set(painted).size, painted.length, "once each");
  assert.equal(painted.length, 4 * 4, "columns 62-65, rows 9-12");
  const step = stroke.step();
  assert.ok(step.after.every((height) => height === 11), "each raised by one only");
});

test("Smooth and Flatten see the map as the stroke found it; Fill and Pick act once", () => {
  for (const [id, call] of [["smooth", ["smooth", 7, 7]], ["flatten", ["flatten", 7, 7, 7, 7]]]) {
    const library = fakeLibrary();
    const stroke = toolById(id).start({ library, settings: { level: 0, brush: brush(1), reduce: false } }, [7, 7]);
    stroke.paintTo([9, 7]);
    assert.deepEqual(library.calls[0], ["strokeBegin"], id);
    assert.deepEqual(library.calls[1], call, id);
    assert.equal(library.calls.length, 4, `${id}: the start and three cells`);
  }
  for (const id of ["fill", "pick"]) {
    const acted = [];
    const context = { library: fakeLibrary(), settings: {}, fill: (cell) => acted.push(["fill", cell]),
      pick: (cell) => acted.push(["pick", cell]) };
    assert.equal(toolById(id).start(context, [3, 4]), null);
    assert.deepEqual(acted, [[id, [3, 4]]]);
  }
});
