// The tools as a palette of icons and the options of the tool at hand:
// each tool's icon, name and tooltip; the options bar showing only what
// the chosen tool uses; the File and Edit menus; the legend's levels
// reached by keyboard and by their numbers. In Chromium and in Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { ENGINES, click, flatMap, launch, missing, nextFrame, openMap, openPage, press } from "./support.mjs";

const skip = missing();

// What each tool's options bar shows: Height, the brush's size and shape,
// Mirror.
const OPTIONS = [
  ["Set", { height: true, brush: true, mirror: true }],
  ["Raise", { height: false, brush: true, mirror: true }],
  ["Lower", { height: false, brush: true, mirror: true }],
  ["Smooth", { height: false, brush: true, mirror: true }],
  ["Flatten", { height: false, brush: true, mirror: true }],
  ["Fill", { height: true, brush: false, mirror: true }],
  ["Pick", { height: false, brush: false, mirror: false }],
  ["Select", { height: false, brush: false, mirror: false }],
];

for (const engine of ENGINES) {
  describe(`the tools and their options in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    before(async () => {
      browser = await launch(engine);
      page = await openPage(browser);
      await openMap(page, flatMap(10, 4), "island.zrd");
    });
    after(async () => {
      const errors = page?.errors ?? [];
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });

    const shown = () => page.evaluate(() => Object.fromEntries([["height", "height"], ["brush", "brush-size"],
      ["brush shape", "brush-shape"], ["mirror", "mirror"]].map(([name, id]) =>
      [name, document.getElementById(id).getClientRects().length > 0])));
    const height = () => page.evaluate(() => document.getElementById("height").value);

    test("each tool is an icon with its name, and a tooltip with its name and key", async () => {
      const tools = await page.evaluate(() => [...document.querySelectorAll('input[name="tool"]')].map((radio) => ({
        name: radio.labels[0].textContent.trim(),
        tooltip: radio.labels[0].title,
        icon: radio.labels[0].querySelector("svg path")?.getAttribute("d") ?? "",
        width: radio.labels[0].getBoundingClientRect().width,
      })));
      assert.deepEqual(tools.map(({ name, tooltip }) => [name, tooltip]), [["Set", "Set (B)"], ["Raise", "Raise (R)"],
        ["Lower", "Lower (L)"], ["Smooth", "Smooth (S)"], ["Flatten", "Flatten (F)"], ["Fill", "Fill (G)"],
        ["Pick", "Pick (I)"], ["Select", "Select (M)"]]);
      assert.ok(tools.every(({ icon }) => icon.length > 0), "each has its icon");
      assert.equal(new Set(tools.map(({ icon }) => icon)).size, tools.length, "each its own");
      assert.ok(tools.every(({ width }) => width < 60), "drawn as icons, not words");
    });

    test("the options bar shows what the tool at hand uses, and Height while there is a selection", async () => {
      for (const [tool, expected] of OPTIONS) {
        await click(page, tool);
        await nextFrame(page);
        assert.deepEqual(await shown(), { height: expected.height, brush: expected.brush,
          "brush shape": expected.brush, mirror: expected.mirror }, tool);
      }
      // With Select, a selection: Delete sets it to Height, which shows.
      await page.evaluate(() => document.getElementById("map").focus());
      await page.keyboard.down("Control");
      await page.keyboard.press("a");
      await page.keyboard.up("Control");
      await nextFrame(page);
      assert.equal((await shown()).height, true, "Height, for Delete");
      assert.equal(await page.evaluate(() => document.getElementById("selection-size").textContent), "128 × 64",
        "the status bar says the selection's size");
      await press(page, "Escape");
      await nextFrame(page);
      assert.equal((await shown()).height, false, "and gone with the selection");
      await click(page, "Set");
    });

    test("the File and Edit menus open by mouse and keyboard, move with the arrows, and give the focus back",
      async () => {
        const state = () => page.evaluate(() => ({
          file: !document.getElementById("file-menu").hidden,
          edit: !document.getElementById("edit-menu").hidden,
          expanded: document.getElementById("file-menu-button").getAttribute("aria-expanded"),
          focused: (document.activeElement.getAttribute("aria-label") ?? document.activeElement.textContent).trim(),
        }));
        await page.evaluate(() => document.getElementById("file-menu-button").focus());
        await press(page, "Enter");
        assert.deepEqual(await state(), { file: true, edit: false, expanded: "true", focused: "New map" });
        await press(page, "ArrowDown");
        assert.equal((await state()).focused, "Open map");
        await press(page, "End");
        assert.equal((await state()).focused, "Export…", "the last item that can be used");
        await press(page, "ArrowDown");
        assert.equal((await state()).focused, "New map", "round to the first");
        await press(page, "r");
        assert.equal(await page.evaluate(() => document.querySelector('input[name="tool"]:checked').value), "0",
          "a tool's key is no command while the menu has the keyboard");
        await press(page, "Escape");
        assert.deepEqual(await state(), { file: false, edit: false, expanded: "false", focused: "File" });
        // The Edit menu from its button's up arrow (its last item); Enter
        // on an item does it (one step), closes the menu and gives the
        // focus back.
        await page.evaluate(() => document.getElementById("edit-menu-button").focus());
        await press(page, "ArrowUp");
        assert.deepEqual(await state(), { file: false, edit: true, expanded: "false", focused: "Lower by one" });
        assert.equal(await page.evaluate(() => document.getElementById("undo").disabled), true);
        await press(page, "Enter");
        await nextFrame(page);
        assert.deepEqual(await state(), { file: false, edit: false, expanded: "false", focused: "Edit" });
        assert.equal(await page.evaluate(() => document.getElementById("undo").disabled), false, "lowered: one step");
        await click(page, "Undo");
        // By mouse: a click opens it, a click elsewhere closes it.
        await click(page, "File");
        assert.equal((await state()).file, true);
        await click(page, "Edit");
        assert.deepEqual([(await state()).file, (await state()).edit], [false, true], "one menu at a time");
        const heading = await page.evaluate(() => {
          const box = document.querySelector("h1").getBoundingClientRect();
          return { x: box.x + 5, y: box.y + 5 };
        });
        await page.mouse.click(heading.x, heading.y);
        assert.deepEqual([(await state()).file, (await state()).edit], [false, false]);
      });

    test("the legend's levels are one stop for Tab, moved along by the arrows, and set Height by key or click",
      async () => {
        const focused = () => page.evaluate(() => document.activeElement.getAttribute("aria-label"));
        await page.evaluate(() => document.getElementById("legend").querySelector("button[tabindex='0']").focus());
        assert.equal(await focused(), "Height: the sea's level");
        for (let i = 0; i < 21; ++i) {
          await press(page, "ArrowRight");
        }
        assert.equal(await focused(), "Height 20");
        await press(page, "Enter");
        assert.equal(await height(), "20");
        await press(page, "End");
        assert.equal(await focused(), "Height 31");
        await press(page, " ");
        assert.equal(await height(), "31");
        await press(page, "Home", "Enter");
        assert.equal(await height(), "4", "the sea's level: the sea level");
        // Tab leaves the legend in one step, from wherever the arrows put it.
        await press(page, "ArrowRight", "ArrowRight");
        await press(page, "Tab");
        assert.equal(await page.evaluate(() => document.activeElement.closest("#legend") === null), true);
        // A click on a level's number sets Height too.
        const point = await page.evaluate(() => {
          const button = [...document.querySelectorAll("#legend button")].find((b) => b.textContent === "7");
          const range = document.createRange();
          range.selectNodeContents(button.lastChild);
          const box = range.getBoundingClientRect();
          return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
        });
        await page.mouse.click(point.x, point.y);
        assert.equal(await height(), "7");
      });

    test("the options bar's picker sets Height by click or key and marks the level Height holds", async () => {
      const marked = () => page.evaluate(() => [...document.querySelectorAll("#level-picker [aria-pressed=true]")]
        .map((button) => button.getAttribute("aria-label")));
      await click(page, "Set");
      const swatch = await page.evaluate(() => {
        const box = [...document.querySelectorAll("#level-picker button")]
          .find((button) => button.getAttribute("aria-label") === "Height 12").getBoundingClientRect();
        return { x: box.x + box.width / 2, y: box.y + box.height / 2 };
      });
      await page.mouse.click(swatch.x, swatch.y);
      assert.equal(await height(), "12");
      assert.deepEqual(await marked(), ["Height 12"]);
      // Typed into Height, the mark follows; the arrows move along the
      // picker, Enter sets the level.
      await page.evaluate(() => {
        const box = document.getElementById("height");
        box.value = "30";
        box.dispatchEvent(new Event("input", { bubbles: true }));
      });
      assert.deepEqual(await marked(), ["Height 30"]);
      await page.evaluate(() => document.querySelector("#level-picker button[tabindex='0']").focus());
      await press(page, "End", "ArrowLeft", "Enter");
      assert.equal(await height(), "30");
      await press(page, "ArrowLeft", " ");
      assert.equal(await height(), "29");
      assert.deepEqual(await marked(), ["Height 29"]);
    });

    test("Brush size: the slider and its number field move together, by odd sizes", async () => {
      await click(page, "Raise");
      const sizes = () => page.evaluate(() => [document.getElementById("brush-slider").value,
        document.getElementById("brush-size").value]);
      await page.evaluate(() => document.getElementById("brush-slider").focus());
      await press(page, "Home", "ArrowRight", "ArrowRight");
      assert.deepEqual(await sizes(), ["5", "5"]);
      await press(page, "End");
      assert.deepEqual(await sizes(), ["31", "31"]);
      await page.evaluate(() => {
        const box = document.getElementById("brush-size");
        box.value = "9";
        box.dispatchEvent(new Event("input", { bubbles: true }));
      });
      assert.deepEqual(await sizes(), ["9", "9"]);
      await page.evaluate(() => document.getElementById("map").focus());
      await press(page, "]");
      assert.deepEqual(await sizes(), ["11", "11"], "] grows both");
      await click(page, "Set");
    });
  });
}
