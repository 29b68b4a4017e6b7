// Fair maps stay fair: every selection edit under a mirror keeps a
// symmetric map symmetric (each one step), a floating block is raised and
// lowered and is placed before a save, the brush's outline shows at each
// image, Make symmetric, and the Map facts against counts made here. In
// Chromium and in Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, cellPoint, click, download, focus, heightAt, launch, missing, nextFrame, openMap, openPage, press,
  zrdgen,
} from "./support.mjs";
import { differing } from "./heights-model.mjs";

const skip = missing();

for (const engine of ENGINES) {
  describe(`fair maps in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    before(async () => {
      browser = await launch(engine);
      page = await openPage(browser, { width: 1280, height: 800 });
    });
    after(async () => {
      const errors = page?.errors ?? [];
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });

    const saved = async () => (await download(page, "Save map")).bytes;
    async function withKey(key, action) {
      await page.keyboard.down(key);
      await action();
      await page.keyboard.up(key);
    }
    const ctrl = (letter) => withKey("Control", () => page.keyboard.press(letter));
    async function drag(from, to) {
      const start = await cellPoint(page, ...from);
      const end = await cellPoint(page, ...to);
      await page.mouse.move(start.x, start.y);
      await page.mouse.down();
      await page.mouse.move(end.x, end.y, { steps: 2 });
      await page.mouse.up();
      await nextFrame(page);
    }
    const facts = () => page.evaluate(() => {
      const list = document.getElementById("map-facts");
      return Object.fromEntries([...list.querySelectorAll("dt")].map((term) => [term.textContent,
        term.nextElementSibling.textContent]));
    });

    test("each selection edit by its key or menu item keeps a symmetric map symmetric, as one step", async () => {
      // Each edit under each mirror is tested in Node (web/unit): here each
      // by the page's own keys and menus, under the mirror of four images.
      const mirror = "All four quarters";
      const { map } = zrdgen(["/seed:4242", "/mirror:xy"]);
      await openMap(page, map, "xy.zrd");
      await click(page, "Select");
      await drag([5, 5], [30, 20]);
      await click(page, mirror);  // shown with a selection, whose edits it mirrors
      let before = await saved();
      for (const [what, act] of [
        ["Raise by one", () => click(page, "Raise by one")],
        ["Lower by one", () => click(page, "Lower by one")],
        ["Flip left to right", () => click(page, "Flip left to right")],
        ["Flip top to bottom", () => click(page, "Flip top to bottom")],
        ["Turn half round", () => click(page, "Turn half round")],
        ["Delete", () => press(page, "Delete")],
        ["Ctrl+X", () => ctrl("x")],
        ["a paste placed", async () => {
          await ctrl("v");
          await focus(page, "map");
          await press(page, "ArrowRight", "ArrowDown", "Enter");
        }],
      ]) {
        await focus(page, "map");
        if (what === "Ctrl+X") {
          await ctrl("c");  // a copy of the cells as Delete left them, pasted next
        }
        await act();
        await nextFrame(page);
        const after = await saved();
        assert.notDeepEqual(after, before, `${what}: the map changed`);
        assert.equal(differing(after, mirror), 0, `${what}: still symmetric`);
        await ctrl("z");
        assert.deepEqual(await saved(), before, `${what}: one step`);
        await ctrl("y");
        before = after;
      }
      await click(page, "None");
      await press(page, "Escape");
    });

    test("a floating block is raised and lowered before it is placed; Save map places it first, as one step",
      async () => {
        const { map } = zrdgen(["/flat:10", "/sea:0"]);
        await openMap(page, map, "flat.zrd");
        await click(page, "Select");
        await drag([0, 0], [3, 2]);
        await ctrl("c");
        await ctrl("v");
        await click(page, "Raise by one");
        await click(page, "Raise by one");
        await click(page, "Lower by one");
        assert.equal(await page.evaluate(() => document.getElementById("floating").hidden), false, "still floating");
        await focus(page, "map");
        await press(page, "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight", "ArrowRight");
        // Saved with the block floating: it is placed, and the page shows
        // what was saved.
        const placed = await saved();
        for (let c = 0; c < 10; ++c) {
          assert.equal(heightAt(placed, c, 1), c >= 5 && c < 9 ? 11 : 10, `column ${c}`);
        }
        assert.equal(await page.evaluate(() => document.getElementById("floating").hidden), true, "placed");
        await ctrl("z");
        assert.deepEqual(await saved(), map, "placing was one step");
      });

    test("the brush's outline shows at the cell and at each of its images", async () => {
      const { map } = zrdgen(["/flat:10", "/sea:0"]);
      await openMap(page, map, "flat.zrd");
      await click(page, "Raise");
      await click(page, "All four quarters");
      const point = await cellPoint(page, 10, 5);
      await page.mouse.move(point.x, point.y);
      await nextFrame(page);
      const places = await page.evaluate(() => {
        const map = document.getElementById("map").getBoundingClientRect();
        return [document.getElementById("outline"), ...document.querySelectorAll(".outline-image")]
          .filter((box) => !box.hidden).map((box) => {
            const { x, y } = box.getBoundingClientRect();
            return [Math.round((x - map.x) / (map.width / 128)), Math.round((y - map.y) / (map.height / 64))];
          }).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
      });
      assert.deepEqual(places, [[10, 5], [10, 58], [117, 5], [117, 58]]);
      await click(page, "None");
      await page.mouse.move(point.x, point.y + 1);
      await nextFrame(page);
      assert.equal(await page.evaluate(() => [...document.querySelectorAll(".outline-image")]
        .filter((box) => !box.hidden).length), 0, "one outline without a mirror");
    });

    test("Map facts follow every change; Make symmetric copies the source part, as one step", async () => {
      const { map, line } = zrdgen(["/seed:2026", "/mirror:x"]);
      await openMap(page, map, "duel.zrd");
      await click(page, "Left and right");
      await nextFrame(page);
      const land = Number(/(\d+) of 8192/.exec(line)[1]);
      let shown = await facts();
      assert.equal(shown.Land, `${land} of 8192 cells (${(land * 100 / 8192).toFixed(1)}%)`);
      assert.equal(shown.Heights, "0 to 31");
      assert.equal(shown["Left and right"], "symmetric");
      assert.equal(shown["Top and bottom"], `${differing(map, "Top and bottom")} cells differ`);
      assert.equal(shown["All four quarters"], `${differing(map, "All four quarters")} cells differ`);
      assert.equal(shown["Land by side"], `left ${land / 2}, right ${land / 2}`);
      // Set at one cell with no mirror: the facts follow within a frame.
      await click(page, "None");
      await click(page, "Set");
      await page.evaluate(() => {
        const box = document.getElementById("height");
        box.value = "31";
        box.dispatchEvent(new Event("input", { bubbles: true }));
      });
      const point = await cellPoint(page, 3, 3);
      await page.mouse.click(point.x, point.y);
      await nextFrame(page);
      await nextFrame(page);
      const painted = await saved();
      await click(page, "Left and right");
      await nextFrame(page);
      shown = await facts();
      assert.equal(shown["Left and right"], `${differing(painted, "Left and right")} cells differ`);
      assert.equal(differing(painted, "Left and right"), heightAt(map, 3, 3) === 31 ? 0 : 2);
      // Make symmetric: the left half onto the right, one step.
      await click(page, "Make symmetric");
      const mended = await saved();
      assert.equal(differing(mended, "Left and right"), 0);
      assert.equal(heightAt(mended, 124, 3), 31, "the left half's cell, on the right");
      await nextFrame(page);
      assert.equal((await facts())["Left and right"], "symmetric");
      await ctrl("z");
      assert.deepEqual(await saved(), painted, "one step");
      await click(page, "None");
      assert.equal(await page.evaluate(() => document.getElementById("make-symmetric").disabled), true,
        "Make symmetric wants a mirror");
    });
  });
}
