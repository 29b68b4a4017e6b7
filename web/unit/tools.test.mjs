// The tool table without a browser: every tool named and keyed once, and
// what each does to a stand-in for the library.
import assert from "node:assert/strict";
import { test } from "node:test";

import { MapDocument } from "../src/document.js";
import { COLUMNS, ROWS, cellIndex } from "../src/library.js";
import { SHORTCUTS } from "../src/shortcuts.js";
import { TOOLS, toolById, toolOfKey } from "../src/tools.js";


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
    heights: () => Uint8Array.from({ length: COLUMNS * ROWS }, (_, index) => at(Math.floor(index / ROWS), index % ROWS)),
    // Fill, as the stand-in has it: the cell and, with mirror 1, its image.
    fill(column, row, level, reduce, mirror) {
      calls.push(["fill", column, row, level, reduce, mirror]);
      set(column, row, level);
      if (mirror === 1) {
        set(127 - column, row, level);
      }
    },
    levelAt: (column, row) => at(column, row),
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

// A document over the stand-in: the tools' only way to the map.
function documentOf(library) {
  const doc = new MapDocument(library);
  const changes = [];
  doc.subscribe((change) => changes.push(change));
  return { doc, changes, lastStep: () => doc.history.undoSteps.at(-1) ?? null };
}

test("a brush tool paints each cell of its stroke once, with the settings it started with, as one step", () => {
  const library = fakeLibrary();
  const { doc, changes, lastStep } = documentOf(library);
  const settings = { level: 20, brush: brush(3), reduce: true };
  const stroke = toolById("set").start({ doc, settings }, [5, 5]);
  assert.equal(doc.stroking, stroke, "the document knows a stroke is under way");
  settings.level = 3;  // changed while painting: the stroke keeps 20
  stroke.paintTo([8, 5]);
  stroke.paintTo([8, 5]);
  const painted = library.calls.filter(([what]) => what === "paint");
  assert.equal(painted.length, 3 * 6, "a 3 x 6 band, once each");
  assert.equal(new Set(painted.map(([, c, r]) => `${c},${r}`)).size, painted.length);
  assert.ok(painted.every(([, , , kind, level, reduce]) => kind === 0 && level === 20 && reduce === true));
  assert.equal(lastStep(), null, "no step until the stroke is finished");
  assert.ok(changes.length >= 3 && changes.every((change) => change === "edited"), "drawn as it goes");
  stroke.finish();
  stroke.finish();
  assert.equal(doc.history.undoSteps.length, 1, "one step, however often it is finished");
  assert.equal(doc.stroking, null);
  const step = lastStep();
  assert.equal(step.cells.length, 18);
  assert.ok(step.before.every((height) => height === 10) && step.after.every((height) => height === 20));

  const cancelled = fakeLibrary();
  const other = documentOf(cancelled);
  const undone = toolById("set").start({ doc: other.doc, settings: { level: 20, brush: brush(3), reduce: false } },
    [6, 5]);
  undone.cancel();
  undone.paintTo([9, 9]);
  assert.equal(cancelled.heightAt(6, 5), 10, "cancelled: as before");
  assert.equal(cancelled.heightAt(9, 9), 10, "and it paints no more");
  assert.equal(other.lastStep(), null);

  const edge = fakeLibrary();
  toolById("raise").start({ doc: documentOf(edge).doc, settings: { level: 0, brush: brush(5), reduce: false } }, [0, 63]);
  assert.equal(edge.calls.length, 9, "only the cells on the map");

  const flat = documentOf(fakeLibrary(31));
  toolById("raise").start({ doc: flat.doc, settings: { level: 0, brush: brush(1), reduce: false } }, [4, 4]).finish();
  assert.equal(flat.lastStep(), null, "a stroke that changes nothing is no step");
});

test("a mirrored stroke paints the images of its cells in the same step, each cell once", () => {
  const library = fakeLibrary();
  const { doc, lastStep } = documentOf(library);
  // Across the axis: the brush at column 63 covers 62-64, whose images are
  // 65-63; Raise reaches each of 62-65 once.
  const stroke = toolById("raise").start({ doc, settings: { level: 0, brush: brush(3, 1), reduce: false } },
    [63, 10]);
  stroke.paintTo([63, 11]);
  const painted = library.calls.filter(([what]) => what === "paint").map(([, c, r]) => `${c},${r}`);
  assert.equal(new Set(painted).size, painted.length, "once each");
  assert.equal(painted.length, 4 * 4, "columns 62-65, rows 9-12");
  stroke.finish();
  assert.ok(lastStep().after.every((height) => height === 11), "each raised by one only");
});

test("Smooth and Flatten see the map as the stroke found it; Fill and Pick act once, through the document", () => {
  for (const [id, call] of [["smooth", ["smooth", 7, 7]], ["flatten", ["flatten", 7, 7, 7, 7]]]) {
    const library = fakeLibrary();
    const stroke = toolById(id).start({ doc: documentOf(library).doc, settings: { level: 0, brush: brush(1),
      reduce: false } }, [7, 7]);
    stroke.paintTo([9, 7]);
    assert.deepEqual(library.calls[0], ["strokeBegin"], id);
    assert.deepEqual(library.calls[1], call, id);
    assert.equal(library.calls.length, 4, `${id}: the start and three cells`);
  }
  const library = fakeLibrary();
  const { doc, lastStep } = documentOf(library);
  let drawn = 0;
  const levels = [];
  const context = { doc, settings: { level: 4, brush: brush(1, 1), reduce: false }, drawn: () => ++drawn,
    setLevel: (level) => levels.push(level) };
  assert.equal(toolById("fill").start(context, [3, 4]), null);
  assert.deepEqual(library.calls.at(-1), ["fill", 3, 4, 4, false, 1]);
  assert.equal(lastStep().cells.length, 2, "the cell and its image, one step");
  assert.equal(drawn, 1, "drawn at once");
  assert.equal(toolById("pick").start(context, [3, 4]), null);
  assert.deepEqual(levels, [4], "Height takes the level Fill left there");
  assert.equal(doc.history.undoSteps.length, 1, "Pick changes nothing");
});

test("a tool's key is a bare letter: with Alt, Ctrl or Cmd it is another thing", () => {
  for (const tool of TOOLS) {
    for (const modifier of ["altKey", "ctrlKey", "metaKey"]) {
      assert.equal(toolOfKey({ key: tool.key, [modifier]: true }), null, `${modifier} + ${tool.key}`);
    }
  }
});
