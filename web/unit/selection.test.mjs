// The selection's rectangles without a browser: a drag's rectangle, square
// with Shift and kept on the map; a floating block's moves; what lies on
// the map.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Actions } from "../src/actions.js";
import { contains, moved, onMap, rectBetween, selectionCommands } from "../src/selection.js";


const rect = (column, row, columns, rows) => ({ column, row, columns, rows });

test("a drag selects the cells from where it began to where it is, both in, either way", () => {
  const cases = [
    [[10, 5], [10, 5], false, rect(10, 5, 1, 1)],
    [[10, 5], [13, 7], false, rect(10, 5, 4, 3)],
    [[13, 7], [10, 5], false, rect(10, 5, 4, 3)],
    [[0, 63], [127, 0], false, rect(0, 0, 128, 64)],
    // Square: the larger side, towards the pointer.
    [[10, 5], [13, 7], true, rect(10, 5, 4, 4)],
    [[10, 5], [8, 15], true, rect(0, 5, 11, 11)],
    [[20, 20], [20, 20], true, rect(20, 20, 1, 1)],
    // Square at the map's edge: as large as the map lets it be.
    [[120, 10], [127, 40], true, rect(120, 10, 8, 8)],
    [[5, 60], [40, 2], true, rect(5, 2, 59, 59)],
  ];
  for (const [from, to, square, expected] of cases) {
    assert.deepEqual(rectBetween(from, to, square), expected, `${from} to ${to}${square ? ", square" : ""}`);
  }
});

test("a floating block moves by cells and keeps one on the map; its part on the map", () => {
  const block = rect(10, 10, 4, 3);
  assert.deepEqual(moved(block, 5, -2), rect(15, 8, 4, 3));
  assert.deepEqual(moved(block, -100, -100), rect(-3, -2, 4, 3), "one cell still on the map");
  assert.deepEqual(moved(block, 500, 500), rect(127, 63, 4, 3));
  assert.deepEqual(onMap(rect(126, 62, 4, 3)), rect(126, 62, 2, 2));
  assert.deepEqual(onMap(rect(-3, -2, 4, 3)), rect(0, 0, 1, 1));
  assert.equal(onMap(rect(128, 0, 4, 3)), null);
  assert.equal(contains(block, [13, 12]), true);
  assert.equal(contains(block, [14, 12]), false);
  assert.equal(contains(block, [10, 9]), false);
});

// The selection's commands over stand-ins: what they ask of the document
// (the map's only writer) and of the clipboard.
// The Mirror at hand is "Left and right" (1) unless `mirror` says other.
function commandsOver(mirror = 1) {
  const asked = [];
  const doc = {
    open: true,
    paintCells: (...args) => asked.push(["paintCells", ...args]),
    turnCells: (...args) => asked.push(["turnCells", ...args]),
    placeFloating: (block, ...rest) => asked.push(["placeFloating", { ...block }, ...rest]),
    makeSymmetric: (...args) => asked.push(["makeSymmetric", ...args]),
  };
  const clipboard = {
    copy: (rect) => asked.push(["copy", rect]) > 0,
    floatCopy: () => ({ columns: 3, rows: 2 }),
    turnFloating: (turn) => asked.push(["turnFloating", turn]),
    raiseFloating: (by) => asked.push(["raiseFloating", by]),
  };
  const ui = {
    selection: null, floating: null, level: 7,
    reduce: () => false,
    brush: () => ({ size: 1, shape: 0, mirror }),
    select(rect) {
      ui.selection = rect;
    },
    float(block) {
      ui.floating = block;
    },
    announce() {},
  };
  const commands = selectionCommands({ doc, clipboard, ui, actions: new Actions(), topLeft: () => [4, 5], drawn() {} });
  return { asked, ui, commands };
}

test("pasting again places the block that floats first, as its own step", async () => {
  const { asked, ui, commands } = commandsOver();
  await commands.paste();
  assert.deepEqual(ui.floating, rect(4, 5, 3, 2), "at the top left cell in view");
  await commands.moveFloating(2, 1);
  await commands.paste();
  assert.deepEqual(asked, [["placeFloating", rect(6, 6, 3, 2), false, 1]], "the first block placed where it was");
  assert.deepEqual(ui.floating, rect(6, 6, 3, 2), "the new one floats at the selection the first left");
  await commands.escape();
  assert.equal(ui.floating, null);
  assert.equal(asked.length, 1, "cancelled: nothing placed");
});

test("Delete sets the selection to Height; Cut copies, then sets it to 0; both through the document", async () => {
  const { asked, ui, commands } = commandsOver();
  await commands.setToHeight();
  assert.deepEqual(asked, [], "nothing without a selection");
  ui.selection = rect(1, 2, 3, 4);
  await commands.setToHeight();
  await commands.cut();
  assert.deepEqual(asked, [["paintCells", rect(1, 2, 3, 4), 0, 7, false, 1], ["copy", rect(1, 2, 3, 4)],
    ["paintCells", rect(1, 2, 3, 4), 0, 0, false, 1]], "each with the Mirror at hand");
});

test("Raise and Lower act on a floating block as the flips do; with a selection, on its cells and images", async () => {
  const { asked, ui, commands } = commandsOver(3);
  await commands.paste();
  await commands.raise(1);
  await commands.raise(-1);
  await commands.turn(2);
  assert.deepEqual(asked, [["raiseFloating", 1], ["raiseFloating", -1], ["turnFloating", 2]], "the block, not the map");
  await commands.escape();
  ui.selection = rect(1, 2, 3, 4);
  asked.length = 0;
  await commands.raise(1);
  await commands.turn(0);
  assert.deepEqual(asked, [["paintCells", rect(1, 2, 3, 4), 1, 0, false, 3], ["turnCells", rect(1, 2, 3, 4), 0, false, 3]]);
});

test("Make symmetric asks the document with the Mirror at hand, and does nothing without one", async () => {
  const mirrored = commandsOver(4);
  await mirrored.commands.makeSymmetric();
  assert.deepEqual(mirrored.asked, [["makeSymmetric", 4]]);
  const plain = commandsOver(0);
  await plain.commands.makeSymmetric();
  assert.deepEqual(plain.asked, []);
});

test("a block floating is placed by settle() even while an action runs (a save's turn)", async () => {
  const { asked, ui, commands } = commandsOver();
  await commands.paste();
  commands.settle();
  assert.deepEqual(asked, [["placeFloating", rect(4, 5, 3, 2), false, 1]]);
  assert.equal(ui.floating, null);
  assert.deepEqual(ui.selection, rect(4, 5, 3, 2), "it becomes the selection");
  commands.settle();
  assert.equal(asked.length, 1, "nothing floats: nothing to place");
});
