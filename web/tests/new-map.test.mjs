// New map: the dialog makes exactly the map ZRDGEN makes with the same
// values, opens it as untitled.zrd (unsaved, no undo steps), asks first
// over unsaved changes, and changes nothing when cancelled or while a
// value is invalid. In Chromium and in Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, click, clickCell, disabled, download, flatMap, launch, missing, nextFrame, openMap, openPage, zrdgen,
} from "./support.mjs";

const skip = missing();

for (const engine of ENGINES) {
  describe(`New map in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    async function fresh() {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      page = await openPage(browser);
      return page;
    }

    // Types `value` into the dialog's box `id` as a user does.
    async function fill(id, value) {
      await page.evaluate((box) => {
        document.getElementById(box).focus();
        document.getElementById(box).select();
      }, id);
      await page.keyboard.press("Backspace");
      await page.keyboard.type(String(value));
    }

    async function openDialog() {
      await click(page, "New map");
      await page.until(() => document.getElementById("new-dialog").open);
    }

    const fileName = () => page.evaluate(() => document.getElementById("file-name").textContent);

    // The grays of a canvas (the preview, or the map), the top line first.
    const grays = (id) => page.evaluate((canvas) => {
      const element = document.getElementById(canvas);
      const { data } = element.getContext("2d").getImageData(0, 0, element.width, element.height);
      return Array.from({ length: data.length / 4 }, (_, i) => data[4 * i]);
    }, id);

    before(async () => {
      browser = await launch(engine);
    });
    after(async () => {
      const errors = page?.errors ?? [];
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });

    test("Create makes ZRDGEN's map byte for byte, unsaved, with no undo steps, as the preview showed it", async () => {
      await fresh();
      assert.match(await page.evaluate(() => document.getElementById("placeholder").textContent), /New map/);
      // Every value against ZRDGEN is tested in Node (web/unit): here a
      // generated map with a mirror and a flat one, through the dialog.
      const cases = [
        { values: { "new-seed": 4294967295, "new-land": 100, "new-rough": 9, "new-sea": 0 },
          mirror: "All four quarters", switches: ["/seed:4294967295", "/land:100", "/rough:9", "/sea:0", "/mirror:xy"] },
        { flat: true, values: { "new-height": 9, "new-sea": 12 }, switches: ["/flat:9", "/sea:12"] },
      ];
      for (const { flat, values, mirror, switches } of cases) {
        await openDialog();
        // The dialog opens with the last map's values: each case starts
        // from the defaults.
        await click(page, flat ? "Flat land" : "Generated terrain");
        const defaults = flat ? { "new-sea": 6, "new-height": 8 } : { "new-land": 40, "new-rough": 5, "new-sea": 6 };
        for (const [id, value] of Object.entries({ ...defaults, ...values })) {
          await fill(id, value);
        }
        if (!flat) {
          await click(page, mirror ?? "None");
        }
        const preview = await grays("new-preview");
        await click(page, "Create");
        await page.until(() => !document.getElementById("new-dialog").open &&
          document.getElementById("file-name").textContent === "• untitled.zrd");
        await nextFrame(page);
        assert.equal(await disabled(page, "Undo"), true, "no undo steps before it");
        assert.deepEqual(await grays("map"), preview, `${switches.join(" ")}: the map the preview showed`);
        const saved = await download(page, "Save map");
        assert.equal(saved.name, "untitled.zrd");
        const made = zrdgen(switches);
        assert.ok(saved.bytes.equals(made.map), `${switches.join(" ")}: ZRDGEN's bytes`);
        assert.equal(await page.evaluate(() => document.getElementById("status").textContent.split("\n")[1]),
          made.line, "the status says what ZRDGEN says");
      }
    });

    test("the dialog opens with the last map's values; the editor's Mirror takes its mirror; Flat land shows " +
      "only its boxes, and says when every cell is sea; a value out of range says why under its box", async () => {
      await fresh();
      await openDialog();
      await fill("new-seed", 2026);
      await fill("new-land", 45);
      await click(page, "Left and right");
      await click(page, "Create");
      // The Mirror comes with the map, in the same turn.
      await page.until(() => document.getElementById("file-name").textContent === "• untitled.zrd");
      assert.equal(await page.evaluate(() => document.querySelector('input[name="mirror"]:checked').value), "x",
        "the editor paints with the map's mirror");
      await openDialog();
      assert.deepEqual(await page.evaluate(() => [document.getElementById("new-seed").value,
        document.getElementById("new-land").value,
        document.querySelector('input[name="new-mirror"]:checked').value]), ["2026", "45", "x"], "the last values");
      // Out of range: why, under the box.
      await fill("new-land", 101);
      const why = await page.evaluate(() => {
        const error = document.getElementById("new-land-error");
        return [error.textContent, error.getBoundingClientRect().top >= document.getElementById("new-land")
          .getBoundingClientRect().bottom, document.getElementById("new-land").getAttribute("aria-describedby")];
      });
      assert.deepEqual(why, ["Land share is a whole number from 0 to 100", true, "new-land-hint new-land-error"]);
      await fill("new-land", 40);
      assert.equal(await page.evaluate(() => document.getElementById("new-land-error").textContent), "");
      // Flat land: its boxes alone, no seed, hints or mirror.
      await click(page, "Flat land");
      const seen = await page.evaluate(() => ["new-seed", "new-seed-draw", "new-seed-hint", "new-land", "new-land-hint",
        "new-rough", "new-rough-hint", "new-mirror", "new-sea", "new-height"].filter((id) =>
        document.getElementById(id).getClientRects().length > 0));
      assert.deepEqual(seen, ["new-sea", "new-height"]);
      await fill("new-sea", 4);
      await fill("new-height", 5);
      assert.equal(await page.evaluate(() => document.getElementById("new-all-sea").textContent), "");
      await fill("new-height", 4);
      assert.equal(await page.evaluate(() => document.getElementById("new-all-sea").textContent),
        "Every cell is at or below the sea level.");
      await click(page, "Create");
      await page.until(() => document.getElementById("discard-dialog").open);
      await click(page, "Discard changes");
      await page.until(() => !document.querySelector("dialog[open]"));
      await nextFrame(page);
      const made = zrdgen(["/flat:4", "/sea:4"]);
      assert.ok((await download(page, "Save map")).bytes.equals(made.map), "the all-sea map");
      assert.equal(await page.evaluate(() => document.getElementById("status").textContent.split("\n")[1]),
        made.line);
      assert.equal(made.line, "Flat at height 4: 0 of 8192 cells above the sea.");
    });

    test("a value out of range is marked and keeps Create disabled; New seed draws another", async () => {
      await fresh();
      await openDialog();
      const state = () => page.evaluate(() => ({
        create: document.getElementById("new-create").disabled,
        invalid: [...document.querySelectorAll('#new-dialog input[aria-invalid="true"]')].map((box) => box.id),
      }));
      assert.deepEqual(await state(), { create: false, invalid: [] });
      for (const [id, bad, good] of [["new-land", 101, 100], ["new-rough", 0, 1], ["new-sea", 31, 30],
        ["new-seed", 4294967296, 0]]) {
        await fill(id, bad);
        assert.deepEqual(await state(), { create: true, invalid: [id] }, `${id} ${bad}`);
        await fill(id, good);
        assert.deepEqual(await state(), { create: false, invalid: [] }, `${id} ${good}`);
      }
      // Flat land takes a height, and only the sea level besides.
      await click(page, "Flat land");
      const shown = () => page.evaluate(() => ["new-seed", "new-land", "new-rough", "new-sea", "new-height"]
        .filter((id) => !document.getElementById(id).closest("label").hidden));
      assert.deepEqual(await shown(), ["new-sea", "new-height"]);
      await fill("new-height", 32);
      assert.deepEqual(await state(), { create: true, invalid: ["new-height"] });
      await page.keyboard.press("Enter");  // the form's Create, which waits
      assert.equal(await page.evaluate(() => document.getElementById("new-dialog").open), true);
      await click(page, "Generated terrain");
      assert.deepEqual(await shown(), ["new-seed", "new-land", "new-rough", "new-sea"]);
      const seed = await page.evaluate(() => document.getElementById("new-seed").value);
      await click(page, "New seed");
      assert.notEqual(await page.evaluate(() => document.getElementById("new-seed").value), seed);
      await click(page, "Cancel");
      await nextFrame(page);
      assert.equal(await page.evaluate(() => document.getElementById("file-name").textContent), "", "no map");
    });

    test("Cancel changes nothing, and Create over unsaved changes asks first", async () => {
      await fresh();
      const map = flatMap(11);
      await openMap(page, map, "island.zrd");
      await click(page, "Set");
      await clickCell(page, 4, 4);
      const painted = await download(page, "Save map");
      await clickCell(page, 6, 6);
      await openDialog();
      await click(page, "Cancel");
      await nextFrame(page);
      assert.equal(await fileName(page), "• island.zrd");
      assert.equal(await disabled(page, "Undo"), false, "the undo steps stay");
      await click(page, "Undo");
      assert.ok((await download(page, "Save map")).bytes.equals(painted.bytes));

      await clickCell(page, 6, 6);
      await openDialog();
      await fill("new-seed", 31);
      await click(page, "Create");
      await page.until(() => document.getElementById("discard-dialog").open);
      await click(page, "Cancel");
      await nextFrame(page);
      assert.equal(await fileName(page), "• island.zrd", "Cancel keeps the map and its changes");

      await openDialog();
      await fill("new-seed", 31);
      await click(page, "Create");
      await page.until(() => document.getElementById("discard-dialog").open);
      await click(page, "Discard changes");
      await page.until(() => document.getElementById("file-name").textContent === "• untitled.zrd");
      assert.ok((await download(page, "Save map")).bytes.equals(zrdgen(["/seed:31"]).map));
    });
  });
}
