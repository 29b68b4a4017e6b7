// The page's document and commands over the library as the page loads it
// (the same WebAssembly), against the native commands: imports and fitted
// pictures give ZRDPATCH's bytes and lines, a new map ZRDGEN's, undo keeps
// its 200 steps, every tool paints the images under every mirror, and
// every selection edit under every mirror keeps a symmetric map symmetric
// as one step. What needs a browser (the dialogs,
// the keys, the pointer) is tested in web/tests with a case of each.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Actions } from "../src/actions.js";
import { MapDocument } from "../src/document.js";
import { MIRRORS, SHAPES, TURNS } from "../src/library.js";
import { selectionCommands } from "../src/selection.js";
import { toolById } from "../src/tools.js";
import { afterTool, assertHeights, differing, grid, images } from "../tests/heights-model.mjs";
import {
  bitmapGrays, flatMap, heightAt, pgm, png16, sample, withHeight, zrdconv, zrdgen, zrdpatch,
} from "../tests/support.mjs";
import { loadLibrary, noCommands } from "./page-library.mjs";

const skip = noCommands;

// One instance of the library serves every test (they run one at a
// time); each opens its maps in a document of its own.
let shared = null;
async function openDocument(bytes, name = "map.zrd") {
  shared ??= await loadLibrary();
  const library = shared;
  const doc = new MapDocument(library);
  assert.equal(doc.load(bytes, name), true, library.message());
  return { library, doc };
}

// The map's file as a save writes it.
const bytesOf = (doc) => Buffer.from(doc.saving().bytes);
const grays = (image) => Array.from({ length: image.data.length / 4 }, (_, i) => image.data[4 * i]);

test("undo keeps 200 steps, the oldest going first", { skip }, async () => {
  const flat = flatMap(0);
  const { doc } = await openDocument(flat, "flat.zrd");
  // 201 strokes: cell (column, 0) raised for column 0-127, then row 1.
  for (let i = 0; i < 201; ++i) {
    const stroke = doc.stroke({ size: 1, shape: 0, mirror: MIRRORS.none }, { kind: "raise", level: 0, reduce: false });
    stroke.paintTo([i % 128, Math.floor(i / 128)]);
    stroke.finish();
  }
  let undone = 0;
  for (; doc.history.canUndo; ++undone) {
    doc.undo();
  }
  assert.equal(undone, 200, "200 steps, no more");
  assert.deepEqual(bytesOf(doc), withHeight(flat, 0, 0, 1), "the first stroke is the one not kept");
});

test("imports give ZRDPATCH's bytes and line, as one step; one that changes nothing is none", { skip }, async () => {
  const map = sample("ramp.zrd");
  const pictures = [
    ["island.bmp", zrdconv(sample("island.zrd"), false).bitmap],
    ["waves.png", png16((column, line) => ((column * 517 + line * 2003) * 13) % 65536)],
    ["stripes.pgm", pgm((column, line) => (column * 2 + line * 3) % 256)],
  ];
  for (const reduce of [false, true]) {
    for (const [name, picture] of pictures) {
      const label = `${name}${reduce ? " /r" : ""}`;
      const { doc } = await openDocument(map);
      const expected = zrdpatch(map, picture, reduce);
      assert.equal(expected.status, 0, expected.line);
      assert.ok(doc.importPicture(picture, reduce) > 0, label);
      assert.deepEqual(bytesOf(doc), expected.map, label);
      assert.equal(doc.imported, expected.line, label);
      doc.undo();
      assert.deepEqual(bytesOf(doc), map, `${label}: one step`);
      assert.equal(doc.history.canUndo, false, `${label}: only one step`);
      assert.equal(doc.imported, null, `${label}: undone, the line goes`);
    }
  }
  const { doc } = await openDocument(map);
  assert.equal(doc.importPicture(zrdconv(map, false).bitmap, false), 0);
  assert.equal(doc.imported, "Changed 0 of 8192 heights.");
  assert.equal(doc.history.canUndo, false, "no step");
  assert.equal(doc.dirty, false, "still clean");
});

test("pictures of any size are fitted as ZRDPATCH /f /s /r fits them; the preview is the map it makes", { skip },
  async () => {
    const map = sample("island.zrd");  // sea level 6
    const pictures = [
      // 16-bit heights in a narrow band: only their low bytes differ.
      ["band.png", png16((x, y) => 20000 + ((x * 37 + y * 91) % 700), 300, 70), [300, 70]],
      ["small.pgm", pgm((x, y) => (x * 9 + y * 5) % 256, 64, 32), [64, 32]],
    ];
    for (const [name, picture, [width, height]] of pictures) {
      for (const reduce of [false, true]) {
        for (const stretch of [false, true]) {
          const label = `${name}${reduce ? " /r" : ""}${stretch ? " /s" : ""}`;
          const { library, doc } = await openDocument(map);
          const expected = zrdpatch(map, picture, reduce, ["/f", ...(stretch ? ["/s"] : [])]);
          assert.equal(expected.status, 0, expected.line);
          assert.deepEqual(library.fitPicture(picture), { width, height }, label);
          assert.deepEqual(grays(library.fitPreview(stretch, reduce, false)),
            bitmapGrays(zrdconv(expected.map, reduce).bitmap), `${label}: preview`);
          assert.ok(doc.importFitted(stretch, reduce) > 0, label);
          assert.equal(doc.imported, expected.line, label);
          assert.deepEqual(bytesOf(doc), expected.map, label);
          doc.undo();
          assert.deepEqual(bytesOf(doc), map, `${label}: one step`);
          assert.equal(doc.history.canUndo, false, `${label}: only one step`);
        }
      }
    }
  });

test("a new map is ZRDGEN's byte for byte, unsaved, with no undo steps, as its preview shows it", { skip },
  async () => {
    const defaults = { flat: false, seed: 0, land: 40, rough: 5, sea: 6, mirror: MIRRORS.none, height: 8 };
    const cases = [
      [{ seed: 2026 }, ["/seed:2026"]],
      [{ seed: 7, land: 55, rough: 2, sea: 10, mirror: MIRRORS.x }, ["/seed:7", "/land:55", "/rough:2", "/sea:10",
        "/mirror:x"]],
      [{ seed: 4294967295, land: 100, rough: 9, sea: 0, mirror: MIRRORS.xy },
        ["/seed:4294967295", "/land:100", "/rough:9", "/sea:0", "/mirror:xy"]],
      [{ seed: 99, land: 1, sea: 30, mirror: MIRRORS.c }, ["/seed:99", "/land:1", "/sea:30", "/mirror:c"]],
      [{ seed: 5, mirror: MIRRORS.y }, ["/seed:5", "/mirror:y"]],
      [{ flat: true, height: 9, sea: 12 }, ["/flat:9", "/sea:12"]],
      [{ flat: true, height: 4, sea: 4 }, ["/flat:4", "/sea:4"]],
    ];
    for (const [values, switches] of cases) {
      const label = switches.join(" ");
      const { library, doc } = await openDocument(sample("ramp.zrd"));
      const made = zrdgen(switches);
      assert.ok(library.newMap({ ...defaults, ...values }) >= 0, label);
      const preview = grays(library.newMapView(false, false));
      assert.equal(doc.takeNewMap("untitled.zrd", library.newMapLine()), true, label);
      assert.deepEqual(bytesOf(doc), made.map, `${label}: ZRDGEN's bytes`);
      assert.equal(doc.imported, made.line, `${label}: ZRDGEN's line`);
      assert.deepEqual(grays(library.view(false, false)), preview, `${label}: the map the preview showed`);
      assert.equal(doc.history.canUndo, false, `${label}: no undo steps`);
      assert.equal(doc.dirty, true, `${label}: unsaved`);
    }
    assert.equal(zrdgen(["/flat:4", "/sea:4"]).line, "Flat at height 4: 0 of 8192 cells above the sea.");
  });

test("each selection edit under each mirror keeps a symmetric map symmetric, as one step", { skip }, async () => {
  for (const [mirror, name] of [["x", "Left and right"], ["y", "Top and bottom"], ["xy", "All four quarters"],
    ["c", "Around the centre"]]) {
    const { map } = zrdgen(["/seed:4242", `/mirror:${mirror}`]);
    const { library, doc } = await openDocument(map, `${mirror}.zrd`);
    const actions = new Actions();
    const ui = {
      selection: { column: 5, row: 5, columns: 26, rows: 16 }, floating: null, level: 16,
      reduce: () => false,
      brush: () => ({ size: 1, shape: 0, mirror: MIRRORS[mirror] }),
      select(rect) {
        ui.selection = rect;
      },
      float(block) {
        ui.floating = block;
      },
      announce() {},
    };
    const commands = selectionCommands({
      doc, ui, actions, topLeft: () => [0, 0], drawn() {},
      clipboard: { copy: library.copy, floatCopy: library.floatCopy, turnFloating: library.turnFloating,
        raiseFloating: library.raiseFloating },
    });
    let before = bytesOf(doc);
    for (const [what, act] of [
      ["Raise by one", () => commands.raise(1)],
      ["Lower by one", () => commands.raise(-1)],
      ["Flip left to right", () => commands.turn(TURNS.leftRight)],
      ["Flip top to bottom", () => commands.turn(TURNS.topBottom)],
      ["Turn half round", () => commands.turn(TURNS.halfTurn)],
      ["Delete", () => commands.setToHeight()],
      ["Cut", () => commands.copy() && commands.cut()],
      ["a paste placed", () => commands.paste() && commands.moveFloating(1, 1) && commands.place()],
    ]) {
      assert.equal(act(), true, `${mirror}, ${what}: ran`);
      const after = bytesOf(doc);
      assert.notDeepEqual(after, before, `${mirror}, ${what}: the map changed`);
      assert.equal(differing(after, name), 0, `${mirror}, ${what}: still symmetric`);
      actions.now("edit", () => doc.undo());
      assert.deepEqual(bytesOf(doc), before, `${mirror}, ${what}: one step`);
      actions.now("edit", () => doc.redo());
      before = after;
    }
  }
});

test("every tool with every mirror paints the images too, and a symmetric map stays symmetric", { skip }, async () => {
  const symmetric = zrdgen(["/seed:11", "/mirror:xy", "/rough:7", "/land:50"]).map;
  const path = [[30, 20], [36, 23]];
  for (const [mirror, code] of [["Left and right", MIRRORS.x], ["Top and bottom", MIRRORS.y],
    ["All four quarters", MIRRORS.xy], ["Around the centre", MIRRORS.c]]) {
    const { doc } = await openDocument(symmetric, "even.zrd");
    for (const [tool, level] of [["set", 25], ["raise", null], ["smooth", null], ["flatten", null], ["fill", 3]]) {
      const what = `${tool} with ${mirror}`;
      const expected = afterTool(grid(bytesOf(doc)), tool, { path, shape: "round", size: 5, mirror, level });
      // As the router starts a tool where the button goes down and leads
      // its stroke along the pointer.
      const settings = { level: level ?? 16, reduce: false, brush: { size: 5, shape: SHAPES.round, mirror: code } };
      const stroke = toolById(tool).start({ doc, settings, drawn() {} }, path[0]);
      stroke?.paintTo(path[1]);
      stroke?.finish();
      const after = bytesOf(doc);
      assertHeights(after, expected, what);
      const heights = grid(after);
      for (let c = 0; c < 128; ++c) {
        for (let r = 0; r < 64; ++r) {
          for (const [ic, ir] of images(mirror, c, r)) {
            assert.equal(heights[c][r], heights[ic][ir], `${what}: ${c},${r} as ${ic},${ir}`);
          }
        }
      }
    }
  }
});
