// The map editor page in Chromium and in Firefox, against the native
// commands: the same picture, the same bitmap, the same map bytes; and what
// a hand, a keyboard or a screen reader does with it.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, accessibilityViolations, alertText, bitmapGrays, canvasGrays, cellPoint, chooseFile, click,
  clickCell, closingAsks, difference, disabled, download, dropFile, flatMap, focus, foreignRequests, heightAt,
  importPicture, importThroughDialog, launch, missing, nextFrame, openDialog, openMap, openPage, pgm, png16, press,
  openSheetOf, previewPixels, readout, reliefPicture, sample, statusText, strokes, touch, withHeight, zrdconv, zrdpatch,
} from "./support.mjs";

const skip = missing();

// The cells a brush-1 stroke passes from one cell to another: for each
// step along the longer axis, the cell nearest the line, halves up.
function expectedLine([c0, r0], [c1, r1]) {
  const steps = Math.max(Math.abs(c1 - c0), Math.abs(r1 - r0));
  const cells = new Set();
  for (let i = 0; i <= steps; ++i) {
    const t = steps === 0 ? 0 : i / steps;
    cells.add(`${c0 + Math.floor((c1 - c0) * t + 0.5)},${r0 + Math.floor((r1 - r0) * t + 0.5)}`);
  }
  return cells;
}

function changedCells(before, after) {
  const cells = new Set();
  for (let column = 0; column < 128; ++column) {
    for (let row = 0; row < 64; ++row) {
      if (heightAt(before, column, row) !== heightAt(after, column, row)) {
        cells.add(`${column},${row}`);
      }
    }
  }
  return cells;
}

for (const engine of ENGINES) {
  describe(`zrdedit.html in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    async function fresh(options) {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      page = await openPage(browser, options);
      return page;
    }

    async function choose({ tool = "Set", brush = "1", height = null, reduce = false } = {}) {
      await click(page, tool);
      await page.evaluate((size) => {
        const box = document.getElementById("brush-size");
        box.value = size;
        box.dispatchEvent(new Event("input", { bubbles: true }));
      }, brush);
      if (height !== null) {
        await setHeight(String(height));
      }
      if ((await page.evaluate(() => document.getElementById("reduce").checked)) !== reduce) {
        await click(page, "Reduce to sea level");
      }
      await nextFrame(page);
    }

    // Types into the Height box as a user does: select all, type.
    async function setHeight(text) {
      const sheet = await openSheetOf(page, "height");
      await page.evaluate(() => {
        const box = document.getElementById("height");
        box.focus();
        box.select();
      });
      await page.keyboard.press("Backspace");
      if (text !== "") {
        await page.keyboard.type(text);
      }
      if (sheet) {
        await press(page, "Escape");
      }
    }

    const saved = async () => (await download(page, "Save map")).bytes;

    before(async () => {
      browser = await launch(engine);
    });
    after(async () => {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      await browser?.close();
    });

    test("before a map is open, the map's place says what to do and nothing can be changed", async () => {
      await fresh();
      for (const name of ["Save map", "Save picture", "Export…", "Undo", "Redo", "Import picture", "Reduce to sea level",
        "Height"]) {
        assert.equal(await disabled(page, name), true, name);
      }
      for (const name of ["New map", "Open map", "Recent maps"]) {
        assert.equal(await disabled(page, name), false, name);
      }
      const place = await page.evaluate(() => ({
        text: document.getElementById("placeholder").textContent,
        shown: document.getElementById("placeholder").getClientRects().length > 0,
        map: document.getElementById("map").getClientRects().length > 0,
      }));
      assert.deepEqual(place,
        { text: "Drop a .ZRD map here, use Open map, or start one with New map.", shown: true, map: false });
    });

    test("each sample is drawn as ZRDCONV draws it, in both views, with the sea level in plain words", async () => {
      await fresh();
      for (const name of ["ramp.zrd", "island.zrd"]) {
        const map = sample(name);
        await openMap(page, map, name);
        for (const reduce of [false, true]) {
          await choose({ reduce });
          const { report, bitmap } = zrdconv(map, reduce);
          const drawn = await canvasGrays(page);
          assert.deepEqual([drawn.width, drawn.height], [128, 64]);
          assert.deepEqual(drawn.grays, bitmapGrays(bitmap), `${name}${reduce ? " /r" : ""}`);
          const gray = report.replace("Sea level set at byte value: ", "");
          assert.equal(await statusText(page), `Sea level ${map[39374]}, drawn as gray ${gray}`);
        }
      }
    });

    test("Save picture gives ZRDCONV's bytes, named after the map", async () => {
      await fresh();
      const map = sample("island.zrd");
      await openMap(page, map, "ISLAND.ZRD");
      for (const reduce of [false, true]) {
        await choose({ reduce });
        const picture = await download(page, "Save picture");
        assert.equal(picture.name, "ISLAND.bmp");
        assert.deepEqual(picture.bytes, zrdconv(map, reduce).bitmap, reduce ? "/r" : "plain");
      }
    });

    test("a painted cell changes exactly its height bits, and the readout follows every change", async () => {
      await fresh();
      const map = sample("island.zrd");
      await openMap(page, map);
      const sea = map[39374];
      await choose({ tool: "Set", height: 23 });
      const old = heightAt(map, 17, 9);
      const hover = async () => {
        const point = await cellPoint(page, 17, 9);
        await page.mouse.move(point.x, point.y);
      };
      await hover();
      await nextFrame(page);
      assert.equal(await readout(page), `Column 17, row 9: height ${old}`);
      await page.mouse.down();
      await page.mouse.up();
      await nextFrame(page);
      assert.equal(await readout(page), "Column 17, row 9: height 23", "after the click that painted it");
      const painted = await download(page, "Save map");
      assert.equal(painted.name, "island.zrd");
      assert.deepEqual(painted.bytes, withHeight(map, 17, 9, 23));

      await hover();
      await page.keyboard.down("Control");
      await page.keyboard.press("z");
      await page.keyboard.up("Control");
      await nextFrame(page);
      assert.equal(await readout(page), `Column 17, row 9: height ${old}`, "after Undo");
      await click(page, "Redo");
      await hover();
      await nextFrame(page);
      assert.equal(await readout(page), "Column 17, row 9: height 23", "after Redo");
      await click(page, "Reduce to sea level");
      await hover();
      await nextFrame(page);
      assert.equal(await readout(page), `Column 17, row 9: height 23, level ${23 > sea ? 23 - sea : 0}`,
        "the reduced view also says the level");
      await click(page, "Reduce to sea level");
      await openMap(page, flatMap(4), "flat.zrd");
      await hover();
      await nextFrame(page);
      assert.equal(await readout(page), "Column 17, row 9: height 4", "after opening another map");
    });

    test("a fast stroke paints the line's cells, each once, with the brush; the middle button paints nothing",
      async () => {
        await fresh();
        const flat = flatMap(10);
        await openMap(page, flat, "flat.zrd");
        const stroke = async (from, to, button = "left") => {
          const start = await cellPoint(page, ...from);
          const end = await cellPoint(page, ...to);
          await page.mouse.move(start.x, start.y);
          await page.mouse.down({ button });
          await page.mouse.move(end.x, end.y, { steps: 1 });  // one jump: no event in between
          await page.mouse.up({ button });
          await nextFrame(page);
        };
        await choose({ tool: "Raise", brush: "1" });
        for (const [from, to] of [[[5, 5], [60, 30]], [[100, 2], [90, 60]], [[70, 40], [20, 41]]]) {
          await openMap(page, flat, "flat.zrd");
          await stroke(from, to);
          const raised = await saved();
          assert.deepEqual(changedCells(flat, raised), expectedLine(from, to), `${from} to ${to}`);
          for (const cell of expectedLine(from, to)) {
            assert.equal(heightAt(raised, ...cell.split(",").map(Number)), 11, "raised once");
          }
        }
        await openMap(page, flat, "flat.zrd");
        await choose({ tool: "Raise", brush: "3" });
        await stroke([5, 5], [60, 30]);
        const wide = await saved();
        const cells = changedCells(flat, wide);
        for (const cell of expectedLine([5, 5], [60, 30])) {
          const [column, row] = cell.split(",").map(Number);
          for (const [c, r] of [[column - 1, row - 1], [column + 1, row + 1]]) {
            assert.ok(cells.has(`${c},${r}`), `the brush covers ${c},${r}`);
          }
        }
        assert.ok([...cells].every((cell) => heightAt(wide, ...cell.split(",").map(Number)) === 11));
        assert.equal(cells.has("62,30"), false, "nothing two beyond the end");

        await openMap(page, flat, "flat.zrd");
        await stroke([5, 5], [60, 30], "middle");
        assert.deepEqual(await saved(), flat, "the middle button does not paint");
        assert.equal(await disabled(page, "Undo"), true);
      });

    test("raise and lower stop at 31 and 0, and in the reduced view move the shown level", async () => {
      await fresh();
      let map = Buffer.from(sample("island.zrd"));
      const sea = map[39374];
      for (const [column, row, height] of [[1, 1, 31], [2, 2, 0], [3, 3, Math.max(sea - 2, 0)], [4, 4, sea + 3]]) {
        map = withHeight(map, column, row, height);
      }
      await openMap(page, map);
      await choose({ tool: "Raise" });
      await clickCell(page, 1, 1);
      await choose({ tool: "Lower" });
      await clickCell(page, 2, 2);
      await choose({ tool: "Raise", reduce: true });
      await clickCell(page, 3, 3);   // out of the sea: one level above it
      await choose({ tool: "Lower", reduce: true });
      await clickCell(page, 4, 4);   // level 3 down to 2
      await choose({ tool: "Set", height: 0, reduce: true });
      await clickCell(page, 5, 5);   // painted black: at the sea, or kept below it
      const painted = await saved();
      assert.equal(heightAt(painted, 1, 1), 31);
      assert.equal(heightAt(painted, 2, 2), 0);
      assert.equal(heightAt(painted, 3, 3), sea + 1);
      assert.equal(heightAt(painted, 4, 4), sea + 2);
      const old = heightAt(map, 5, 5);
      assert.equal(heightAt(painted, 5, 5), old <= sea ? old : sea);
    });

    test("undo and redo by button and key; a new stroke or import clears redo; Cmd works as Ctrl", async () => {
      // (That undo keeps 200 steps is tested in Node: web/unit.)
      await fresh();
      const flat = flatMap(0);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Raise" });
      for (let i = 0; i < 3; ++i) {
        await clickCell(page, i, 0);
      }
      for (let i = 0; i < 2; ++i) {
        await click(page, "Undo");
      }
      assert.deepEqual(await saved(), withHeight(flat, 0, 0, 1), "two strokes undone, the first kept");

      await click(page, "Redo");
      await clickCell(page, 50, 50);  // a new stroke after an undo
      assert.equal(await disabled(page, "Redo"), true, "a new stroke clears redo");
      await click(page, "Undo");
      assert.equal(await disabled(page, "Redo"), false);
      await importPicture(page, zrdconv(flatMap(3), false).bitmap, "three.bmp");
      assert.equal(await disabled(page, "Redo"), true, "an import clears redo");

      await openMap(page, flat, "flat.zrd");
      await clickCell(page, 9, 9);
      for (const [keys, expected] of [[["Meta", "z"], flat], [["Meta", "y"], withHeight(flat, 9, 9, 1)],
        [["Meta", "z"], flat], [["Meta", "Shift", "z"], withHeight(flat, 9, 9, 1)]]) {
        await focus(page, "map");
        for (const key of keys.slice(0, -1)) {
          await page.keyboard.down(key);
        }
        await page.keyboard.press(keys.at(-1));
        for (const key of keys.slice(0, -1).reverse()) {
          await page.keyboard.up(key);
        }
        assert.deepEqual(await saved(), expected, keys.join("+"));
      }
    });

    test("imports give ZRDPATCH's bytes and line, as one step; one that changes nothing is none", async () => {
      await fresh();
      const map = sample("ramp.zrd");
      // Each picture in each view against ZRDPATCH is tested in Node
      // (web/unit): here one in each view, as the page shows and saves it.
      for (const [name, picture, reduce] of [
        ["waves.png", png16((column, line) => ((column * 517 + line * 2003) * 13) % 65536), false],
        ["stripes.pgm", pgm((column, line) => (column * 2 + line * 3) % 256), true],
      ]) {
        await openMap(page, map, "ramp.zrd");
        await choose({ reduce });
        await importPicture(page, picture, name);
        const expected = zrdpatch(map, picture, reduce);
        assert.equal(expected.status, 0, expected.line);
        const gray = zrdconv(expected.map, reduce).report.replace("Sea level set at byte value: ", "");
        assert.equal(await statusText(page), `Sea level ${map[39374]}, drawn as gray ${gray}\n${expected.line}`);
        assert.deepEqual(await saved(), expected.map, `${name}${reduce ? " /r" : ""}`);
        await click(page, "Reduce to sea level");
        await nextFrame(page);
        assert.ok((await statusText(page)).endsWith(expected.line), "a change of view keeps the line");
        await click(page, "Reduce to sea level");
        await click(page, "Undo");
        await nextFrame(page);
        assert.deepEqual(await saved(), map);
        assert.ok(!(await statusText(page)).includes("Changed"), "undone, the line goes");
      }
      // The picture of the map itself changes nothing: no step, still clean.
      await openMap(page, map, "ramp.zrd");
      await choose({ reduce: false });
      await importPicture(page, zrdconv(map, false).bitmap, "ramp.bmp");
      assert.ok((await statusText(page)).endsWith("Changed 0 of 8192 heights."));
      assert.equal(await disabled(page, "Undo"), true);
      assert.equal(await closingAsks(page), false);
    });

    test("pictures of any size are fitted through the Import picture dialog, as ZRDPATCH /f /s /r does", async () => {
      await fresh();
      const map = sample("island.zrd");  // sea level 6
      // Every case against ZRDPATCH is tested in Node (web/unit): here two,
      // through the dialog, its preview and the map drawn.
      for (const [name, picture, reduce, stretch] of [
        // 16-bit heights in a narrow band: only their low bytes differ.
        ["band.png", png16((x, y) => 20000 + ((x * 37 + y * 91) % 700), 300, 70), true, true],
        ["small.pgm", pgm((x, y) => (x * 9 + y * 5) % 256, 64, 32), false, false],
      ]) {
        const label = `${name}${reduce ? " /r" : ""}${stretch ? " /s" : ""}`;
        await openMap(page, map);
        await choose({ reduce });
        await importThroughDialog(page, picture, name);
        assert.equal(await openDialog(page), "Import picture", label);
        // The box keeps the last choice.
        if ((await page.evaluate(() => document.getElementById("import-stretch").checked)) !== stretch) {
          await click(page, "Stretch heights");
        }
        const expected = zrdpatch(map, picture, reduce, ["/f", ...(stretch ? ["/s"] : [])]);
        assert.equal(expected.status, 0, expected.line);
        // The preview is the view of the map the import will make.
        const preview = await previewPixels(page);
        const grays = bitmapGrays(zrdconv(expected.map, reduce).bitmap);
        assert.deepEqual(preview.filter((_, i) => i % 4 === 0), grays, `${label}: preview`);
        assert.ok(preview.every((value, i) => i % 4 === 3 ? value === 255 : value === preview[i - (i % 4)]));
        await click(page, "Import");
        await page.until(() => document.getElementById("status").textContent.includes("Changed"));
        assert.ok((await statusText(page)).endsWith(expected.line), label);
        assert.deepEqual(await saved(), expected.map, label);
        assert.deepEqual((await canvasGrays(page)).grays, grays, `${label}: drawn`);
        await click(page, "Undo");
        await nextFrame(page);
        assert.deepEqual(await saved(), map, `${label}: one step`);
        assert.equal(await disabled(page, "Undo"), true, `${label}: only one step`);
      }
    });

    test("a picture of 16384 x 16384 pixels (256 MiB) is fitted as ZRDPATCH /f fits it, read a window at a time",
      async () => {
        await fresh();
        const island = sample("island.zrd");
        await openMap(page, island, "island.zrd");
        // 64 bands of 256 lines, band r of gray 4 r: what a 128 x 64 picture
        // of the same bands gives.
        const bands = pgm((x, y) => 4 * y);
        const expected = zrdpatch(island, bands, false, ["/f"]);
        await page.evaluate(() => {
          const rows = Array.from({ length: 64 }, (_, band) => new Blob([new Uint8Array(16384).fill(4 * band)]));
          const parts = [new TextEncoder().encode("P5 16384 16384 255\n")];
          for (let line = 0; line < 16384; ++line) {
            parts.push(rows[line >> 8]);
          }
          // The page never holds the file whole.
          window.wholeReads = 0;
          const read = Blob.prototype.arrayBuffer;
          Blob.prototype.arrayBuffer = function arrayBuffer() {
            window.wholeReads += this.size > 1e8 ? 1 : 0;
            return read.call(this);
          };
          const transfer = new DataTransfer();
          transfer.items.add(new File(parts, "largest.pgm"));
          const input = document.getElementById("import-picture");
          input.files = transfer.files;
          input.dispatchEvent(new Event("change", { bubbles: true }));
        });
        // Reading 256 MiB takes some seconds, more on a busy machine.
        await page.until(() => document.getElementById("import-dialog").open ||
          document.getElementById("error").textContent !== "", undefined, 60000);
        assert.equal(await page.evaluate(() => document.getElementById("import-about").textContent),
          "largest.pgm: 16384 × 16384 pixels, fitted to the map's 128 × 64 cells.");
        await click(page, "Import");
        await page.until(() => document.getElementById("status").textContent.includes("Changed"));
        assert.ok((await statusText(page)).includes(expected.line), await statusText(page));
        assert.deepEqual(await saved(), expected.map);
        assert.equal(await page.evaluate(() => window.wholeReads), 0, "read a window at a time");
      });

    test("the Import picture dialog: Cancel changes nothing; drops and Shift go through it", async () => {
      await fresh();
      const map = sample("ramp.zrd");
      const picture = pgm((x, y) => (x + y) % 256, 200, 100);
      await openMap(page, map, "ramp.zrd");
      await importThroughDialog(page, picture, "big.pgm");
      assert.equal(await page.evaluate(() => document.getElementById("import-about").textContent),
        "big.pgm: 200 × 100 pixels, fitted to the map's 128 × 64 cells.");
      await click(page, "Cancel");
      await nextFrame(page);
      assert.equal(await openDialog(page), null);
      assert.deepEqual(await saved(), map);
      assert.equal(await disabled(page, "Undo"), true, "no step");
      assert.equal(await closingAsks(page), false, "still clean");

      // A dropped picture of another size asks too.
      await dropFile(page, picture, "big.pgm");
      await page.until(() => document.getElementById("import-dialog").open);
      await click(page, "Import");
      await page.until(() => document.getElementById("status").textContent.includes("Changed"));
      assert.deepEqual(await saved(), zrdpatch(map, picture, false, ["/f"]).map);

      // A 128 x 64 picture goes in at once; with Shift held it asks, and
      // can be stretched.
      const narrow = pgm((x) => 100 + (x % 16), 128, 64);
      await openMap(page, map, "ramp.zrd");
      await importPicture(page, narrow, "narrow.pgm");
      assert.equal(await openDialog(page), null);
      assert.deepEqual(await saved(), zrdpatch(map, narrow, false).map);
      await openMap(page, map, "ramp.zrd");
      await dropFile(page, narrow, "narrow.pgm", { shiftKey: true });
      await page.until(() => document.getElementById("import-dialog").open);
      assert.equal(await page.evaluate(() => document.getElementById("import-about").textContent),
        "narrow.pgm: 128 × 64 pixels.");
      assert.equal(await page.evaluate(() => document.getElementById("import-stretch").checked), false);
      await click(page, "Stretch heights");
      await click(page, "Import");
      await page.until(() => document.getElementById("status").textContent.includes("Changed"));
      assert.deepEqual(await saved(), zrdpatch(map, narrow, false, ["/s"]).map);
    });

    test("bad pictures show ZRDPATCH's line where it is seen, and change nothing", async () => {
      for (const [width, height] of [[1280, 800], [390, 844]]) {
        await fresh({ width, height, touch: width < 500 });
        const map = sample("island.zrd");
        await openMap(page, map);
        for (const [name, picture] of [
          ["huge.pgm", Buffer.from("P5 20000 10 255\n")],
          ["notes.png", Buffer.from("just some text, not a picture")],
          ["cut.png", png16(() => 0).subarray(0, 60)],
        ]) {
          await importPicture(page, picture, name);
          const expected = zrdpatch(map, picture, false, ["/f"]);
          assert.equal(expected.status, 1);
          assert.equal(await alertText(page), expected.line, name);
          const box = await page.evaluate(() => {
            const { top, bottom } = document.getElementById("error").getBoundingClientRect();
            return { top, bottom, role: document.getElementById("error").getAttribute("role") };
          });
          // (Scrolled into sight to a fraction of a pixel.)
          assert.ok(box.top >= 0 && box.bottom <= height + 0.5,
            `the alert is in sight at ${width}x${height}: ${box.top}-${box.bottom}`);
          assert.equal(box.role, "alert");
          assert.deepEqual(await saved(), map, name);
        }
      }
    });

    test("files go where their kind says, and a map of another size is explained", async () => {
      await fresh();
      const island = sample("island.zrd");
      const ramp = sample("ramp.zrd");
      const picture = zrdconv(ramp, false).bitmap;
      const expected = zrdpatch(island, picture, false).map;

      await dropFile(page, picture, "edit.png");
      await page.until(() => document.getElementById("error").textContent !== "");
      assert.equal(await alertText(page), "edit.png is a picture: open a map first, then import the picture into it.");

      await dropFile(page, island, "Island.ZRD");
      await page.until(() => document.getElementById("file-name").textContent === "Island.ZRD");
      await dropFile(page, picture, "edit.png");
      await page.until(() => document.getElementById("status").textContent.includes("Changed"));
      assert.deepEqual(await saved(), expected, "a dropped picture is imported");
      assert.equal((await download(page, "Save map")).name, "Island.ZRD", "into the map, which keeps its name");

      for (const [name, bytes] of [["edit.png", picture], ["scan", picture], ["scan.dat", pgm(() => 1)]]) {
        await chooseFile(page, "open-map", bytes, name);
        await page.until((file) => document.getElementById("error").textContent.startsWith(file), name);
        assert.equal(await alertText(page),
          `${name} is a picture, not a map: use Import picture to put its heights into the map.`);
        assert.deepEqual(await saved(), expected, `${name} through Open map changes nothing`);
      }
      await openMap(page, island, "island.zrd");
      await dropFile(page, picture, "no-extension");
      await page.until(() => document.getElementById("status").textContent.includes("Changed"));
      assert.deepEqual(await saved(), expected, "a picture told by its first bytes is imported");

      await openMap(page, Buffer.from("some notes\n"), "notes.dat");
      assert.equal(await alertText(page), "notes.dat is 11 bytes, shorter than a map's 40988: what is missing reads " +
        "as height 0 (and sea level 0), and Save map writes a whole map.");
      assert.deepEqual(await saved(), Buffer.concat([Buffer.from("some notes\n"), Buffer.alloc(40988 - 11)]));
      const long = Buffer.concat([island, Buffer.from("trailing bytes")]);
      await openMap(page, long, "long.zrd");
      assert.equal(await alertText(page),
        "long.zrd is 41002 bytes, longer than a map's 40988: the 14 bytes after the map are kept as they are.");
      assert.deepEqual(await saved(), long);
      await openMap(page, Buffer.alloc(0), "empty.zrd");
      assert.deepEqual(await saved(), Buffer.alloc(40988));
      await openMap(page, island, "island.zrd");
      assert.equal(await alertText(page), "", "a whole map needs no word");
    });

    test("opening a map over unsaved changes asks first; Cancel keeps everything", async () => {
      await fresh();
      const island = sample("island.zrd");
      await openMap(page, island);
      await choose({ tool: "Set", height: 31, reduce: true });
      await clickCell(page, 10, 10);
      await clickCell(page, 11, 11);
      const edited = withHeight(island, 10, 10, 31);
      const twice = withHeight(edited, 11, 11, 31);
      await click(page, "Undo");
      await chooseFile(page, "open-map", sample("ramp.zrd"), "ramp.zrd");
      await page.until(() => document.querySelector("dialog[open]") !== null);
      assert.equal(await openDialog(page), "Discard unsaved changes?");
      assert.equal(await page.evaluate(() => document.querySelector("dialog[open]").matches(":modal")), true);
      await click(page, "Cancel");
      await page.until(() => document.querySelector("dialog[open]") === null);
      assert.deepEqual(await saved(), edited, "the map stays");
      assert.equal(await page.evaluate(() => document.getElementById("reduce").checked), true, "and the view");
      await click(page, "Redo");
      assert.deepEqual(await saved(), twice, "and its undo history");

      await clickCell(page, 12, 12);
      await dropFile(page, sample("ramp.zrd"), "ramp.zrd");
      await page.until(() => document.querySelector("dialog[open]") !== null);
      await click(page, "Discard changes");
      await page.until(() => document.getElementById("file-name").textContent === "ramp.zrd");
      assert.deepEqual(await saved(), sample("ramp.zrd"));
      assert.equal(await disabled(page, "Undo"), true);
    });

    test("the unsaved mark and the question on closing follow the changes", async () => {
      await fresh();
      const title = () => page.evaluate(() => [document.title, document.getElementById("file-name").textContent]);
      await openMap(page, sample("island.zrd"));
      assert.deepEqual(await title(), ["island.zrd – ZRDEDIT: terrain map editor", "island.zrd"]);
      assert.equal(await closingAsks(page), false, "a clean page closes without asking");
      await choose({ tool: "Set", height: 31 });
      await clickCell(page, 20, 20);
      assert.deepEqual(await title(), ["• island.zrd – ZRDEDIT: terrain map editor", "• island.zrd"]);
      assert.equal(await closingAsks(page), true);
      await click(page, "Undo");
      await nextFrame(page);
      assert.deepEqual(await title(), ["island.zrd – ZRDEDIT: terrain map editor", "island.zrd"],
        "undone back to the saved state");
      await click(page, "Redo");
      await saved();
      await nextFrame(page);
      assert.deepEqual(await title(), ["island.zrd – ZRDEDIT: terrain map editor", "island.zrd"], "saved");
      assert.equal(await closingAsks(page), false, "after Save map, closing does not ask");
      await click(page, "Undo");
      await nextFrame(page);
      assert.equal((await title())[1], "• island.zrd", "undone past the save");
    });

    test("a second touch cancels the stroke, and a pinch paints nothing", async () => {
      await fresh({ width: 390, height: 844, touch: true });
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Set", height: 20 });
      await touch(page, [
        { type: "down", id: 1, column: 10, row: 10 },
        { type: "move", id: 1, column: 30, row: 10 },
        { type: "down", id: 2, column: 60, row: 40 },   // the second finger
        { type: "move", id: 1, column: 20, row: 20 },
        { type: "move", id: 2, column: 80, row: 50 },
        { type: "up", id: 1, column: 20, row: 20 },
        { type: "up", id: 2, column: 80, row: 50 },
      ]);
      assert.deepEqual(await saved(), flat, "every cell is back");
      assert.equal(await disabled(page, "Undo"), true, "and there is no step");
      await touch(page, [{ type: "down", id: 3, column: 7, row: 7 }, { type: "up", id: 3, column: 7, row: 7 }]);
      assert.deepEqual(await saved(), withHeight(flat, 7, 7, 20), "one finger paints");
    });

    test("leaving the map and coming back paints no line through cells never crossed", async () => {
      await fresh();
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Set", height: 20 });
      const point = async (column, row) => cellPoint(page, column, row);
      const start = await point(10, 1);
      const out = await point(10, -4);   // above the map
      const back = await point(90, 1);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(out.x, out.y, { steps: 1 });
      await page.mouse.move(back.x, back.y, { steps: 1 });
      await page.mouse.up();
      await nextFrame(page);
      const painted = await saved();
      const cells = changedCells(flat, painted);
      assert.ok(cells.has("10,1") && cells.has("90,1"), [...cells].join(" "));
      assert.ok(!cells.has("50,1"), "nothing between the exit and the way back");
      assert.equal(await disabled(page, "Undo"), false);
      await click(page, "Undo");
      assert.deepEqual(await saved(), flat, "it is still one stroke");
    });

    test("the keyboard alone moves a cell cursor, paints, and lists every shortcut", async () => {
      await fresh();
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Set", height: 9, brush: "3" });
      await focus(page, "map");
      await press(page, "ArrowRight", "ArrowRight", "ArrowDown");
      assert.equal(await readout(page), "Column 66, row 33: height 5");
      const outline = await page.evaluate(() => {
        const box = document.getElementById("outline").getBoundingClientRect();
        const map = document.getElementById("map").getBoundingClientRect();
        // In cells, to a hundredth: layouts round to fractions of a pixel.
        const cells = (pixels) => Math.round(pixels / map.width * 128 * 100) / 100;
        return { hidden: document.getElementById("outline").hidden, column: cells(box.x - map.x),
          width: cells(box.width) };
      });
      assert.deepEqual(outline, { hidden: false, column: 65, width: 3 }, "shown like the brush outline");
      await press(page, " ");  // Space
      await press(page, "ArrowLeft", "ArrowLeft", "ArrowLeft", "ArrowLeft", "Enter");
      const painted = await saved();
      const expected = new Set();
      for (const [column, row] of [[66, 33], [62, 33]]) {
        for (let c = column - 1; c <= column + 1; ++c) {
          for (let r = row - 1; r <= row + 1; ++r) {
            expected.add(`${c},${r}`);
          }
        }
      }
      assert.deepEqual(changedCells(flat, painted), expected);

      await focus(page, "map");
      await press(page, "?");
      assert.equal(await openDialog(page), "Keyboard shortcuts");
      const listed = await page.evaluate(() =>
        [...document.querySelectorAll("#shortcuts-list tr")].map((row) => row.textContent));
      for (const key of ["Ctrl+Z", "Ctrl+Y", "?", "Arrow keys", "Space or Enter", "+Zoom in", "-Zoom out", "0Fit",
        "Ctrl+wheel", "Space held", "Alt+click"]) {
        assert.ok(listed.some((line) => line.includes(key)), `${key} is listed: ${listed}`);
      }
      await press(page, "Escape");
      assert.equal(await openDialog(page), null);
    });

    test("Height takes whole numbers 0-31 only; painting keeps the last valid one", async () => {
      await fresh();
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Set", height: 12 });
      // Typed key by key, each prefix that is a whole number 0-31 counts.
      let last = 12;
      let column = 0;
      for (const typed of ["40", "-5", "7.6", ""]) {
        await setHeight(typed);
        for (let length = 1; length <= typed.length; ++length) {
          const prefix = typed.slice(0, length);
          last = /^\d+$/.test(prefix) && Number(prefix) <= 31 ? Number(prefix) : last;
        }
        assert.equal(await page.evaluate(() => document.getElementById("height").getAttribute("aria-invalid")),
          "true", `${typed} is shown as invalid`);
        await clickCell(page, ++column, 1);
        assert.equal(heightAt(await saved(), column, 1), last, `${typed} paints the last valid height, ${last}`);
      }
      await setHeight("31");
      assert.equal(await page.evaluate(() => document.getElementById("height").getAttribute("aria-invalid")), "false");
      await clickCell(page, 9, 1);
      assert.equal(heightAt(await saved(), 9, 1), 31);
    });

    // Boxes of elements, in CSS pixels: { left, top, right, bottom }.
    const boxes = (ids) => page.evaluate((list) => Object.fromEntries(list.map((id) => {
      const { left, top, right, bottom } = document.getElementById(id).getBoundingClientRect();
      return [id, { left, top, right, bottom }];
    })), ids);

    test("an editor's layout: at 1280 x 800 the map at Fit, the status and the readout in view; resizing re-fits " +
      "until the user zooms", async () => {
      await fresh({ width: 1280, height: 800 });
      await openMap(page, sample("island.zrd"));
      const hover = await cellPoint(page, 100, 60);
      await page.mouse.move(hover.x, hover.y);
      await nextFrame(page);
      const inView = async (what) => {
        const box = await boxes(["map", "drop-zone", "status", "cell", "tool"]);
        const scroll = await page.evaluate(() => [document.documentElement.scrollWidth, document.documentElement.scrollHeight,
          innerWidth, innerHeight]);
        assert.ok(scroll[0] <= scroll[2] && scroll[1] <= scroll[3], `${what}: the page does not scroll: ${scroll}`);
        for (const id of ["map", "status", "cell"]) {
          assert.ok(box[id].bottom <= scroll[3] && box[id].right <= scroll[2], `${what}: ${id} in view: ${JSON.stringify(box[id])}`);
        }
        for (const side of ["left", "top", "right", "bottom"]) {
          const inside = side === "left" || side === "top" ? box.map[side] >= box["drop-zone"][side]
            : box.map[side] <= box["drop-zone"][side];
          assert.ok(inside, `${what}: the whole map inside its frame (${side})`);
        }
        assert.ok(box.tool.right <= box.map.left, `${what}: the tools beside the map, on its left`);
        return box;
      };
      const wide = await inView("1280 x 800");
      assert.ok(wide.map.right - wide.map.left > 800, "the map takes the rest of the window");
      assert.notEqual(await readout(page), "");
      await page.resize(1000, 700);
      await nextFrame(page);
      const smaller = await inView("1000 x 700");
      assert.ok(smaller.map.right - smaller.map.left < wide.map.right - wide.map.left, "fitted again");
      await click(page, "Zoom in");
      const zoomed = await page.evaluate(() => document.getElementById("map").getBoundingClientRect().width);
      await page.resize(1100, 750);
      await nextFrame(page);
      assert.equal(await page.evaluate(() => document.getElementById("map").getBoundingClientRect().width), zoomed,
        "a zoom the user chose stays");
      if (await has3d()) {
        await click(page, "Show 3D");
        await nextFrame(page);
        const shown = await boxes(["drop-zone", "relief"]);
        assert.ok(shown.relief.left >= shown["drop-zone"].right, `the 3D view in the panel, beside the map: ${
          JSON.stringify(shown)}`);
      }
    });

    test("on a phone nothing scrolls sideways and every control can be reached; the shortcuts fit the window",
      async () => {
        for (const [width, height] of [[360, 740], [390, 844]]) {
          await fresh({ width, height });
          await openMap(page, sample("island.zrd"));
          const out = await page.evaluate(() => {
            const { scrollWidth, clientWidth } = document.documentElement;  // less a scroll bar, where one shows
            const cut = [...document.querySelectorAll("button, input, label, fieldset")].filter((element) => {
              const box = element.getBoundingClientRect();
              return box.width > 0 && (box.left < 0 || box.right > clientWidth);
            }).map((element) => element.id || element.textContent.trim());
            return { sideways: scrollWidth - clientWidth, cut };
          });
          assert.equal(out.sideways, 0, `${width} x ${height}: nothing scrolls sideways`);
          assert.deepEqual(out.cut, [], `${width} x ${height}: no control cut off`);
        }
        await page.resize(390, 420);
        await focus(page, "map");
        await press(page, "?");
        const fits = await page.evaluate(() => {
          const dialog = document.getElementById("shortcuts-dialog").getBoundingClientRect();
          const list = document.querySelector("#shortcuts-dialog .dialog-scroll");
          const close = [...document.querySelectorAll("#shortcuts-dialog button")].at(-1).getBoundingClientRect();
          // Scrolled to its end, the list shows its last row inside itself.
          list.scrollTop = list.scrollHeight;
          const last = [...list.querySelectorAll("tr")].at(-1).getBoundingClientRect();
          const shown = list.getBoundingClientRect();
          return { inside: dialog.top >= 0 && dialog.bottom <= innerHeight,
            scrolls: list.scrollHeight > list.clientHeight && last.bottom <= shown.bottom + 1,
            close: close.bottom <= innerHeight };
        });
        assert.deepEqual(fits, { inside: true, scrolls: true, close: true }, "the dialog fits; its list scrolls");
        await press(page, "Escape");
      });

    test("the tools' keys choose them; Fill and Pick outline one cell; the readout is spoken once the pointer rests",
      async () => {
        await fresh();
        const flat = flatMap(5);
        await openMap(page, flat, "flat.zrd");
        await choose({ brush: "5" });
        const outlineCells = async () => {
          const hover = await cellPoint(page, 40, 20);
          await page.mouse.move(hover.x, hover.y);
          await nextFrame(page);
          return page.evaluate(() => Math.round(document.getElementById("outline").getBoundingClientRect().width /
            document.getElementById("map").getBoundingClientRect().width * 128));
        };
        await focus(page, "map");
        for (const [key, tool, cells] of [["r", "1", 5], ["g", "5", 1], ["I", "6", 1], ["s", "3", 5], ["F", "4", 5],
          ["l", "2", 5], ["m", "7", 1], ["b", "0", 5]]) {
          await press(page, key);
          assert.equal(await page.evaluate(() => document.querySelector('input[name="tool"]:checked').value), tool, key);
          assert.equal(await outlineCells(), cells, `the outline of ${key}'s tool`);
        }
        await press(page, "?");
        const listed = await page.evaluate(() =>
          [...document.querySelectorAll("#shortcuts-list tr")].map((row) => row.textContent));
        for (const line of ["BThe Set tool", "RThe Raise tool", "LThe Lower tool", "SThe Smooth tool", "FThe Flatten tool",
          "GThe Fill tool", "IThe Pick tool", "MThe Select tool"]) {
          assert.ok(listed.includes(line), `${line} is listed`);
        }
        await press(page, "Escape");
        await setHeight("12r");  // typed in Height, a letter is no tool key
        assert.equal(await page.evaluate(() => document.querySelector('input[name="tool"]:checked').value), "0");

        // Crossing cells changes what is seen at once, what is heard only
        // once the pointer rests there.
        const spoken = () => page.evaluate(() => document.getElementById("cell-spoken").textContent);
        const start = await cellPoint(page, 10, 10);
        await page.mouse.move(start.x, start.y);
        await page.until(() => document.getElementById("cell-spoken").textContent.startsWith("Column 10, row 10"));
        const end = await cellPoint(page, 30, 10);
        await page.mouse.move(end.x, end.y, { steps: 10 });
        assert.match(await readout(page), /^Column 30, row 10/);
        assert.match(await spoken(), /^Column 10, row 10/, "not yet");
        await page.until(() => document.getElementById("cell-spoken").textContent.startsWith("Column 30, row 10"));
      });

    test("opening or saving a map of over 5 MB says that the page is busy", async () => {
      await fresh();
      await page.evaluate(() => {
        window.busySeen = [];
        new MutationObserver(() => {
          const busy = document.getElementById("busy");
          if (!busy.hidden) {
            window.busySeen.push(busy.textContent);
          }
        }).observe(document.getElementById("busy"), { attributes: true, childList: true });
      });
      const big = Buffer.alloc(6 * 1024 * 1024);
      sample("island.zrd").copy(big);
      await openMap(page, big, "big.zrd");
      assert.deepEqual(await page.evaluate(() => window.busySeen), ["Working on 6 MB…"]);
      assert.equal(await page.evaluate(() => document.getElementById("busy").hidden), true, "and then not");
      assert.equal((await saved()).length, big.length);
      assert.equal(await page.evaluate(() => window.busySeen.length), 2, "saving too");
      await openMap(page, sample("island.zrd"));
      assert.equal(await page.evaluate(() => window.busySeen.length), 2, "a small map needs no word");
    });

    test("every control is reached with Tab, and radio groups move with the arrows", async () => {
      await fresh();
      await openMap(page, sample("island.zrd"));
      await choose({ tool: "Set", height: 3 });
      await clickCell(page, 30, 30);  // so that Undo is on
      await focus(page, "open-map");
      const reached = new Set();
      for (let i = 0; i < 30; ++i) {
        await page.keyboard.press("Tab");
        reached.add(await page.evaluate(() => {
          const element = document.activeElement;
          return element === document.body ? "(the page)"
            : (element.getAttribute("aria-label") ?? element.labels?.[0]?.textContent ?? element.textContent).trim();
        }));
      }
      // The file and map commands are in the File and Edit menus.
      for (const name of ["File", "Edit", "Undo", "Reduce to sea level", "Height",
        "Set", "Brush size", "Square", "None", "Map"]) {
        assert.ok(reached.has(name), `${name} is reached with Tab (reached: ${[...reached].join(", ")})`);
      }
      await focus(page, "map");
      await click(page, "Set");
      await page.keyboard.press("ArrowRight");
      assert.equal(await page.evaluate(() => document.querySelector('input[name="tool"]:checked').value), "1");
    });

    // ---- The 3D view: Chromium draws it with its software WebGL2; an
    // engine without WebGL2 (Firefox headless here) says so instead.
    // Whether the engine offers WebGL2, asked apart from the page.
    const has3d = () => page.evaluate(() => document.createElement("canvas").getContext("webgl2") !== null);

    async function show3d(map, seaLevelName = "flat.zrd") {
      await openMap(page, map, seaLevelName);
      if (!(await page.evaluate(() => document.getElementById("show-3d").checked))) {
        await click(page, "Show 3D");
      }
      await page.mouse.move(1, 1);  // the pointer off the map: no cell marked
      return reliefPicture(page);
    }

    const pixelAt = (picture, fx, fy) => {
      const at = 4 * (Math.floor(fy * picture.height) * picture.width + Math.floor(fx * picture.width));
      return picture.data.slice(at, at + 3);
    };

    test("without WebGL2 the 3D view's place says so, and the rest works", async (t) => {
      await fresh();
      const offered = await page.evaluate(() => document.getElementById("show-3d") !== null);
      if (engine === "chromium") {
        assert.equal(await has3d(), true, "Chromium's software WebGL2 draws the 3D view here");
      }
      if (await has3d()) {
        assert.equal(offered, true, "Show 3D is offered");
        t.skip("this engine has WebGL2");
        return;
      }
      assert.equal(offered, false, "Show 3D is not offered");
      assert.equal(await page.evaluate(() => document.getElementById("show-3d-place").textContent),
        "3D needs WebGL2, which this browser does not offer.");
      assert.equal(await page.evaluate(() => document.getElementById("view-3d").hidden), true);
      await openMap(page, sample("island.zrd"));
      await choose({ tool: "Set", height: 20 });
      await clickCell(page, 5, 5);
      assert.equal(heightAt(await saved(), 5, 5), 20);
    });

    test("3D: land and sea in their colours, following the sea level and the Reduce box", async (t) => {
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      // A flat map at height 1 with the sea at 0 is land; the sea at 6
      // covers it.
      const land = await show3d(flatMap(1, 0));
      const [red, green, blue] = pixelAt(land, 0.5, 0.6);
      assert.ok(green > blue && green > red, `land is green: ${[red, green, blue]}`);
      await page.evaluate(() => {
        const box = document.getElementById("sea-level");
        box.value = "6";
        box.dispatchEvent(new Event("input", { bubbles: true }));
        box.dispatchEvent(new Event("change", { bubbles: true }));
      });
      const sea = await reliefPicture(page);
      const [sr, sg, sb] = pixelAt(sea, 0.5, 0.6);
      assert.ok(sb > sg && sb > sr + 60, `the sea is blue: ${[sr, sg, sb]}`);
      // The cells under the sea are blue in the Terrain colours too; the
      // sea itself is a box five levels deep over them, which hides more
      // of the sky.
      const sky = (picture) => {
        const [r, g, b] = pixelAt(picture, 0.01, 0.01);
        let count = 0;
        for (let at = 0; at < picture.data.length; at += 4) {
          count += picture.data[at] === r && picture.data[at + 1] === g && picture.data[at + 2] === b ? 1 : 0;
        }
        return count;
      };
      assert.ok(sky(land) - sky(sea) > land.width * land.height * 0.015,
        `the sea box hides the sky: ${sky(land)} then ${sky(sea)} of ${land.width * land.height} pixels`);
      // Undo takes the sea back; Reduce shows the reduced terrain (levels
      // above the sea), and unticked, the same picture again.
      await click(page, "Undo");
      await page.mouse.move(1, 1);
      assert.deepEqual((await reliefPicture(page)).data, land.data, "the sea level undone");
      const hills = await show3d(flatMap(12, 4));
      assert.ok(difference(land, hills).count > 1000, "opening a map redraws it");
      // An import gives the picture of the map it makes, opened afresh.
      const picture = pgm((x, y) => ((x >> 3) + (y >> 3)) % 2 === 0 ? 200 : 40, 64, 32);
      await importThroughDialog(page, picture, "checks.pgm");
      await click(page, "Import");
      await page.until(() => document.getElementById("status").textContent.includes("Changed"));
      await page.mouse.move(1, 1);
      const imported = await reliefPicture(page);
      assert.deepEqual(imported.data, (await show3d(zrdpatch(flatMap(12, 4), picture, false, ["/f"]).map)).data,
        "an import redraws it");
      await show3d(flatMap(12, 4));
      await choose({ reduce: true });
      await page.mouse.move(1, 1);
      const reduced = await reliefPicture(page);
      assert.ok(difference(hills, reduced).count > 1000, "the reduced relief is lower");
      await choose({ reduce: false });
      await page.mouse.move(1, 1);
      assert.deepEqual((await reliefPicture(page)).data, hills.data);
      // A sea level above 31 covers everything, and no higher.
      const drowned = await show3d(flatMap(31, 32));
      const [dr, dg, db] = pixelAt(drowned, 0.5, 0.5);
      assert.ok(db > dg && db > dr + 60, `the highest land under the sea is blue: ${[dr, dg, db]}`);
      assert.equal(sky(await show3d(flatMap(31, 255))), sky(drowned), "the sea at 255 stands as high as at 32");
    });

    test("3D: a peak stands where the camera puts it, moves when orbiting, and goes with Undo", async (t) => {
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      const flat = await show3d(flatMap(0, 0));
      await choose({ tool: "Set", height: 31 });
      const peakAt = async ([column, row]) => {
        await clickCell(page, column, row);
        await page.mouse.move(1, 1);
        const seen = difference(flat, await reliefPicture(page));
        await click(page, "Undo");
        await page.mouse.move(1, 1);
        assert.deepEqual((await reliefPicture(page)).data, flat.data, `undone, the peak at ${column}, ${row} is gone`);
        return seen;
      };
      // From the south: east is right, west left, north further up.
      const east = await peakAt([110, 32]);
      const west = await peakAt([17, 32]);
      const north = await peakAt([64, 4]);
      const south = await peakAt([64, 60]);
      for (const seen of [east, west, north, south]) {
        assert.ok(seen.count > 20, `a peak shows: ${seen.count} pixels`);
      }
      assert.ok(east.x > 0.6 && west.x < 0.4, `east ${east.x}, west ${west.x}`);
      assert.ok(Math.abs(north.x - 0.5) < 0.05 && Math.abs(south.x - 0.5) < 0.05);
      assert.ok(north.y < south.y, `north ${north.y} above south ${south.y}`);
      // Half way round (the arrow keys, 7.5 degrees each), east is left.
      await focus(page, "relief");
      for (let i = 0; i < 24; ++i) {
        await page.keyboard.press("ArrowLeft");
      }
      await page.mouse.move(1, 1);
      const turned = await reliefPicture(page);
      await clickCell(page, 110, 32);
      await page.mouse.move(1, 1);
      const eastTurned = difference(turned, await reliefPicture(page));
      assert.ok(eastTurned.count > 20 && eastTurned.x < 0.4, `east after half a turn: ${eastTurned.x}`);
      // The cell under the pointer in the flat map is marked.
      const point = await cellPoint(page, 30, 20);
      await page.mouse.move(point.x, point.y);
      const marked = difference(await reliefPicture(page), (await (async () => {
        await page.mouse.move(1, 1);
        return reliefPicture(page);
      })()));
      assert.ok(marked.count > 10, "the pointed cell is marked");
      // A brush step both paints and moves the marker: one drawing in its
      // frame shows both.
      const drawings = () => page.evaluate(() => window.measures["zrdedit-3d-draw"]?.length ?? 0);
      await page.mouse.move(point.x, point.y);
      await page.mouse.down();
      await nextFrame(page);
      const before = await drawings();
      const next = await cellPoint(page, 31, 20);
      await page.mouse.move(next.x, next.y);
      await nextFrame(page);
      await nextFrame(page);
      assert.equal(await drawings() - before, 1, "a brush step draws the 3D view once");
      await page.mouse.up();
    });

    test("3D: orbit, zoom and Reset view, by pointer, wheel and keys", async (t) => {
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      const first = await show3d(sample("island.zrd"), "island.zrd");
      assert.equal(await page.evaluate(() => document.getElementById("relief").getAttribute("aria-label")), "3D view");
      const box = await page.evaluate(() => {
        const { left, top, width, height } = document.getElementById("relief").getBoundingClientRect();
        return { x: left + width / 2, y: top + height / 2 };
      });
      const changes = [
        ["a drag", async () => {
          await page.mouse.move(box.x, box.y);
          await page.mouse.down();
          await page.mouse.move(box.x + 60, box.y + 20, { steps: 4 });
          await page.mouse.up();
        }],
        ["the wheel", async () => {
          await page.mouse.move(box.x, box.y);
          await page.mouse.wheel(0, -300);
        }],
        ["a pinch", async () => {
          await page.evaluate(({ x, y }) => {
            const relief = document.getElementById("relief");
            const send = (type, id, at) => relief.dispatchEvent(new PointerEvent(`pointer${type}`, { pointerId: id,
              pointerType: "touch", isPrimary: id === 1, clientX: at, clientY: y, buttons: type === "up" ? 0 : 1,
              bubbles: true, cancelable: true }));
            send("down", 1, x - 20);
            send("down", 2, x + 20);
            send("move", 2, x + 60);
            send("move", 2, x + 100);
            send("up", 1, x - 20);
            send("up", 2, x + 100);
          }, box);
        }],
        ["+", async () => { await focus(page, "relief"); await page.keyboard.press("+"); }],
        ["-", async () => { await focus(page, "relief"); await page.keyboard.press("-"); }],
        ["ArrowUp", async () => { await focus(page, "relief"); await page.keyboard.press("ArrowDown"); }],
      ];
      for (const [name, change] of changes) {
        await change();
        await page.mouse.move(1, 1);
        assert.ok(difference(first, await reliefPicture(page)).count > 1000, `${name} changes the view`);
        await click(page, "Reset view");
        await page.mouse.move(1, 1);
        assert.deepEqual((await reliefPicture(page)).data, first.data, `Reset view after ${name}`);
      }
      // Beside the map on a wide screen, below it on a narrow one.
      const places = await page.evaluate(() => {
        const map = document.getElementById("drop-zone").getBoundingClientRect();
        const relief = document.getElementById("relief").getBoundingClientRect();
        return { beside: relief.left >= map.right, below: relief.top >= map.bottom };
      });
      assert.deepEqual(places, { beside: true, below: false });
      await fresh({ width: 390, height: 844, touch: true });
      await show3d(sample("island.zrd"), "island.zrd");
      const narrow = await page.evaluate(() => {
        const map = document.getElementById("map").getBoundingClientRect();
        const relief = document.getElementById("relief").getBoundingClientRect();
        return { below: relief.top >= map.bottom, inside: relief.right <= window.innerWidth };
      });
      assert.deepEqual(narrow, { below: true, inside: true });
    });

    // Sets the Sea level box as typing a value and leaving it does.
    const setSeaLevel = (value) => page.evaluate((text) => {
      const box = document.getElementById("sea-level");
      box.value = text;
      box.dispatchEvent(new Event("input", { bubbles: true }));
      box.dispatchEvent(new Event("change", { bubbles: true }));
    }, String(value));
    const isBlue = ([red, green, blue]) => blue > green && blue > red + 60;

    test("3D: a cell exactly at the sea level is sea, as the Terrain view shows it", async (t) => {
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      // Height and sea level, and whether the cell is sea.
      for (const [height, seaLevel, sea] of [[5, 4, false], [5, 5, true], [5, 6, true], [0, 0, true], [31, 31, true],
        [31, 30, false]]) {
        await show3d(flatMap(height, 0));
        if (!(await page.evaluate(() => document.querySelector('input[value="terrain"]').checked))) {
          await click(page, "Terrain");
        }
        await setSeaLevel(seaLevel);
        await page.mouse.move(1, 1);
        const relief = pixelAt(await reliefPicture(page), 0.5, 0.6);
        const terrain = await page.evaluate(() =>
          [...document.getElementById("map").getContext("2d").getImageData(64, 32, 1, 1).data.slice(0, 3)]);
        const what = `height ${height} at sea level ${seaLevel}: Terrain ${terrain}, 3D ${[...relief]}`;
        assert.equal(isBlue(terrain), sea, what);
        assert.equal(isBlue(relief), sea, what);
      }
    });

    test("3D: its sky is dark in the dark colour scheme", async (t) => {
      const sky = async (dark) => {
        await fresh({ dark });
        const picture = await show3d(flatMap(12, 4));
        return pixelAt(picture, 0.01, 0.01).reduce((sum, channel) => sum + channel, 0);
      };
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      const light = await sky(false);
      const dark = await sky(true);
      assert.ok(light > 400 && dark < 150, `a light sky (${light}), a dark one (${dark})`);
    });

    test("3D: a lost drawing context is said in its place, and the view is drawn again once restored", async (t) => {
      await fresh();
      if (!(await has3d())) {
        t.skip("no WebGL2 in this engine");
        return;
      }
      const drawn = await show3d(flatMap(12, 4));
      await page.evaluate(() => {
        window.loseContext = document.getElementById("relief").getContext("webgl2").getExtension("WEBGL_lose_context");
        window.loseContext.loseContext();
      });
      await page.until(() => !document.getElementById("relief-lost").hidden);
      // Painting goes on meanwhile, and shows once the context is back.
      await choose({ tool: "Set", height: 31, brush: "5" });
      await clickCell(page, 64, 32);
      const drawings = await page.evaluate(() => window.measures["zrdedit-3d-draw"]?.length ?? 0);
      await page.evaluate(() => window.loseContext.restoreContext());
      await page.until(() => document.getElementById("relief-lost").hidden);
      await page.until((count) => (window.measures["zrdedit-3d-draw"]?.length ?? 0) > count, drawings);
      await page.mouse.move(1, 1);
      const restored = await reliefPicture(page);
      assert.ok(difference(drawn, restored).count > 50, "drawn again, with the peak painted meanwhile");
      await show3d(flatMap(12, 4));
      assert.deepEqual((await reliefPicture(page)).data, drawn.data, "the same picture as before the loss");
    });

    test("Space held to pan presses no focused control, and a pan let go off the map ends", async () => {
      await fresh();
      const flat = flatMap(5);
      await openMap(page, flat, "flat.zrd");
      await choose({ tool: "Set", height: 9 });
      await clickCell(page, 10, 10);
      await clickCell(page, 20, 10);
      await click(page, "Undo");  // Undo keeps the focus
      const spaceDrag = async () => {
        const from = await cellPoint(page, 40, 20);
        await page.keyboard.down(" ");
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(from.x + 30, from.y + 20, { steps: 3 });
        await page.mouse.up();
        await page.keyboard.up(" ");
        await nextFrame(page);
      };
      await spaceDrag();
      assert.equal(heightAt(await saved(), 10, 10), 9, "the first step is not undone");
      assert.equal(await disabled(page, "Redo"), false);
      await click(page, "Reduce to sea level");
      await spaceDrag();
      assert.equal(await page.evaluate(() => document.getElementById("reduce").checked), true, "still ticked");
      await click(page, "Reduce to sea level");

      // Zoomed in, so that the frame can scroll: a middle-button pan let go
      // over the page's header, then the pointer back over the map.
      await click(page, "Zoom in");
      await click(page, "Zoom in");
      const from = await cellPoint(page, 50, 30);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down({ button: "middle" });
      await page.mouse.move(from.x - 40, from.y - 20, { steps: 2 });
      await page.mouse.move(5, 5, { steps: 2 });
      await page.mouse.up({ button: "middle" });
      const scrolled = () => page.evaluate(() => {
        const frame = document.getElementById("drop-zone");
        return [frame.scrollLeft, frame.scrollTop];
      });
      const at = await cellPoint(page, 60, 30);
      const before = await scrolled();
      await page.mouse.move(at.x, at.y, { steps: 2 });
      await page.mouse.move(at.x + 50, at.y + 30, { steps: 3 });
      await nextFrame(page);
      assert.deepEqual(await scrolled(), before, "hovering after the pan scrolls nothing");
      await clickCell(page, 60, 30);
      assert.equal(heightAt(await saved(), 60, 30), 9, "the next click paints");
    });

    test("keys wait for a stroke: Enter and Ctrl+Z in the middle of one change nothing, and it is one step",
      async () => {
        await fresh();
        const flat = flatMap(12);
        await openMap(page, flat, "flat.zrd");
        await choose({ tool: "Raise" });
        await clickCell(page, 5, 5);  // a step before the stroke, for Undo to take back too early
        const undoKey = async () => {
          await page.keyboard.down("Control");
          await page.keyboard.press("z");
          await page.keyboard.up("Control");
        };
        const start = await cellPoint(page, 30, 20);
        await page.mouse.move(start.x, start.y);
        await page.mouse.down();
        // The cursor moved in the middle of the stroke is shown, yet paints
        // nothing until the stroke ends; nor does Undo act.
        await press(page, "ArrowRight", "Enter");
        await undoKey();
        await press(page, "Enter");
        const end = await cellPoint(page, 31, 20);
        await page.mouse.move(end.x, end.y);
        await page.mouse.up();
        await nextFrame(page);
        await page.mouse.move(1, 1);
        assert.equal(await page.evaluate(() => document.getElementById("file-name").textContent), "• flat.zrd");
        const raised = await saved();
        assert.deepEqual(changedCells(flat, raised), new Set(["5,5", "30,20", "31,20"]), "the click and the stroke");
        assert.equal(heightAt(raised, 30, 20), 13);
        await focus(page, "map");
        await undoKey();
        await nextFrame(page);
        assert.deepEqual(changedCells(flat, await saved()), new Set(["5,5"]), "one undo takes the whole stroke back");
        await undoKey();
        await nextFrame(page);
        assert.deepEqual(await saved(), flat);
        assert.equal(await disabled(page, "Undo"), true);
      });

    test("the keyboard's cursor paints only once the keys have moved it, and scrolls into sight when zoomed",
      async () => {
        await fresh();
        const flat = flatMap(5);
        await openMap(page, flat, "flat.zrd");
        await choose({ tool: "Set", height: 9 });
        await clickCell(page, 3, 3);  // the map has the focus; the pointer rests on it
        const painted = await saved();
        await focus(page, "map");
        const over = await cellPoint(page, 100, 50);
        await page.mouse.move(over.x, over.y);
        await press(page, "Enter");
        await page.keyboard.down(" ");
        await page.keyboard.up(" ");
        await nextFrame(page);
        assert.deepEqual(await saved(), painted, "Enter and Space paint nowhere before the keys move the cursor");
        for (let zoom = 0; zoom < 4; ++zoom) {
          await click(page, "Zoom in");
        }
        await focus(page, "map");
        await page.mouse.move(1, 1);
        for (let i = 0; i < 50; ++i) {
          await page.keyboard.press("ArrowRight");
        }
        await press(page, "Enter");
        const shown = await page.evaluate(() => {
          const frame = document.getElementById("drop-zone").getBoundingClientRect();
          const cell = document.getElementById("outline").getBoundingClientRect();
          return cell.left >= frame.left && cell.right <= frame.right && cell.top >= frame.top &&
            cell.bottom <= frame.bottom && !document.getElementById("outline").hidden;
        });
        assert.equal(shown, true, "the cursor's cell is in sight");
        assert.deepEqual(changedCells(flat, await saved()), new Set(["3,3", "114,32"]));
      });

    test("other kinds of pictures and text files are refused in plain words; a drop waits for an open dialog",
      async () => {
        await fresh();
        const island = sample("island.zrd");
        await openMap(page, island, "island.zrd");
        await choose({ tool: "Set", height: 20 });
        await clickCell(page, 8, 8);
        const painted = await saved();
        const jpeg = Buffer.concat([Buffer.from([0xff, 0xd8, 0xff, 0xe0]), Buffer.alloc(40984, 7)]);
        const cases = [
          ["highlands.jpg", jpeg, "highlands.jpg is a JPEG picture: save it as PNG, BMP or PGM to import it."],
          ["scan", jpeg, "scan is a JPEG picture: save it as PNG, BMP or PGM to import it."],
          ["anim.gif", Buffer.from("GIF89a........"), "anim.gif is a GIF picture: save it as PNG, BMP or PGM to import it."],
          ["photo.webp", Buffer.from("RIFF\x10\0\0\0WEBPVP8 "), "photo.webp is a WebP picture: save it as PNG, BMP or PGM " +
            "to import it."],
          ["scan.tif", Buffer.from("II*\0...."), "scan.tif is a TIFF picture: save it as PNG, BMP or PGM to import it."],
          ["notes.txt", Buffer.from("P5 is not a picture here"), "notes.txt is a text file, not a map or a picture: " +
            "open a .ZRD map, or import a PNG, BMP or PGM picture."],
        ];
        for (const [name, bytes, message] of cases) {
          for (const how of ["drop", "open"]) {
            await page.evaluate(() => { document.getElementById("error").textContent = ""; });
            if (how === "drop") {
              await dropFile(page, bytes, name);
            } else {
              await chooseFile(page, "open-map", bytes, name);
            }
            await page.until(() => document.getElementById("error").textContent !== "");
            assert.equal(await alertText(page), message, `${name} by ${how}`);
            assert.equal(await page.evaluate(() => document.querySelector("dialog[open]")), null, "nothing asked");
            assert.equal(await disabled(page, "Undo"), false, "the undo steps stay");
            assert.deepEqual(await saved(), painted, `${name} by ${how} changes nothing`);
          }
        }
        // The Import picture dialog is open: a map dropped now is not opened.
        await importThroughDialog(page, pgm(() => 90, 64, 32), "half.pgm");
        await dropFile(page, flatMap(3), "other.zrd");
        await dropFile(page, pgm(() => 200, 32, 16), "other.pgm");
        await nextFrame(page);
        assert.equal(await openDialog(page), "Import picture");
        await click(page, "Cancel");
        // (Save map runs after the import's action, cancelled: then the name.)
        assert.deepEqual(await saved(), painted);
        assert.equal(await page.evaluate(() => document.getElementById("file-name").textContent), "island.zrd");
      });

    test("the page keeps no measures of its work, however long it is used", async () => {
      await fresh();
      await openMap(page, sample("island.zrd"));
      await choose({ tool: "Raise", brush: "3" });
      await strokes(page, 5);
      await clickCell(page, 3, 3);
      assert.ok((await page.evaluate(() => window.measures["zrdedit-draw"]?.length ?? 0)) > 5, "measured as it went");
      assert.equal(await page.evaluate(() => performance.getEntriesByType("measure").length), 0);
    });

    test("axe finds no violation in either colour scheme, with a map, an error and each dialog", async () => {
      for (const dark of [false, true]) {
        await fresh({ dark });
        const scheme = dark ? "dark" : "light";
        assert.equal(await page.evaluate(() => getComputedStyle(document.body).backgroundColor),
          dark ? "rgb(18, 18, 18)" : "rgb(255, 255, 255)", `the page is in the ${scheme} scheme`);
        assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, empty`);
        await openMap(page, sample("island.zrd"));
        if (await has3d()) {
          await click(page, "Show 3D");
        }
        await importPicture(page, Buffer.from("not a picture"), "bad.png");
        assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, a map, the 3D view and an error`);
        await choose({ tool: "Set", height: 2 });
        await clickCell(page, 3, 3);
        await chooseFile(page, "open-map", sample("ramp.zrd"), "ramp.zrd");
        await page.until(() => document.querySelector("dialog[open]") !== null);
        assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, the discard dialog`);
        await click(page, "Cancel");
        await focus(page, "map");
        await press(page, "?");
        assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, the shortcuts dialog`);
        await press(page, "Escape");
        await importThroughDialog(page, pgm(() => 9, 20, 10), "small.pgm");
        assert.equal(await openDialog(page), "Import picture");
        assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, the import dialog`);
        await click(page, "Cancel");
      }
    });

    test("the page runs from file:// and asks nothing of the network", async () => {
      await fresh();
      await openMap(page, sample("ramp.zrd"), "ramp.zrd");
      await download(page, "Save picture");
      assert.deepEqual(await foreignRequests(page), []);
      assert.ok((await page.evaluate(() => location.href)).startsWith("file:"));
    });

    // The tools' rules, stated here on their own: the tests compute what
    // each must do from the map's bytes, never through the library.
    test("Smooth, Flatten and Fill do what their rules say, in the plain and the reduced view", async () => {
      await fresh();
      const island = sample("island.zrd");
      const sea = island[39374];
      const grid = (map) => Array.from({ length: 128 }, (_, c) => Array.from({ length: 64 }, (_, r) => heightAt(map, c, r)));
      const smoothed = (heights, column, row) => {
        let sum = 0;
        let count = 0;
        for (let c = column - 1; c <= column + 1; ++c) {
          for (let r = row - 1; r <= row + 1; ++r) {
            if (c >= 0 && c < 128 && r >= 0 && r < 64) {
              sum += heights[c][r];
              ++count;
            }
          }
        }
        return Math.floor(sum / count + 0.5);
      };

      await openMap(page, island);
      await choose({ tool: "Smooth", brush: "3" });
      await clickCell(page, 40, 20);
      await clickCell(page, 0, 63);  // a corner: fewer neighbours
      const before = grid(island);
      const smooth = await saved();
      for (let c = 0; c < 128; ++c) {
        for (let r = 0; r < 64; ++r) {
          const brushed = (Math.abs(c - 40) <= 1 && Math.abs(r - 20) <= 1) || (c <= 1 && r >= 62);
          assert.equal(heightAt(smooth, c, r), brushed ? smoothed(before, c, r) : before[c][r], `smooth ${c},${r}`);
        }
      }

      await openMap(page, island);
      await choose({ tool: "Flatten", brush: "1" });
      const from = await cellPoint(page, 60, 30);
      const to = await cellPoint(page, 80, 34);
      await page.mouse.move(from.x, from.y);
      await page.mouse.down();
      await page.mouse.move(to.x, to.y, { steps: 1 });
      await page.mouse.up();
      await nextFrame(page);
      const flat = await saved();
      const line = expectedLine([60, 30], [80, 34]);
      for (let c = 0; c < 128; ++c) {
        for (let r = 0; r < 64; ++r) {
          assert.equal(heightAt(flat, c, r), line.has(`${c},${r}`) ? before[60][30] : before[c][r], `flatten ${c},${r}`);
        }
      }
      await click(page, "Undo");
      assert.deepEqual(await saved(), island, "one stroke, one step");

      for (const reduce of [false, true]) {
        await openMap(page, island);
        await choose({ tool: "Fill", height: 12, reduce });
        const shown = (c, r) => (reduce ? Math.max(before[c][r] - sea, 0) : before[c][r]);
        const [c0, r0] = [2, 2];  // the lowland round the island, or the whole sea in the reduced view
        const region = new Set([`${c0},${r0}`]);
        const todo = [[c0, r0]];
        while (todo.length > 0) {
          const [c, r] = todo.pop();
          for (const [nc, nr] of [[c + 1, r], [c - 1, r], [c, r + 1], [c, r - 1]]) {
            if (nc >= 0 && nc < 128 && nr >= 0 && nr < 64 && !region.has(`${nc},${nr}`) &&
              shown(nc, nr) === shown(c0, r0)) {
              region.add(`${nc},${nr}`);
              todo.push([nc, nr]);
            }
          }
        }
        await clickCell(page, c0, r0);
        const filled = await saved();
        const set = (old) => (!reduce ? 12 : Math.min(31, 12 + sea));
        for (let c = 0; c < 128; ++c) {
          for (let r = 0; r < 64; ++r) {
            assert.equal(heightAt(filled, c, r), region.has(`${c},${r}`) ? set(before[c][r]) : before[c][r],
              `fill ${c},${r}${reduce ? " reduced" : ""}`);
          }
        }
        assert.ok(region.size > 1, `a region of ${region.size} cells`);
        await click(page, "Undo");
        assert.deepEqual(await saved(), island, "a fill is one step");
      }
    });

    test("Pick and Alt+click set Height to the level shown, and change nothing", async () => {
      await fresh();
      const island = sample("island.zrd");
      const sea = island[39374];
      await openMap(page, island);
      const heightBox = () => page.evaluate(() => document.getElementById("height").value);
      await choose({ tool: "Pick" });
      await clickCell(page, 64, 30);
      assert.equal(await heightBox(), String(heightAt(island, 64, 30)));
      await choose({ tool: "Set", reduce: true });
      const point = await cellPoint(page, 50, 25);
      await page.keyboard.down("Alt");
      await page.mouse.click(point.x, point.y);
      await page.keyboard.up("Alt");
      assert.equal(await heightBox(), String(Math.max(heightAt(island, 50, 25) - sea, 0)), "the level, reduced");
      assert.deepEqual(await saved(), island);
      assert.equal(await disabled(page, "Undo"), true);
    });

    test("the sea level is one step: the status, the readout and the saved byte follow", async () => {
      await fresh();
      const island = sample("island.zrd");
      await openMap(page, island);
      await page.evaluate(() => {
        const box = document.getElementById("sea-level");
        box.focus();
        box.select();
      });
      await page.keyboard.type("9");
      await page.keyboard.press("Enter");
      await nextFrame(page);
      assert.equal(await statusText(page), "Sea level 9, drawn as gray 72");
      const moved = await saved();
      assert.deepEqual(moved, Buffer.concat([island.subarray(0, 39374), Buffer.from([9]), island.subarray(39375)]));
      await click(page, "Reduce to sea level");
      const hover = await cellPoint(page, 64, 30);
      await page.mouse.move(hover.x, hover.y);
      await nextFrame(page);
      const height = heightAt(island, 64, 30);
      assert.equal(await readout(page), `Column 64, row 30: height ${height}, level ${Math.max(height - 9, 0)}`);
      await click(page, "Undo");
      await nextFrame(page);
      assert.equal(await page.evaluate(() => document.getElementById("sea-level").value), String(island[39374]));
      assert.deepEqual(await saved(), island);
      // The same value written otherwise ("06" over 6) is no step.
      await page.evaluate(() => {
        const box = document.getElementById("sea-level");
        box.focus();
        box.select();
      });
      await page.keyboard.type(`0${island[39374]}`);
      await page.keyboard.press("Enter");
      await nextFrame(page);
      assert.equal(await disabled(page, "Undo"), true, "no step");
      assert.equal(await disabled(page, "Redo"), false, "and the redo step stays");
      assert.equal(await page.evaluate(() => document.getElementById("file-name").textContent), "island.zrd");
    });

    test("the Terrain view shows the sea blue and the land not, and its legend; Gray stays exact", async () => {
      await fresh();
      const island = sample("island.zrd");
      const sea = island[39374];
      await openMap(page, island);
      await click(page, "Terrain");
      await nextFrame(page);
      const pixels = await page.evaluate(() => {
        const canvas = document.getElementById("map");
        return Array.from(canvas.getContext("2d").getImageData(0, 0, 128, 64).data);
      });
      for (let r = 0; r < 64; ++r) {
        for (let c = 0; c < 128; ++c) {
          const [red, green, blue] = pixels.slice(4 * (r * 128 + c), 4 * (r * 128 + c) + 3);
          const blueish = blue > red + 40 && blue > green + 20;
          assert.equal(blueish, heightAt(island, c, r) <= sea, `cell ${c},${r}: ${red},${green},${blue}`);
        }
      }
      const legend = await page.evaluate(() => {
        const list = document.querySelector('[aria-label="Legend"]');
        return [...list.querySelectorAll("li")].map((item) => item.textContent);
      });
      assert.deepEqual(legend, ["Sea", ...Array.from({ length: 32 }, (_, h) => String(h))]);
      assert.deepEqual((await download(page, "Save picture")).bytes, zrdconv(island, false).bitmap,
        "saving gives the gray picture");
      await click(page, "Gray");
      assert.deepEqual((await canvasGrays(page)).grays, bitmapGrays(zrdconv(island, false).bitmap));
    });

    test("zoom: each level paints the cell under the pointer; keys and a pinch zoom, a pinch paints nothing",
      async () => {
        await fresh({ width: 390, height: 844 });
        const flat = flatMap(5);
        await openMap(page, flat, "flat.zrd");
        await choose({ tool: "Set", height: 9 });
        const width = () => page.evaluate(() => document.getElementById("map").getBoundingClientRect().width);
        let expected = flat;
        const fitted = await width();
        for (const [button, cell] of [["Zoom in", [100, 50]], ["Zoom in", [3, 60]], ["Zoom out", [64, 1]],
          ["Fit", [127, 0]]]) {
          await click(page, button);
          await clickCell(page, ...cell);
          expected = withHeight(expected, ...cell, 9);
          assert.deepEqual(await saved(), expected, `${button}, then ${cell}`);
        }
        for (let i = 0; i < 12 && (await width()) / 128 < 24; ++i) {
          await click(page, "Zoom in");
        }
        assert.ok((await width()) / 128 >= 24, `a cell can be 24 CSS px on a phone: ${(await width()) / 128}`);
        await clickCell(page, 77, 33);
        expected = withHeight(expected, 77, 33, 9);
        assert.deepEqual(await saved(), expected, "zoomed in all the way");

        await focus(page, "map");
        await press(page, "0");
        assert.equal(await width(), fitted, "0 fits");
        await press(page, "+");
        assert.ok((await width()) > fitted, "+ zooms in");
        await press(page, "-");
        assert.equal(Math.round(await width()), Math.round(fitted), "- zooms out");
        // Ctrl+wheel (as a browser sends it, and a touchpad's pinch): up
        // zooms in, down out, at the pointer.
        const centre = await cellPoint(page, 64, 32);
        const ctrlWheel = (deltaY) => page.evaluate(([x, y, delta]) => {
          document.getElementById("map").dispatchEvent(new WheelEvent("wheel", { clientX: x, clientY: y, deltaY: delta,
            ctrlKey: true, bubbles: true, cancelable: true }));
        }, [centre.x, centre.y, deltaY]);
        await ctrlWheel(-100);
        assert.ok((await width()) > fitted, "the wheel up zooms in");
        await ctrlWheel(100);
        assert.equal(Math.round(await width()), Math.round(fitted), "the wheel down zooms back out");

        const before = await width();
        await touch(page, [
          { type: "down", id: 1, column: 50, row: 30 },
          { type: "down", id: 2, column: 60, row: 30 },
          { type: "move", id: 1, column: 45, row: 30 },
          { type: "move", id: 2, column: 70, row: 30 },
          { type: "up", id: 1, column: 45, row: 30 },
          { type: "up", id: 2, column: 70, row: 30 },
        ]);
        assert.ok((await width()) > before * 1.5, `a pinch zooms: ${before} to ${await width()}`);
        assert.deepEqual(await saved(), expected, "and paints nothing");

        // Space held: a drag pans, paints nothing, and letting Space go does
        // not paint at the cursor either.
        const scroll = () => page.evaluate(() => document.getElementById("drop-zone").scrollLeft);
        const from = await cellPoint(page, 64, 30);
        const left = await scroll();
        await focus(page, "map");
        await page.keyboard.down(" ");
        await page.mouse.move(from.x, from.y);
        await page.mouse.down();
        await page.mouse.move(from.x - 100, from.y, { steps: 4 });
        await page.mouse.up();
        await page.keyboard.up(" ");
        await nextFrame(page);
        assert.ok(Math.abs((await scroll()) - left - 100) <= 2, `Space and a drag pan: ${left} to ${await scroll()}`);
        assert.deepEqual(await saved(), expected, "and paint nothing");
      });
  });
}

if (skip) {
  test(`browser tests skipped: ${skip}`, { skip: true }, () => {});
}
