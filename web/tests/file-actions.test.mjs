// File work waits its turn: a save, an open or an import asked for in the
// middle of a stroke happens before or after the whole stroke, never
// inside it; an import whose map was replaced meanwhile lands nowhere; a
// stroke whose pointer the page lost is over, and so is an orbit of the 3D
// view; Save picture and Export place a floating block first; a sea level
// typed belongs to the map it was typed for. In Chromium and in Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, alertText, cellPoint, chooseFile, click, clickCell, disabled, download, dropFile, flatMap, focus, launch,
  missing, nextFrame, openMap, openPage, pgm, press, withHeight, zrdconv, zrdexport,
} from "./support.mjs";

const skip = missing();

// The map after a Set stroke (height 16) over cells `from` to `to` of one
// row.
function stroked(map, row, from, to) {
  let painted = map;
  for (let column = from; column <= to; ++column) {
    painted = withHeight(painted, column, row, 16);
  }
  return painted;
}

for (const engine of ENGINES) {
  describe(`file work and strokes in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    async function fresh(prepare = null) {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      page = await openPage(browser);
      if (prepare) {
        await page.addInitScript(prepare);
        await page.goto();
      }
      return page;
    }

    const fileName = () => page.evaluate(() => document.getElementById("file-name").textContent);
    const ctrl = async (key) => {
      await page.keyboard.down("Control");
      await page.keyboard.press(key);
      await page.keyboard.up("Control");
    };

    // Presses the mouse on cell `from` and moves it to cell `to` with the
    // tool at hand, the button still held.
    async function dragHeld(from, to) {
      const start = await cellPoint(page, ...from);
      const end = await cellPoint(page, ...to);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(end.x, end.y, { steps: 4 });
      await nextFrame(page);
    }

    // Presses the mouse on (`from`, row) and moves it to (`to`, row) with
    // Set: a stroke under way, the button still held.
    async function strokeHeld(row, from, to) {
      await click(page, "Set");
      await dragHeld([from, row], [to, row]);
    }

    before(async () => {
      browser = await launch(engine);
    });
    after(async () => {
      const errors = page?.errors ?? [];
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });

    test("Ctrl+S in the middle of a stroke saves the map with the whole stroke, and the mark follows the disk",
      async () => {
        await fresh();
        const map = flatMap(10);
        await openMap(page, map, "island.zrd");
        await strokeHeld(5, 2, 6);
        await ctrl("s");
        await nextFrame(page);
        await nextFrame(page);
        assert.equal(await page.evaluate(() => window.downloads.length), 0, "nothing saved in the middle");
        await page.mouse.up();
        await page.until(() => window.downloads.length === 1 && window.downloads[0].bytes !== null);
        const saved = Buffer.from(await page.evaluate(() => window.downloads[0].bytes), "base64");
        assert.ok(saved.equals(stroked(map, 5, 2, 6)), "the map after the whole stroke");
        await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
        // Undo: the map differs from the file again.
        await ctrl("z");
        await nextFrame(page);
        assert.equal(await fileName(), "• island.zrd");
        await ctrl("y");
        await nextFrame(page);
        assert.equal(await fileName(), "island.zrd", "the state that was saved");
      });

    test("a map opened in the middle of a stroke waits for it, asks over it, and opens with no steps", async () => {
      await fresh(() => {
        document.addEventListener("click", (event) => {
          if (event.target.id === "open-map") {
            event.preventDefault();  // no file chooser in the test
          }
        }, true);
      });
      const map = flatMap(10);
      await openMap(page, map, "island.zrd");
      await strokeHeld(7, 1, 4);
      await ctrl("o");
      const other = flatMap(20);
      await chooseFile(page, "open-map", other, "other.zrd");
      await nextFrame(page);
      await nextFrame(page);
      assert.equal(await page.evaluate(() => document.querySelector("dialog[open]")), null, "nothing asked yet");
      assert.equal(await fileName(), "island.zrd", "still the map being painted");
      await page.mouse.up();
      await page.until(() => document.getElementById("discard-dialog").open);
      await click(page, "Discard changes");
      await page.until(() => document.getElementById("file-name").textContent === "other.zrd");
      await nextFrame(page);
      assert.equal(await disabled(page, "Undo"), true, "the new map has no steps");
      assert.ok((await download(page, "Save map")).bytes.equals(other), "and none of the stroke");
    });

    test("a map opened from Recent maps in the middle of a stroke opens after it, with no steps", async () => {
      await fresh();
      const other = flatMap(20);
      await openMap(page, other, "other.zrd");
      await page.until(() => document.body.dataset.kept === "true");
      const map = flatMap(10);
      await openMap(page, map, "island.zrd");
      await strokeHeld(3, 5, 9);
      // The dialog is reached without the mouse, which is still held.
      await page.evaluate(() => document.getElementById("recent-maps").click());
      await page.until(() => [...document.querySelectorAll("#recent-list button")]
        .some((button) => button.getAttribute("aria-label") === "Open other.zrd"));
      await page.evaluate(() => [...document.querySelectorAll("#recent-list button")]
        .find((button) => button.getAttribute("aria-label") === "Open other.zrd").click());
      await nextFrame(page);
      assert.equal(await fileName(), "island.zrd", "not yet");
      await page.mouse.up();
      await page.until(() => document.getElementById("discard-dialog").open);
      await click(page, "Discard changes");
      await page.until(() => document.getElementById("file-name").textContent === "other.zrd");
      await nextFrame(page);
      assert.equal(await disabled(page, "Undo"), true, "the opened map has no steps");
      assert.ok((await download(page, "Save map")).bytes.equals(other));
    });

    test("a picture being read when another map opens is not imported into it", async () => {
      // The fit worker's answers wait until the test lets them go.
      await fresh(() => {
        const RealWorker = window.Worker;
        window.heldAnswers = [];
        window.Worker = class extends RealWorker {
          set onmessage(handler) {
            super.onmessage = (event) => window.heldAnswers.push(() => handler(event));
          }

          get onmessage() {
            return super.onmessage;
          }
        };
      });
      const other = flatMap(20);
      await openMap(page, other, "other.zrd");
      await page.until(() => document.body.dataset.kept === "true");
      await openMap(page, flatMap(10), "island.zrd");
      await dropFile(page, pgm((x, y) => (x + y) % 256, 200, 100), "hills.pgm");
      await page.until(() => window.heldAnswers.length === 1);
      await click(page, "Recent maps");
      await page.until(() => [...document.querySelectorAll("#recent-list button")]
        .some((button) => button.getAttribute("aria-label") === "Open other.zrd"));
      await click(page, "Open other.zrd");
      await page.until(() => document.getElementById("file-name").textContent === "other.zrd");
      await page.evaluate(() => window.heldAnswers.splice(0).forEach((answer) => answer()));
      await page.until(() => document.getElementById("error").textContent !== "");
      assert.equal(await alertText(page), "The picture was not imported: another map was opened.");
      assert.equal(await page.evaluate(() => document.getElementById("import-dialog").open), false);
      assert.equal(await disabled(page, "Undo"), true, "no import step on the map opened");
      assert.ok((await download(page, "Save map")).bytes.equals(other));
    });

    test("a stroke ends when the page loses its pointer, or a move comes with no button held", async () => {
      await fresh(() => {
        document.addEventListener("pointerdown", (event) => {
          window.lastPointer = event.pointerId;
        }, true);
      });
      const map = flatMap(10);
      await openMap(page, map, "island.zrd");
      await strokeHeld(10, 2, 4);
      // The capture is let go of; the browser says so before the next move.
      await page.evaluate(() => document.getElementById("map").releasePointerCapture(window.lastPointer));
      const beyond = await cellPoint(page, 8, 10);
      await page.mouse.move(beyond.x, beyond.y, { steps: 2 });
      await nextFrame(page);
      assert.equal(await disabled(page, "Undo"), false, "the stroke is a step, the button still held");
      await page.mouse.up();
      await nextFrame(page);
      let saved = (await download(page, "Save map")).bytes;
      assert.ok(saved.equals(stroked(map, 10, 2, 4)), "nothing painted after the stroke ended");

      // A move that says no button is held: the release was missed.
      await strokeHeld(20, 2, 4);
      const end = await cellPoint(page, 6, 20);
      await page.evaluate(([x, y, id]) => document.getElementById("map").dispatchEvent(new PointerEvent("pointermove",
        { pointerId: id, pointerType: "mouse", isPrimary: true, clientX: x, clientY: y, buttons: 0, bubbles: true })),
      [end.x, end.y, await page.evaluate(() => window.lastPointer)]);
      await nextFrame(page);
      assert.equal(await page.evaluate(() => document.getElementById("undo").disabled), false);
      await ctrl("z");
      await nextFrame(page);
      await page.mouse.up();
      saved = (await download(page, "Save map")).bytes;
      assert.ok(saved.equals(stroked(map, 10, 2, 4)), "the second stroke was one step, undone whole");
    });

    test("a right-button press on the 3D view whose release is lost ends there: Ctrl+S saves, painting works",
      async () => {
        await fresh();
        const map = flatMap(10);
        await openMap(page, map, "island.zrd");
        if (!(await page.evaluate(() => document.getElementById("show-3d") !== null))) {
          return;  // an engine without WebGL2 has no 3D view
        }
        await click(page, "Show 3D");
        const relief = await page.evaluate(() => {
          const { x, y, width, height } = document.getElementById("relief").getBoundingClientRect();
          return { x: x + width / 2, y: y + height / 2 };
        });
        await page.mouse.move(relief.x, relief.y);
        await clickCell(page, 3, 3);
        assert.equal(await fileName(), "• island.zrd", "the click painted");
        // The right button pressed on the 3D view opens the context menu,
        // which takes the button's release: the orbit is over at once, and a
        // save goes ahead while the button is still down.
        await page.mouse.move(relief.x, relief.y);
        await page.mouse.down({ button: "right" });
        await press(page, "Escape");
        await ctrl("s");
        await page.until(() => window.downloads.length === 1 && window.downloads[0].bytes !== null);
        const saved = Buffer.from(await page.evaluate(() => window.downloads[0].bytes), "base64");
        assert.ok(saved.equals(withHeight(map, 3, 3, 16)), "saved with the cell painted");
        await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
        await page.mouse.up({ button: "right" });
        await clickCell(page, 4, 3);
        assert.equal(await fileName(), "• island.zrd", "painting works after it");
      });

    test("a sea level typed belongs to its map: another map dropped shows its own, and a click there leaves it be",
      async () => {
        await fresh();
        await openMap(page, flatMap(10, 4), "first.zrd");
        const typeSea = async (value) => {
          await page.evaluate(() => {
            document.getElementById("sea-level").focus();
            document.getElementById("sea-level").select();
          });
          await page.keyboard.type(String(value));
        };
        await typeSea(50);
        const second = flatMap(12, 7);
        await dropFile(page, second, "second.zrd");
        await page.until(() => document.getElementById("file-name").textContent === "second.zrd");
        assert.equal(await page.evaluate(() => document.getElementById("sea-level").value), "7",
          "the box shows the new map's sea level, focused as it is");
        await clickCell(page, 5, 5);  // Set, height 16
        const saved = (await download(page, "Save map")).bytes;
        assert.ok(saved.equals(withHeight(second, 5, 5, 16)), "the new map's sea level, and only the click");

        // A value entered, then a stroke at once: the sea level is a step of
        // its own after the stroke, not inside it.
        await typeSea(9);
        await dragHeld([2, 20], [6, 20]);  // (Set, from the box straight to the map)
        await page.mouse.up();
        await nextFrame(page);
        let expected = withHeight(second, 5, 5, 16);
        for (let column = 2; column <= 6; ++column) {
          expected = withHeight(expected, column, 20, 16);
        }
        const sea = Buffer.from(expected);
        sea[39374] = 9;
        assert.ok((await download(page, "Save map")).bytes.equals(sea), "the stroke and the sea level");
        await focus(page, "map");
        await ctrl("z");
        assert.ok((await download(page, "Save map")).bytes.equals(expected), "undone: the sea level alone");
        await ctrl("z");
        assert.ok((await download(page, "Save map")).bytes.equals(withHeight(second, 5, 5, 16)), "then the stroke");
      });

    test("Save picture and Export place a floating block first, and a save asked mid-stroke waits for it",
      async () => {
        await fresh();
        const map = flatMap(10);
        await openMap(page, withHeight(map, 1, 1, 25), "island.zrd");
        await focus(page, "map");
        await press(page, "m");
        await dragHeld([0, 0], [2, 2]);
        await page.mouse.up();
        await ctrl("c");
        await ctrl("v");
        await focus(page, "map");
        await press(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowDown");
        const placed = withHeight(withHeight(map, 1, 1, 25), 5, 2, 25);
        const picture = await download(page, "Save picture");
        assert.equal(picture.name, "island.bmp");
        assert.ok(picture.bytes.equals(zrdconv(placed, false).bitmap), "the picture with the block placed");
        assert.equal(await page.evaluate(() => document.getElementById("undo").disabled), false, "placing was a step");
        await ctrl("z");
        await press(page, "Escape");  // no selection: the copy floats at the top left cell in view
        await ctrl("v");
        await focus(page, "map");
        await press(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowDown");
        await click(page, "Export…");
        await page.until(() => document.getElementById("export-dialog").open);
        const exported = await download(page, "Export");
        assert.ok(exported.bytes.equals(zrdexport(placed, "island.png", [])), "the export with the block placed");

        // Save picture asked in the middle of a stroke: after the whole stroke.
        await strokeHeld(30, 10, 14);
        const count = await page.evaluate(() => window.downloads.length);
        await page.evaluate(() => document.getElementById("save-picture").click());
        await nextFrame(page);
        assert.equal(await page.evaluate(() => window.downloads.length), count, "nothing in the middle of the stroke");
        await page.mouse.up();
        await page.until((before) => window.downloads.length > before && window.downloads.at(-1).bytes !== null, count);
        const after = Buffer.from(await page.evaluate(() => window.downloads.at(-1).bytes), "base64");
        assert.ok(after.equals(zrdconv(stroked(placed, 30, 10, 14), false).bitmap), "the picture of the whole stroke");
      });
  });
}
