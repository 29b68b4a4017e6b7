// Export: the dialog saves exactly the bytes ZRDEXPORT writes with the same
// values (the terrain picture, the STL, the GLB), named after the map; the
// picture, read back by the browser's own decoder, shows the Terrain view's
// colour in every cell; a value out of range holds Export back. In Chromium
// and in Firefox.
import assert from "node:assert/strict";
import { after, before, describe, test } from "node:test";

import { ENGINES, click, disabled, download, launch, missing, openMap, openPage, sample, zrdexport } from "./support.mjs";

const skip = missing();

for (const engine of ENGINES) {
  describe(`Export in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    before(async () => {
      browser = await launch(engine);
      page = await openPage(browser);
    });
    after(async () => {
      const errors = page?.errors ?? [];
      await page?.close();
      await browser?.close();
      assert.deepEqual(errors, [], "the page reports no error");
    });

    async function openDialog() {
      await click(page, "Export…");
      await page.until(() => document.getElementById("export-dialog").open);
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

    test("each kind saves ZRDEXPORT's bytes, named after the map", async () => {
      const island = sample("island.zrd");
      await openMap(page, island, "island.zrd");
      const cases = [
        { kind: null, values: {}, name: "island.png", switches: [] },
        { kind: "3D model for printing (STL)", values: { "export-scale": 2, "export-lift": 8 }, reduce: true,
          name: "island.stl", switches: ["/r", "/scale:2", "/lift:8"] },
        // The model's values stay from the last export; Reduce to sea level
        // starts as the view has it.
        { kind: "3D model for viewers (glTF)", values: {}, reduce: true, name: "island.glb",
          switches: ["/r", "/scale:2", "/lift:8"] },
        { kind: "Terrain picture (PNG)", values: { "export-scale": 3 }, name: "island.png", switches: ["/scale:3"] },
      ];
      for (const { kind, values, reduce, name, switches } of cases) {
        await openDialog();
        if (kind !== null) {
          await click(page, kind);
        }
        for (const [id, value] of Object.entries(values)) {
          await fill(id, value);
        }
        if (reduce) {
          await click(page, "Reduce to sea level");  // the dialog's, which starts as the view has it
        }
        const saved = await download(page, "Export");
        assert.equal(saved.name, name);
        assert.ok(saved.bytes.equals(zrdexport(island, name, switches)), `${name} ${switches.join(" ")}`);
        assert.equal(await page.evaluate(() => document.getElementById("export-dialog").open), false);
      }
    });

    test("the picture shows the Terrain view's colour in every cell", async () => {
      await openMap(page, sample("highlands.zrd"), "highlands.zrd");
      await click(page, "Terrain");
      await openDialog();
      await click(page, "Terrain picture (PNG)");
      await fill("export-scale", 8);
      const saved = await download(page, "Export");
      const wrong = await page.evaluate(async (base64) => {
        const bytes = Uint8Array.from(atob(base64), (letter) => letter.charCodeAt(0));
        const picture = await createImageBitmap(new Blob([bytes], { type: "image/png" }));
        const canvas = new OffscreenCanvas(picture.width, picture.height);
        canvas.getContext("2d").drawImage(picture, 0, 0);
        const decoded = canvas.getContext("2d").getImageData(0, 0, picture.width, picture.height).data;
        const map = document.getElementById("map");
        const view = map.getContext("2d").getImageData(0, 0, map.width, map.height).data;
        let count = 0;
        for (let row = 0; row < 64; ++row) {
          for (let column = 0; column < 128; ++column) {
            for (const [x, y] of [[8 * column, 8 * row], [8 * column + 7, 8 * row + 7]]) {
              const at = 4 * (y * picture.width + x);
              const cell = 4 * (row * map.width + column);
              count += [0, 1, 2].some((k) => decoded[at + k] !== view[cell + k]) ? 1 : 0;
            }
          }
        }
        return { count, width: picture.width, height: picture.height, mapWidth: map.width };
      }, saved.bytes.toString("base64"));
      assert.deepEqual(wrong, { count: 0, width: 1024, height: 512, mapWidth: 128 });
      await click(page, "Gray");
    });

    test("a value out of range holds Export back and says why", async () => {
      await openDialog();
      await click(page, "3D model for printing (STL)");
      await fill("export-lift", 101);
      assert.equal(await disabled(page, "Export"), true);
      assert.match(await page.evaluate(() => document.getElementById("export-lift-error").textContent),
        /Lift is a whole number from 1 to 100/);
      await fill("export-lift", 5);
      await fill("export-scale", 0);
      assert.equal(await disabled(page, "Export"), true);
      await click(page, "Terrain picture (PNG)");
      assert.equal(await page.evaluate(() => document.getElementById("export-lift").closest("label").hidden), true,
        "a picture has no lift");
      await fill("export-scale", 16);
      assert.equal(await disabled(page, "Export"), false);
      await click(page, "Cancel");
      assert.equal(await page.evaluate(() => window.downloads.length), 5, "Cancel saves nothing");
    });
  });
}
