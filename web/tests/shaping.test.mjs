// Big moves: brushes of any odd size, square or round; every tool with
// every mirror; selections copied, cut, deleted, pasted, moved, placed,
// flipped, turned, raised and lowered; the tools' keys, Page Up and Page
// Down, the legend's swatches. In Chromium and in Firefox, each against the
// test's own model of the heights, computed from the map's bytes.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, cellPoint, click, clickCell, download, flatMap, focus, heightAt, launch, missing, nextFrame, openMap,
  openPage, press, zrdgen,
} from "./support.mjs";
import {
  afterTool, assertHeights, copyGrid, grid, images, levelled, onMap, patterned, shownLevel, strokeCells,
} from "./heights-model.mjs";

const skip = missing();

for (const engine of ENGINES) {
  describe(`big moves in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    before(async () => {
      browser = await launch(engine);
      page = await openPage(browser, { width: 1280, height: 800 });
    });
    after(async () => {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      await browser?.close();
    });

    const saved = async () => (await download(page, "Save map")).bytes;
    // The map's own heights under a rectangle [column, row, columns, rows]
    // (not a block floating over it), as the readout says them under the
    // pointer: heights[c][r].
    async function heightsUnder([column, row, columns, rows]) {
      const heights = [];
      for (let c = column; c < column + columns; ++c) {
        heights.push([]);
        for (let r = row; r < row + rows; ++r) {
          const { x, y } = await cellPoint(page, c, r);
          await page.mouse.move(x, y);
          const text = await page.evaluate(() => document.getElementById("cell").textContent);
          heights.at(-1).push(Number(/height (\d+)/.exec(text)?.[1]));
        }
      }
      return heights;
    }
    const blockOf = (heights, c0, r0, columns, rows) =>
      Array.from({ length: columns }, (_, c) => Array.from({ length: rows }, (_, r) => heights[c0 + c][r0 + r]));
    const value = (id) => page.evaluate((box) => document.getElementById(box).value, id);
    async function type(id, text) {
      await page.evaluate((box) => {
        document.getElementById(box).focus();
        document.getElementById(box).select();
      }, id);
      await page.keyboard.press("Backspace");
      await page.keyboard.type(String(text));
    }
    async function withKey(key, action) {
      await page.keyboard.down(key);
      await action();
      await page.keyboard.up(key);
    }
    const ctrl = (letter) => withKey("Control", () => page.keyboard.press(letter));
    async function drag(path, { shift = false } = {}) {
      const points = [];
      for (const cell of path) {
        points.push(await cellPoint(page, ...cell));
      }
      const move = async () => {
        await page.mouse.move(points[0].x, points[0].y);
        await page.mouse.down();
        for (const point of points.slice(1)) {
          await page.mouse.move(point.x, point.y, { steps: 1 });  // one jump: no event in between
        }
        await page.mouse.up();
      };
      await (shift ? withKey("Shift", move) : move());
      await nextFrame(page);
    }
    // Where a mark over the map lies, in cells.
    const markCells = (id) => page.evaluate((mark) => {
      const element = document.getElementById(mark);
      const box = element.getBoundingClientRect();
      const map = document.getElementById("map").getBoundingClientRect();
      const cells = (pixels, side) => Math.round(pixels / side * 100) / 100;
      return element.hidden ? null : [cells(box.x - map.x, map.width / 128), cells(box.y - map.y, map.height / 64),
        cells(box.width, map.width / 128), cells(box.height, map.height / 64)];
    }, id);

    test("Brush size, [ and ], and round and square brushes paint the cells the rule gives", async () => {
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await focus(page, "map");
      await press(page, "[");
      assert.equal(await value("brush-size"), "1", "no smaller than 1");
      await press(page, "]", "]", "]", "[");
      assert.equal(await value("brush-size"), "5");
      await click(page, "Set");
      await type("height", 20);
      await click(page, "Round");
      const hover = await cellPoint(page, 20, 20);
      await page.mouse.move(hover.x, hover.y);
      await nextFrame(page);
      assert.deepEqual(await markCells("outline"), [18, 18, 5, 5], "the outline follows the size");
      await clickCell(page, 20, 20);
      await click(page, "Raise");
      await type("brush-size", 9);
      await clickCell(page, 3, 60);  // clipped at a corner
      await click(page, "Lower");
      await click(page, "Square");
      await type("brush-size", 31);
      await focus(page, "map");
      await press(page, "]");
      assert.equal(await value("brush-size"), "31", "no larger than 31");
      await clickCell(page, 100, 10);
      await type("brush-size", 4);  // even: refused, 31 stays
      assert.equal(await page.evaluate(() => document.getElementById("brush-size").getAttribute("aria-invalid")), "true");
      await clickCell(page, 110, 50);

      const expected = grid(flat);
      const paint = (path, brush, act) => {
        for (const [c, r] of strokeCells(path, brush)) {
          expected[c][r] = act(expected[c][r]);
        }
      };
      paint([[20, 20]], { shape: "round", size: 5 }, () => 20);
      paint([[3, 60]], { shape: "round", size: 9 }, (h) => Math.min(31, h + 1));
      paint([[100, 10]], { shape: "square", size: 31 }, (h) => Math.max(0, h - 1));
      paint([[110, 50]], { shape: "square", size: 31 }, (h) => Math.max(0, h - 1));
      const painted = await saved();
      assertHeights(painted, expected, "the four strokes");
      assert.equal(strokeCells([[20, 20]], { shape: "round", size: 5 }).length, 21, "a round 5 leaves out the corners");
    });

    test("the tools paint the images too under a mirror, a symmetric map stays symmetric, and each mirror " +
      "shows its axes", async () => {
      // Every tool under every mirror is tested in Node (web/unit): here
      // each tool by the pointer under the mirror of four images.
      const symmetric = zrdgen(["/seed:11", "/mirror:xy", "/rough:7", "/land:50"]).map;
      const path = [[30, 20], [36, 23]];
      const brush = { shape: "round", size: 5 };
      const mirror = "All four quarters";
      await openMap(page, symmetric, "even.zrd");
      await click(page, "Set");  // a brush tool, whose options show the brush
      await click(page, mirror);
      await click(page, "Round");
      await type("brush-size", 5);
      let map = symmetric;
      for (const [tool, level] of [["Set", 25], ["Raise", null], ["Smooth", null], ["Flatten", null], ["Fill", 3]]) {
        const expected = afterTool(grid(map), tool.toLowerCase(), { path, ...brush, mirror, level });
        await click(page, tool);
        if (level !== null) {
          await type("height", level);
        }
        if (tool === "Fill") {
          await clickCell(page, ...path[0]);
        } else {
          await drag(path);
        }
        map = await saved();
        assertHeights(map, expected, `${tool} with ${mirror}`);
        const after = grid(map);
        for (let c = 0; c < 128; ++c) {
          for (let r = 0; r < 64; ++r) {
            for (const [ic, ir] of images(mirror, c, r)) {
              assert.equal(after[c][r], after[ic][ir], `${tool} with ${mirror}: ${c},${r} as ${ic},${ir}`);
            }
          }
        }
      }
      for (const [name, axes] of [["Left and right", ["axis-columns"]], ["Top and bottom", ["axis-rows"]],
        ["All four quarters", ["axis-columns", "axis-rows"]], ["Around the centre", ["axis-centre"]], ["None", []]]) {
        await click(page, name);
        assert.deepEqual(await page.evaluate(() => ["axis-columns", "axis-rows", "axis-centre"]
          .filter((id) => !document.getElementById(id).hidden)), axes, `${name}: its axes drawn`);
      }
    });

    test("a selection is copied, cut, deleted, pasted, moved by keys and by drag, placed and cancelled, each " +
      "one step", async () => {
      const map = patterned(4);
      await openMap(page, map, "pattern.zrd");
      await type("brush-size", 1);
      await type("height", 9);
      await focus(page, "map");
      await press(page, "m");
      await drag([[10, 5], [13, 7]]);
      assert.deepEqual(await markCells("selection"), [10, 5, 4, 3], "the outline of the selection");
      const start = grid(map);
      const block = (heights, c0, r0, columns, rows) =>
        Array.from({ length: columns }, (_, c) => Array.from({ length: rows }, (_, r) => heights[c0 + c][r0 + r]));
      const copied = block(start, 10, 5, 4, 3);
      const fillRect = (heights, c0, r0, columns, rows, level) => {
        for (let c = c0; c < c0 + columns; ++c) {
          for (let r = r0; r < r0 + rows; ++r) {
            heights[c][r] = level;
          }
        }
      };

      await ctrl("c");
      await press(page, "Delete");  // as Set paints with Height 9
      const deleted = copyGrid(start);
      fillRect(deleted, 10, 5, 4, 3, 9);
      assertHeights(await saved(), deleted, "Delete");
      await ctrl("z");
      assertHeights(await saved(), start, "Delete is one step");

      await ctrl("x");
      const cut = copyGrid(start);
      fillRect(cut, 10, 5, 4, 3, 0);
      assertHeights(await saved(), cut, "Ctrl+X");

      await ctrl("v");
      assert.deepEqual(await markCells("floating"), [10, 5, 4, 3], "floating at the selection");
      assert.equal(await markCells("selection"), null, "the selection's outline gives way");
      await focus(page, "map");
      await press(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowDown", "ArrowDown");
      assert.deepEqual(await markCells("floating"), [13, 7, 4, 3]);
      assert.notDeepEqual(copied, block(cut, 13, 7, 4, 3), "(the block differs from what it floats over)");
      assert.deepEqual(await heightsUnder([13, 7, 4, 3]), block(cut, 13, 7, 4, 3), "nothing changes until it is placed");
      await press(page, "Enter");
      const placed = copyGrid(cut);
      copied.forEach((column, c) => column.forEach((height, r) => {
        placed[13 + c][7 + r] = height;
      }));
      assertHeights(await saved(), placed, "placed by Enter");
      assert.deepEqual(await markCells("selection"), [13, 7, 4, 3], "what was placed is the selection");
      await ctrl("z");
      assertHeights(await saved(), cut, "placing is one step");

      // A drag moves it, partly off the map, and a click outside places it:
      // the cells off the map are dropped.
      await ctrl("v");
      await drag([[14, 8], [126, 62]]);
      assert.deepEqual(await markCells("floating"), [125, 61, 4, 3]);
      await clickCell(page, 5, 40);
      const corner = copyGrid(cut);
      copied.forEach((column, c) => column.forEach((height, r) => {
        if (onMap(125 + c, 61 + r)) {
          corner[125 + c][61 + r] = height;
        }
      }));
      assertHeights(await saved(), corner, "placed at the corner by a click outside");

      // Escape cancels a floating block, then drops the selection.
      await ctrl("v");
      await press(page, "ArrowLeft", "Escape");
      assert.equal(await markCells("floating"), null);
      assertHeights(await saved(), corner, "cancelled: nothing placed");
      await press(page, "Escape");
      assert.equal(await markCells("selection"), null);

      // With no selection, a paste floats at the top left of what is in
      // view; Shift makes a drag's rectangle square; Ctrl+A takes it all.
      await ctrl("v");
      assert.deepEqual(await markCells("floating"), [0, 0, 4, 3]);
      await press(page, "Escape");
      await drag([[40, 10], [43, 20]], { shift: true });
      assert.deepEqual(await markCells("selection"), [40, 10, 11, 11]);
      await ctrl("a");
      assert.deepEqual(await markCells("selection"), [0, 0, 128, 64]);

      // Another map drops the selection and a floating block, and the copy
      // stays to be pasted there.
      await ctrl("v");
      await openMap(page, flatMap(2, 4), "other.zrd");
      assert.equal(await markCells("floating"), null);
      assert.equal(await markCells("selection"), null);
      await focus(page, "map");
      await ctrl("v");
      await press(page, "Enter");
      const other = grid(flatMap(2, 4));
      copied.forEach((column, c) => column.forEach((height, r) => {
        other[c][r] = height;
      }));
      assertHeights(await saved(), other, "pasted into another map");
    });

    test("flips, the half turn, Raise by one and Lower by one act on the block, the selection or the map; " +
      "levels are carried in the reduced view", async () => {
      const sea = 4;
      const map = patterned(sea);
      await openMap(page, map, "pattern.zrd");
      await focus(page, "map");
      await press(page, "m");
      let expected = grid(map);
      const turned = (heights, [c0, r0, columns, rows], across, down) => {
        const result = copyGrid(heights);
        for (let c = 0; c < columns; ++c) {
          for (let r = 0; r < rows; ++r) {
            result[c0 + c][r0 + r] = heights[c0 + (across ? columns - 1 - c : c)][r0 + (down ? rows - 1 - r : r)];
          }
        }
        return result;
      };
      const shifted = (heights, [c0, r0, columns, rows], by) => {
        const result = copyGrid(heights);
        for (let c = c0; c < c0 + columns; ++c) {
          for (let r = r0; r < r0 + rows; ++r) {
            result[c][r] = Math.min(31, Math.max(0, heights[c][r] + by));
          }
        }
        return result;
      };
      const selected = [20, 10, 6, 3];
      await drag([[20, 10], [25, 12]]);
      for (const [button, act] of [
        ["Flip left to right", (h) => turned(h, selected, true, false)],
        ["Flip top to bottom", (h) => turned(h, selected, false, true)],
        ["Turn half round", (h) => turned(h, selected, true, true)],
        ["Raise by one", (h) => shifted(h, selected, 1)],
        ["Lower by one", (h) => shifted(h, selected, -1)],
      ]) {
        await click(page, button);
        const previous = expected;
        expected = act(expected);
        assertHeights(await saved(), expected, `${button} on the selection`);
        await ctrl("z");
        assertHeights(await saved(), previous, `${button} is one step`);
        await ctrl("y");
      }
      // A height at the top stays there: 31 + 1 is 31.
      await press(page, "Escape");
      for (const [button, act] of [
        ["Raise by one", (h) => shifted(h, [0, 0, 128, 64], 1)],
        ["Turn half round", (h) => turned(h, [0, 0, 128, 64], true, true)],
      ]) {
        await click(page, button);
        expected = act(expected);
        assertHeights(await saved(), expected, `${button} on the whole map`);
      }
      // A floating block turns before it is placed.
      await ctrl("a");
      await ctrl("c");
      await ctrl("v");
      await click(page, "Flip left to right");
      for (const rect of [[0, 0, 3, 2], [125, 62, 3, 2]]) {
        assert.deepEqual(await heightsUnder(rect), blockOf(expected, ...rect), "the map waits for the block");
      }
      await focus(page, "map");
      await press(page, "Enter");
      expected = turned(expected, [0, 0, 128, 64], true, false);
      assertHeights(await saved(), expected, "the flipped block placed");

      // The reduced view: levels above the sea, level 0 for all under it.
      await click(page, "Reduce to sea level");
      await focus(page, "map");
      await drag([[0, 0], [5, 4]]);
      await ctrl("c");
      const levels = Array.from({ length: 6 }, (_, c) => Array.from({ length: 5 }, (_, r) =>
        shownLevel(expected[c][r], sea, true)));
      assert.ok(levels.flat().includes(0) && levels.flat().some((level) => level > 0), "both kinds of level");
      await drag([[60, 30], [60, 30]]);
      await ctrl("v");
      await focus(page, "map");
      await press(page, "Enter");
      const before = expected;
      expected = copyGrid(before);
      levels.forEach((column, c) => column.forEach((level, r) => {
        expected[60 + c][30 + r] = levelled(level, before[60 + c][30 + r], sea, true);
      }));
      const reduced = await saved();
      assertHeights(reduced, expected, "pasted in the reduced view");
      for (let at = 0; at < reduced.length; ++at) {
        const cell = at >= 128 && at < 128 * 129 && at % 2 === 0;
        if ((reduced[at] & (cell ? 0xe0 : 0xff)) !== (map[at] & (cell ? 0xe0 : 0xff))) {
          assert.fail(`byte ${at} changed beyond the height bits`);
        }
      }
      await click(page, "Reduce to sea level");
    });

    test("the tools' keys, Page Up and Page Down, and the legend's swatches set what they say", async () => {
      await openMap(page, flatMap(7, 4), "flat.zrd");
      await focus(page, "map");
      const tool = () => page.evaluate(() => document.querySelector('input[name="tool"]:checked').parentElement
        .textContent.trim());
      for (const [key, name] of [["b", "Set"], ["r", "Raise"], ["l", "Lower"], ["s", "Smooth"], ["f", "Flatten"],
        ["g", "Fill"], ["i", "Pick"], ["m", "Select"]]) {
        await press(page, key);
        assert.equal(await tool(), name, key);
      }
      await press(page, "b");  // Set, whose options show Height
      await type("height", 30);
      await focus(page, "map");
      await press(page, "PageUp");
      assert.equal(await value("height"), "31");
      await press(page, "PageUp");
      assert.equal(await value("height"), "31", "no higher than 31");
      await press(page, "PageDown", "PageDown");
      assert.equal(await value("height"), "29");
      const swatch = async (label) => {
        const point = await page.evaluate((wanted) => {
          const item = [...document.querySelectorAll("#legend li")].find((li) => li.textContent === wanted);
          const box = item.querySelector(".swatch").getBoundingClientRect();
          return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        }, label);
        await page.mouse.click(point.x, point.y);
        return value("height");
      };
      assert.equal(await swatch("20"), "20");
      assert.equal(await swatch("Sea"), "4", "the sea's level: the sea level");
      await click(page, "Reduce to sea level");
      await nextFrame(page);
      assert.equal(await swatch("10"), "6", "the level height 10 shows above the sea");
      assert.equal(await swatch("3"), "0");
      assert.equal(await swatch("Sea"), "0");
      // Painting with it gives the swatch's own level.
      await press(page, "b");
      await swatch("12");
      await clickCell(page, 3, 3);
      assert.equal(heightAt(await saved(), 3, 3), 12);
      await click(page, "Reduce to sea level");
    });
  });
}
