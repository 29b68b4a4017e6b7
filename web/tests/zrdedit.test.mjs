// The map editor page in Chromium, against the native commands: the same
// picture, the same bitmap, the same map bytes.
import assert from "node:assert/strict";
import { mkdirSync } from "node:fs";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  bitmapGrays, canvasGrays, cellPoint, clickCell, download, heightAt, importPicture, launch, missing, openMap,
  openPage, pgm, png16, sample, zrdconv, zrdpatch,
} from "./support.mjs";

const skip = missing();
let browser;
let session;

async function fresh() {
  if (session) {
    await session.context.close();
  }
  session = await openPage(browser);
  return session.page;
}

async function choose({ tool = "Set", brush = "1", height = null, reduce = false } = {}) {
  const page = session.page;
  await page.getByRole("radio", { name: tool, exact: true }).check();
  await page.getByRole("group", { name: "Brush size" }).getByRole("radio", { name: brush, exact: true }).check();
  if (height !== null) {
    await page.getByLabel("Height").fill(String(height));
  }
  const box = page.getByLabel("Reduce to sea level");
  if ((await box.isChecked()) !== reduce) {
    await box.click();
  }
}

describe("zrdedit.html", { skip: skip ?? false }, () => {
  before(async () => {
    browser = await launch();
  });
  after(async () => {
    if (session) {
      assert.deepEqual(session.refused, [], "the page makes no network request");
      await session.context.close();
    }
    await browser?.close();
  });

  test("before a map is open, nothing can be saved, imported or painted", async () => {
    const page = await fresh();
    for (const name of ["Save map", "Save picture", "Undo", "Redo"]) {
      assert.equal(await page.getByRole("button", { name }).isDisabled(), true, name);
    }
    for (const name of ["Import picture", "Reduce to sea level", "Height"]) {
      assert.equal(await page.getByLabel(name).isDisabled(), true, name);
    }
    assert.equal(await page.getByLabel("Open map").isDisabled(), false);
  });

  test("each sample is drawn as ZRDCONV draws it, in both views, with its report", async () => {
    const page = await fresh();
    for (const name of ["ramp.zrd", "island.zrd"]) {
      const map = sample(name);
      await openMap(page, map, name);
      for (const reduce of [false, true]) {
        await choose({ reduce });
        const { report, bitmap } = zrdconv(map, reduce);
        const drawn = await canvasGrays(page);
        assert.equal(drawn.width % 128, 0);
        assert.equal(drawn.height % 64, 0);
        assert.equal(drawn.width / 128, drawn.height / 64);
        const scale = drawn.width / 128;
        const expected = [];
        const grays = bitmapGrays(bitmap);
        for (let y = 0; y < drawn.height; ++y) {
          for (let x = 0; x < drawn.width; ++x) {
            expected.push(grays[Math.floor(y / scale) * 128 + Math.floor(x / scale)]);
          }
        }
        assert.deepEqual(drawn.grays, expected, `${name}${reduce ? " /r" : ""}`);
        assert.equal(await page.getByRole("status").textContent(), report);
      }
    }
    const shot = process.env.ZRDEDIT_SCREENSHOT;
    if (shot) {
      mkdirSync(path.dirname(shot), { recursive: true });
      await choose({ reduce: false });
      await page.screenshot({ path: shot });
    }
  });

  test("Save picture gives ZRDCONV's bytes, named after the map", async () => {
    const page = await fresh();
    const map = sample("island.zrd");
    await openMap(page, map, "ISLAND.ZRD");
    for (const reduce of [false, true]) {
      await choose({ reduce });
      const saved = await download(page, "Save picture");
      assert.equal(saved.name, "ISLAND.bmp");
      assert.deepEqual(saved.bytes, zrdconv(map, reduce).bitmap, reduce ? "/r" : "plain");
    }
  });

  test("painting one cell changes exactly that cell's height bits", async () => {
    const page = await fresh();
    const map = sample("island.zrd");
    await openMap(page, map);
    await choose({ tool: "Set", brush: "1", height: 23 });
    await clickCell(page, 17, 9);
    const saved = await download(page, "Save map");
    assert.equal(saved.name, "island.zrd");
    const expected = Buffer.from(map);
    const at = 128 * 18 + 2 * 9;
    expected[at] = (expected[at] & 0xe0) | 23;
    assert.deepEqual(saved.bytes, expected);
    const point = await cellPoint(page, 17, 9);
    await page.mouse.move(point.x, point.y);
    assert.equal(await page.locator("#cell").textContent(), "Column 17, row 9: height 23");
  });

  test("a fast stroke paints every cell it passes, each once, with the brush", async () => {
    const page = await fresh();
    const flat = Buffer.alloc(40988);
    for (let column = 0; column < 128; ++column) {
      for (let row = 0; row < 64; ++row) {
        flat[128 * (column + 1) + 2 * row] = 0xe0 | 10;
      }
    }
    await openMap(page, flat, "flat.zrd");
    await choose({ tool: "Raise", brush: "3" });
    const from = await cellPoint(page, 5, 5);
    const to = await cellPoint(page, 60, 30);
    await page.mouse.move(from.x, from.y);
    await page.mouse.down();
    await page.mouse.move(to.x, to.y, { steps: 1 });  // one jump: no event in between
    await page.mouse.up();
    const saved = (await download(page, "Save map")).bytes;
    // Every cell within one of the line from (5, 5) to (60, 30) is raised
    // once, from 10 to 11; the others are untouched.
    let raised = 0;
    for (let column = 0; column < 128; ++column) {
      for (let row = 0; row < 64; ++row) {
        const height = heightAt(saved, column, row);
        assert.ok(height === 10 || height === 11, `cell ${column}, ${row}: ${height}`);
        raised += height === 11 ? 1 : 0;
        assert.equal(saved[128 * (column + 1) + 2 * row] & 0xe0, 0xe0, "the top bits stay");
      }
    }
    for (let column = 5; column <= 60; ++column) {
      const row = Math.round(5 + (column - 5) * 25 / 55);
      assert.equal(heightAt(saved, column, row), 11, `on the line at column ${column}`);
    }
    assert.equal(heightAt(saved, 4, 4), 11, "the brush reaches a cell beyond the start");
    assert.equal(heightAt(saved, 62, 30), 10, "but not two beyond the end");
    assert.ok(raised > 56 * 3 && raised < 56 * 5, `${raised} cells raised`);
  });

  test("raise and lower stop at 31 and 0, and in the reduced view move the shown level", async () => {
    const page = await fresh();
    const map = Buffer.from(sample("island.zrd"));
    const sea = map[39374];
    const cells = { top: [1, 1, 31], bottom: [2, 2, 0], belowSea: [3, 3, Math.max(sea - 2, 0)], above: [4, 4, sea + 3] };
    for (const [column, row, height] of Object.values(cells)) {
      const at = 128 * (column + 1) + 2 * row;
      map[at] = (map[at] & 0xe0) | height;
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
    const saved = (await download(page, "Save map")).bytes;
    assert.equal(heightAt(saved, 1, 1), 31);
    assert.equal(heightAt(saved, 2, 2), 0);
    assert.equal(heightAt(saved, 3, 3), sea + 1);
    assert.equal(heightAt(saved, 4, 4), sea + 2);
    const old = heightAt(map, 5, 5);
    assert.equal(heightAt(saved, 5, 5), old <= sea ? old : sea);
  });

  test("undo and redo step through strokes; a stroke that changes nothing is no step", async () => {
    const page = await fresh();
    const map = sample("island.zrd");
    await openMap(page, map);
    await choose({ tool: "Set", height: 31 });
    await clickCell(page, 10, 10);
    const first = (await download(page, "Save map")).bytes;
    await choose({ tool: "Set", height: 0 });
    await clickCell(page, 20, 20);
    const second = (await download(page, "Save map")).bytes;
    await clickCell(page, 20, 20);  // the same again: no change, no step
    await page.getByRole("button", { name: "Undo" }).click();
    assert.deepEqual((await download(page, "Save map")).bytes, first);
    await page.getByRole("button", { name: "Undo" }).click();
    assert.deepEqual((await download(page, "Save map")).bytes, map);
    assert.equal(await page.getByRole("button", { name: "Undo" }).isDisabled(), true);
    await page.getByRole("button", { name: "Redo" }).click();
    await page.locator("body").press("Control+Y");
    assert.deepEqual((await download(page, "Save map")).bytes, second);
    await page.locator("body").press("Control+Z");
    assert.deepEqual((await download(page, "Save map")).bytes, first);
    await page.locator("body").press("Control+Shift+Z");
    assert.deepEqual((await download(page, "Save map")).bytes, second);
  });

  test("importing a BMP, a 16-bit PNG and a PGM gives ZRDPATCH's bytes, with and without /r", async () => {
    const page = await fresh();
    const map = sample("ramp.zrd");
    const { bitmap } = zrdconv(sample("island.zrd"), false);
    const pictures = [
      ["island.bmp", bitmap],
      ["waves.png", png16((column, line) => ((column * 517 + line * 2003) * 13) % 65536)],
      ["stripes.pgm", pgm((column, line) => (column * 2 + line * 3) % 256)],
    ];
    for (const reduce of [false, true]) {
      for (const [name, picture] of pictures) {
        await openMap(page, map, "ramp.zrd");
        await choose({ reduce });
        await importPicture(page, picture, name);
        const expected = zrdpatch(map, picture, reduce);
        assert.equal(expected.status, 0, expected.line);
        const status = await page.getByRole("status").textContent();
        assert.equal(status, `${zrdconv(expected.map, reduce).report}\n${expected.line}`, name);
        assert.deepEqual((await download(page, "Save map")).bytes, expected.map, `${name}${reduce ? " /r" : ""}`);
        // The import is one step; undone, the line that no longer holds goes.
        await page.getByRole("button", { name: "Undo" }).click();
        assert.deepEqual((await download(page, "Save map")).bytes, map);
        assert.ok(!(await page.getByRole("status").textContent()).includes("Changed"));
      }
    }
  });

  test("bad pictures and maps show ZRDPATCH's line and change nothing", async () => {
    const page = await fresh();
    const map = sample("island.zrd");
    await openMap(page, map);
    for (const [name, picture] of [
      ["big.pgm", pgm(() => 7, 256, 128)],
      ["notes.txt", Buffer.from("just some text, not a picture")],
      ["cut.png", png16(() => 0).subarray(0, 60)],
    ]) {
      await importPicture(page, picture, name);
      const expected = zrdpatch(map, picture, false);
      assert.equal(expected.status, 1);
      assert.equal(await page.getByRole("alert").textContent(), expected.line, name);
      assert.deepEqual((await download(page, "Save map")).bytes, map, name);
    }
    assert.equal(await page.getByRole("alert").textContent(), "Error: Could not read picture: truncated.");
  });

  test("a long map keeps its trailing bytes, a short one is extended with zeros", async () => {
    const page = await fresh();
    const long = Buffer.concat([sample("island.zrd"), Buffer.from("trailing bytes")]);
    await openMap(page, long, "long.zrd");
    assert.deepEqual((await download(page, "Save map")).bytes, long);
    const short = sample("island.zrd").subarray(0, 20000);
    await openMap(page, short, "short.zrd");
    assert.deepEqual((await download(page, "Save map")).bytes, Buffer.concat([short, Buffer.alloc(40988 - 20000)]));
  });

  test("every control is reached with Tab, and unsaved changes ask before the page closes", async () => {
    const page = await fresh();
    await openMap(page, sample("island.zrd"));
    await choose({ tool: "Set", height: 3 });
    await clickCell(page, 30, 30);
    await page.locator("body").focus();
    const reached = new Set();
    for (let i = 0; i < 30; ++i) {
      await page.keyboard.press("Tab");
      reached.add(await page.evaluate(() => {
        const element = document.activeElement;
        return element.getAttribute("aria-label") ?? element.labels?.[0]?.textContent.trim() ?? element.textContent.trim();
      }));
    }
    for (const name of ["Open map", "Import picture", "Save map", "Save picture", "Undo", "Reduce to sea level",
      "Height", "Set", "1", "Map"]) {
      assert.ok(reached.has(name), `${name} is reached with Tab (reached: ${[...reached].join(", ")})`);
    }
    // Radio groups take one Tab stop each and move with the arrow keys.
    await page.getByRole("radio", { name: "Set", exact: true }).focus();
    await page.keyboard.press("ArrowRight");
    assert.equal(await page.getByRole("radio", { name: "Raise", exact: true }).isChecked(), true);

    let asked = false;
    page.on("dialog", async (dialog) => {
      asked = dialog.type() === "beforeunload";
      await dialog.dismiss();
    });
    await page.close({ runBeforeUnload: true });
    await page.waitForTimeout(200);
    assert.equal(asked, true, "closing with unsaved changes asks first");
    await session.context.close();
    session = null;
  });

  test("the page runs from file:// and asks nothing of the network", async () => {
    const page = await fresh();
    await openMap(page, sample("ramp.zrd"), "ramp.zrd");
    assert.deepEqual(session.refused, []);
    assert.deepEqual(session.errors, []);
    assert.ok(page.url().startsWith("file:"));
  });
});

if (skip) {
  test(`browser tests skipped: ${skip}`, { skip: true }, () => {});
}
