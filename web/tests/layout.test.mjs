// The editor's layout, measured from the page: the room the map gets on a
// desktop and on phones, the panel that closes, the zoom as a percentage,
// the sheets of a phone (dialogs that Escape closes, giving the focus
// back) and axe with the menus and the sheets open. In Chromium and in
// Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { ENGINES, accessibilityViolations, click, launch, missing, nextFrame, openMap, openPage, press, sample }
  from "./support.mjs";

const skip = missing();

// The map's box, its cell, its frame and the page's scrolling, in CSS px.
function measure(page) {
  return page.evaluate(() => {
    const box = (id) => {
      const { left, top, width, height } = document.getElementById(id).getBoundingClientRect();
      return { left, top, width, height };
    };
    const map = box("map");
    const frame = document.getElementById("drop-zone");
    const root = document.documentElement;
    return {
      map,
      cell: map.width / 128,
      frame: { width: frame.clientWidth, height: frame.clientHeight },
      pasteboard: getComputedStyle(frame).backgroundColor,
      page: getComputedStyle(document.body).backgroundColor,
      sideways: root.scrollWidth - root.clientWidth,
      downwards: root.scrollHeight - root.clientHeight,
      relief: document.getElementById("relief").getClientRects().length > 0 ? box("relief") : null,
    };
  });
}

// The room each window gives the map (and the 3D view): the smallest cell,
// the least share of the window, the lowest top edge.
const ROOM = [
  { width: 1280, height: 800, cell: 9, share: 0.6 },
  { width: 1280, height: 800, show3d: true, cell: 7, relief: [320, 200] },
  { width: 1920, height: 1080, cell: 13.5, fills: true },
  { width: 390, height: 844, top: 0.15 },
  { width: 360, height: 740, top: 0.15 },
];

for (const engine of ENGINES) {
  describe(`the editor's layout in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page = null;
    const errors = [];

    before(async () => {
      browser = await launch(engine);
    });
    after(async () => {
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });
    async function fresh(options) {
      if (page) {
        errors.push(...page.errors);
        await page.close();
      }
      page = await openPage(browser, options);
      await openMap(page, sample("island.zrd"), "island.zrd");
    }
    const has3d = () => page.evaluate(() => document.getElementById("show-3d") !== null);
    const panelOpen = () => page.evaluate(() => document.getElementById("panel").getClientRects().length > 0);

    test("the map's room at 1280 x 800, 1920 x 1080, 390 x 844 and 360 x 740", async () => {
      for (const room of ROOM) {
        const { width, height } = room;
        const what = `${width} x ${height}${room.show3d ? " with Show 3D" : ""}`;
        await fresh({ width, height });
        if (room.show3d && !(await has3d())) {
          continue;  // an engine without WebGL2 has no 3D view (the page says so in its place)
        }
        if (width >= 600 && !room.show3d && (await panelOpen())) {
          await click(page, "Panel");
        }
        if (room.show3d) {
          await click(page, "Show 3D");
        }
        await nextFrame(page);
        const got = await measure(page);
        assert.equal(got.sideways, 0, `${what}: nothing scrolls sideways`);
        if (room.cell) {
          assert.ok(got.cell >= room.cell, `${what}: ${got.cell} px a cell, at least ${room.cell}`);
          assert.equal(got.downwards, 0, `${what}: no scroll bar`);
        }
        if (room.share) {
          const share = (got.map.width * got.map.height) / (width * height);
          assert.ok(share >= room.share, `${what}: the map takes ${share} of the window`);
        }
        if (room.relief) {
          assert.ok(got.relief && got.relief.width >= room.relief[0] && got.relief.height >= room.relief[1] &&
            got.relief.top + got.relief.height <= height, `${what}: the 3D view is ${JSON.stringify(got.relief)}`);
        }
        if (room.fills) {
          // Fitted, it fills its place along one side; what is left on the
          // other is the pasteboard, not the page.
          const spare = Math.min(got.frame.width - got.map.width, got.frame.height - got.map.height);
          assert.ok(spare >= 0 && spare < got.cell, `${what}: the map fills its place: ${JSON.stringify(got)}`);
          assert.notEqual(got.pasteboard, got.page, `${what}: no band of the page's white`);
        }
        if (room.top) {
          assert.ok(got.map.top <= room.top * height, `${what}: the map's top at ${got.map.top}`);
          // The room under the map is the panel's, not the pasteboard's.
          const panel = await page.evaluate(() => {
            const { top, height: tall } = document.getElementById("panel").getBoundingClientRect();
            return { top, height: tall };
          });
          assert.ok(Math.abs(panel.top - (got.map.top + got.map.height)) <= 2 && panel.height >= 0.4 * height,
            `${what}: the panel under the map: ${JSON.stringify(panel)}`);
          assert.ok(Math.abs(got.map.width - width) <= 1, `${what}: the map is as wide as the screen`);
          const tools = await page.evaluate(() => {
            const { top, bottom } = document.getElementById("tool").getBoundingClientRect();
            return { top, bottom };
          });
          assert.ok(tools.bottom <= height && tools.top > got.map.top + got.map.height,
            `${what}: the tools at the bottom, under the map`);
        }
      }
    });

    test("with classic scroll bars, the 3D view keeps its size at 1280 x 800 and only the panel's lower part " +
      "scrolls", { skip: engine !== "chromium" && "classic scroll bars are Chromium's to show" }, async () => {
      const classic = await launch(engine, { scrollbars: true });
      try {
        const shown = await openPage(classic, { width: 1280, height: 800 });
        await openMap(shown, sample("island.zrd"), "island.zrd");
        if (await shown.evaluate(() => document.getElementById("show-3d") !== null)) {
          await click(shown, "Show 3D");
          await nextFrame(shown);
          const got = await shown.evaluate(() => {
            const { width, height, bottom } = document.getElementById("relief").getBoundingClientRect();
            const scroller = document.querySelector(".panel-scroll");
            return { width, height, bottom, bar: scroller.offsetWidth - scroller.clientWidth,
              scrolls: scroller.scrollHeight > scroller.clientHeight,
              panel: document.getElementById("panel").scrollHeight - document.getElementById("panel").clientHeight };
          });
          assert.ok(got.bar > 0 && got.scrolls, `the scroll bar takes room here: ${JSON.stringify(got)}`);
          assert.ok(got.width >= 320 && got.height >= 200 && got.bottom <= 800, JSON.stringify(got));
          assert.equal(got.panel, 0, "the panel itself does not scroll");
        }
        await shown.close();
      } finally {
        await classic.close();
      }
    });

    test("the panel closes and opens, and the map fitted takes the room it leaves", async () => {
      await fresh({ width: 1280, height: 800 });
      assert.equal(await panelOpen(), true, "open at first on a desktop");
      const narrow = (await measure(page)).cell;
      await click(page, "Panel");
      await nextFrame(page);
      assert.equal(await panelOpen(), false);
      assert.equal(await page.evaluate(() => document.getElementById("panel-button").getAttribute("aria-expanded")),
        "false");
      const wide = (await measure(page)).cell;
      assert.ok(wide > narrow, `${narrow} px a cell with the panel, ${wide} without`);
      if (!(await has3d())) {
        return;
      }
      // Show 3D puts the 3D view in the panel, and so opens it.
      await click(page, "Show 3D");
      await nextFrame(page);
      assert.equal(await panelOpen(), true);
      assert.equal((await measure(page)).cell, narrow, "fitted again");
    });

    test("the map stays where it is whatever the tool shows in the options bar, and with a selection", async () => {
      // 1024 px wide with the panel open: the options bar has less room
      // than Set's options take.
      await fresh({ width: 1024, height: 768 });
      const place = () => page.evaluate(() => {
        const { left, top, width } = document.getElementById("map").getBoundingClientRect();
        return { left, top, width };
      });
      const first = await place();
      for (const tool of ["Set", "Raise", "Fill", "Pick", "Select"]) {
        await click(page, tool);
        assert.deepEqual(await place(), first, tool);
      }
      await page.evaluate(() => document.getElementById("map").focus());
      await page.keyboard.down("Control");
      await page.keyboard.press("a");
      await page.keyboard.up("Control");
      await nextFrame(page);
      assert.deepEqual(await place(), first, "with a selection");
      await press(page, "Escape");
    });

    test("the zoom is shown as a percentage: one screen pixel a cell is 100%", async () => {
      await fresh({ width: 1280, height: 800 });
      const zoom = async () => {
        const [shown, cell] = await page.evaluate(() => [document.getElementById("zoom-percent").textContent,
          document.getElementById("map").getBoundingClientRect().width / 128]);
        assert.equal(shown, `${Math.round(cell * 100)}%`);
        return shown;
      };
      const fitted = await zoom();
      await click(page, "Zoom in");
      assert.notEqual(await zoom(), fitted);
      await click(page, "Fit");
      assert.equal(await zoom(), fitted);
    });

    test("on a phone the view and the options are sheets: dialogs that open by their buttons and close by " +
      "Escape or Close, giving the focus back; the panel is one where there is no room under the map",
    async () => {
      await fresh({ width: 390, height: 844 });
      const state = () => page.evaluate(() => ({
        open: ["view-controls", "tool-options", "panel"].filter((id) =>
          document.getElementById(id).getClientRects().length > 0),
        focused: (document.activeElement.getAttribute("aria-label") ?? document.activeElement.textContent).trim(),
      }));
      const sheet = async (button, id, rest) => {
        await page.evaluate((name) => [...document.querySelectorAll("button")].find((b) => b.textContent === name)
          .focus(), button);
        await press(page, "Enter");
        const opened = await state();
        assert.deepEqual(opened.open, [id, ...rest], `${button} opens its sheet alone`);
        const dialog = await page.evaluate((shown) => {
          const element = document.getElementById(shown);
          return [element.getAttribute("role"), element.getAttribute("aria-label"),
            element.contains(document.activeElement)];
        }, id);
        assert.deepEqual(dialog, ["dialog", dialog[1], true], `${button}: a named dialog with the focus`);
        assert.ok(dialog[1].length > 0);
        await press(page, "Escape");
        assert.deepEqual(await state(), { open: rest, focused: button }, `${button}: Escape closes it`);
      };
      // Upright, the panel stands open under the map, a part of the window.
      assert.deepEqual((await state()).open, ["panel"], "only the panel at first");
      assert.equal(await page.evaluate(() => document.getElementById("panel").getAttribute("role")), "complementary");
      for (const [button, id] of [["View", "view-controls"], ["Options", "tool-options"]]) {
        await sheet(button, id, ["panel"]);
      }
      // Close closes too; a sheet that opens closes the one before.
      await click(page, "View");
      await click(page, "Options");
      assert.deepEqual((await state()).open, ["tool-options", "panel"]);
      await click(page, "Close Tool options");
      assert.deepEqual(await state(), { open: ["panel"], focused: "Options" });
      // What a sheet holds works from it: Terrain, then Set's Height.
      await click(page, "Terrain");
      assert.equal(await page.evaluate(() => document.querySelector('input[value="terrain"]').checked), true);
      await press(page, "Escape");
      // The panel's button closes the panel, and the map takes its room.
      const before = (await measure(page)).frame.height;
      await click(page, "Panel");
      assert.deepEqual((await state()).open, []);
      assert.ok((await measure(page)).frame.height > before + 300, "the map's place takes the room");
      await click(page, "Panel");
      assert.deepEqual((await state()).open, ["panel"]);

      // Held sideways (no room under the map), the panel is a sheet too,
      // and it fits the screen above the tools.
      await fresh({ width: 560, height: 400 });
      assert.deepEqual((await state()).open, [], "all closed at first");
      await sheet("Panel", "panel", []);
      await click(page, "Panel");
      const fits = await page.evaluate(() => {
        const shown = document.getElementById("panel").getBoundingClientRect();
        const tools = document.getElementById("tool").getBoundingClientRect();
        return shown.left >= 0 && shown.right <= innerWidth && shown.top >= 0 && shown.bottom <= tools.top + 1;
      });
      assert.equal(fits, true);
    });

    test("on a 360 px phone the New map dialog fits the width, each hint under its field", async () => {
      await fresh({ width: 360, height: 740 });
      await click(page, "New map");
      await page.until(() => document.getElementById("new-dialog").open);
      const fits = await page.evaluate(() => {
        const dialog = document.getElementById("new-dialog").getBoundingClientRect();
        return [["new-seed", "new-seed-hint"], ["new-land", "new-land-hint"], ["new-rough", "new-rough-hint"]]
          .map(([field, hint]) => {
            const box = document.getElementById(field).getBoundingClientRect();
            const under = document.getElementById(hint).getBoundingClientRect();
            const lines = Math.round(under.height / parseFloat(getComputedStyle(document.getElementById(hint)).lineHeight));
            return { field, inside: dialog.left >= 0 && dialog.right <= innerWidth, under: under.top >= box.bottom,
              lines: lines <= 3 };
          });
      });
      for (const fit of fits) {
        assert.deepEqual(fit, { field: fit.field, inside: true, under: true, lines: true }, fit.field);
      }
      await press(page, "Escape");
    });

    test("axe finds no violation with a menu or a sheet open, on a desktop and on a phone, in both schemes",
      async () => {
        for (const dark of [false, true]) {
          const scheme = dark ? "dark" : "light";
          await fresh({ width: 1280, height: 800, dark });
          await click(page, "File");
          assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, desktop, the File menu`);
          await press(page, "Escape");
          await fresh({ width: 390, height: 844, dark });
          for (const opener of ["View", "Options", "Panel", "Edit"]) {
            await click(page, opener);
            assert.deepEqual(await accessibilityViolations(page), [], `${scheme}, phone, ${opener}`);
            await press(page, "Escape");
          }
        }
      });
  });
}
