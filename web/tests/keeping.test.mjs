// Work is never lost: every change kept in the browser (IndexedDB), offered
// back after a crash or a closed tab, listed under Recent maps, saved in
// place where the browser can, and the page working on where the browser
// keeps nothing. In Chromium and in Firefox.
import assert from "node:assert/strict";
import { mkdtempSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import path from "node:path";
import { after, before, describe, test } from "node:test";

import {
  ENGINES, accessibilityViolations, alertText, click, clickCell, download, flatMap, launch, launchProfile, missing, nextFrame, openMap,
  withHeight,
} from "./support.mjs";

const skip = missing();
const NO_COPY = "This browser keeps no copy of your work: save often.";

// The maps the page has kept, read from its IndexedDB: each record, with
// its file's bytes when `bytes`. Read once the page has opened its store,
// so that this never makes the database first.
async function keptMaps(page, bytes = true) {
  await page.until(() => document.body.dataset.kept === "true" ||
    !document.getElementById("storage-notice").hidden);
  const kept = await page.evaluate(async (withBytes) => {
    const request = indexedDB.open("zrdedit");
    request.onupgradeneeded = () => request.transaction.abort();
    const database = await new Promise((resolve) => {
      request.onsuccess = () => resolve(request.result);
      request.onerror = () => resolve(null);
    });
    if (database === null) {
      return [];
    }
    try {
      const transaction = database.transaction(["maps", "heads", "tails"], "readonly");
      const result = (query) => new Promise((resolve, reject) => {
        query.onsuccess = () => resolve(query.result);
        query.onerror = () => reject(query.error);
      });
      const records = await result(transaction.objectStore("maps").getAll());
      // A file is kept as its head (the map) and its tail (what follows).
      const files = await Promise.all(records.map(async (record) => new Blob(await Promise.all(
        ["heads", "tails"].map((part) => result(transaction.objectStore(part).get(record.id)))))));
      return Promise.all(records.map(async (record, i) => {
        if (!withBytes) {
          return record;
        }
        const data = new Uint8Array(await files[i].arrayBuffer());
        let binary = "";
        for (let at = 0; at < data.length; at += 0x8000) {
          binary += String.fromCharCode(...data.subarray(at, at + 0x8000));
        }
        return { ...record, bytes: btoa(binary) };
      }));
    } finally {
      database.close();
    }
  }, bytes);
  return kept.map((record) => (bytes ? { ...record, bytes: Buffer.from(record.bytes, "base64") } : record));
}

// Waits until the page has kept the map `name` as `bytes`, unsaved or
// not as `saved`.
async function keptAs(page, name, bytes, saved = false) {
  for (const start = Date.now(); ;) {
    const record = (await keptMaps(page)).find((kept) => kept.name === name);
    if (record && record.bytes.equals(bytes) && record.saved === saved) {
      return record;
    }
    if (Date.now() - start > 10000) {
      assert.fail(`${name} is not kept as it is: ${JSON.stringify(record && { ...record, bytes: undefined })}`);
    }
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
}

const fileName = (page) => page.evaluate(() => document.getElementById("file-name").textContent);

// The names a dialog's list shows, in order.
const listed = (page, id) => page.evaluate((list) =>
  [...document.getElementById(list).querySelectorAll("li strong")].map((name) => name.textContent), id);

// Paints one cell with Set at the default height, 16.
async function paint(page, column, row) {
  await click(page, "Set");
  await clickCell(page, column, row);
}

// Waits for the map the page opens (from a dialog) to be drawn.
async function opened(page, count) {
  await page.until((before) => (window.measures["zrdedit-open"]?.length ?? 0) > before, count);
  await nextFrame(page);
}
const openCount = (page) => page.evaluate(() => window.measures["zrdedit-open"]?.length ?? 0);

for (const engine of ENGINES) {
  describe(`keeping the work in ${engine}`, { skip: skip ?? false }, () => {
    let browser;
    let page;

    async function fresh(prepare = null) {
      if (page) {
        assert.deepEqual(page.errors, [], "the page reports no error");
        await page.close();
      }
      page = await browser.newPage();
      if (prepare) {
        await page.addInitScript(prepare);
      }
      await page.goto();
      return page;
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

    test("a closed tab's or a killed browser's unsaved maps are offered back, newest first, and no open tab's",
      async () => {
        const folder = mkdtempSync(path.join(tmpdir(), `zrdedit-profile-${engine}-`));
        let profile = await launchProfile(engine, folder);
        try {
          const first = await profile.newPage();
          await first.goto();
          const island = flatMap(12, 3);
          await openMap(first, island, "first.zrd");
          await keptAs(first, "first.zrd", island, true);  // opened, then changed: each is kept
          await paint(first, 5, 6);
          const firstPainted = withHeight(island, 5, 6, 16);
          await keptAs(first, "first.zrd", firstPainted);

          // A second tab: the first is open, so nothing is offered.
          const second = await profile.newPage();
          await second.goto();
          await second.until(() => document.body.dataset.kept === "true");
          assert.equal(await second.evaluate(() => document.getElementById("restore-dialog").open), false,
            "a map open in another tab is not offered");
          const hills = flatMap(20, 4);
          await openMap(second, hills, "second.zrd");
          await paint(second, 7, 8);
          const secondPainted = withHeight(hills, 7, 8, 16);
          await keptAs(second, "second.zrd", secondPainted);

          // The first tab closed (no question asked): a new tab offers its
          // map, and not the second tab's.
          await first.raw.close({ runBeforeUnload: false });
          const third = await profile.newPage();
          await third.goto();
          await third.until(() => document.getElementById("restore-dialog").open);
          assert.deepEqual(await listed(third, "restore-list"), ["first.zrd"]);
          await click(third, "Later");
          await third.close();

          // The browser killed as a crash would: started again, it offers
          // both, newest first.
          await profile.kill();
          profile = await launchProfile(engine, folder);
          const restoring = await profile.newPage();
          await restoring.goto();
          await restoring.until(() => document.getElementById("restore-dialog").open);
          assert.deepEqual(await listed(restoring, "restore-list"), ["second.zrd", "first.zrd"]);
          assert.deepEqual(await accessibilityViolations(restoring), []);
          assert.match(await restoring.evaluate(() => document.getElementById("restore-list").textContent),
            /second\.zrd.*Unsaved changes, last changed .*first\.zrd/s);

          // Discard forgets one; Restore opens the other's exact bytes,
          // unsaved.
          await click(restoring, "Discard first.zrd");
          await restoring.until(() => document.getElementById("restore-list").children.length === 1);
          const count = await openCount(restoring);
          await click(restoring, "Restore second.zrd");
          await opened(restoring, count);
          assert.equal(await fileName(restoring), "• second.zrd", "restored with the unsaved mark");
          assert.deepEqual((await keptMaps(restoring, false)).map((kept) => kept.name), ["second.zrd"],
            "the discarded map is no longer kept");
          const saved = await download(restoring, "Save map");
          assert.equal(saved.name, "second.zrd");
          assert.ok(saved.bytes.equals(secondPainted), "exactly the painted bytes");
          await keptAs(restoring, "second.zrd", secondPainted, true);
          assert.deepEqual(restoring.errors, []);
        } finally {
          await profile.close();
          rmSync(folder, { recursive: true, force: true });
        }
      });

    test("Recent maps lists the maps edited here, newest first, opens their latest bytes, and forgets one",
      async () => {
        await fresh();
        // a.zrd has bytes after the map, which go with it.
        const tail = Buffer.from(Array.from({ length: 300 }, (_, i) => (i * 7) % 251));
        const maps = { "a.zrd": Buffer.concat([flatMap(5), tail]), "b.zrd": flatMap(9), "c.zrd": flatMap(14) };
        const painted = {};
        for (const [i, [name, map]] of Object.entries(maps).entries()) {
          await openMap(page, map, name);
          await paint(page, i + 1, i + 1);
          painted[name] = withHeight(map, i + 1, i + 1, 16);
          await keptAs(page, name, painted[name]);
        }
        // Each map left with its change by opening the next one is kept so,
        // and would not be offered back as a crashed tab's.
        const left = Object.fromEntries((await keptMaps(page, false)).map((kept) => [kept.name, kept.left]));
        assert.deepEqual(left, { "a.zrd": true, "b.zrd": true, "c.zrd": false });
        await click(page, "Recent maps");
        await page.until(() => document.getElementById("recent-list").children.length === 3);
        assert.deepEqual(await listed(page, "recent-list"), ["c.zrd", "b.zrd", "a.zrd"]);
        assert.deepEqual(await accessibilityViolations(page), []);
        // Each picture is its map in the current view (Gray: height x 8).
        const pictures = await page.evaluate(() => [...document.querySelectorAll("#recent-list canvas")].map((canvas) => {
          const { data } = canvas.getContext("2d").getImageData(0, 0, canvas.width, canvas.height);
          return [0, 1, 2, 3].map((cell) => data[4 * (cell * 128 + cell)]);
        }));
        assert.deepEqual(pictures, [[112, 112, 112, 128], [72, 72, 128, 72], [40, 128, 40, 40]]);

        await click(page, "Remove b.zrd");
        await page.until(() => document.getElementById("recent-list").children.length === 2);
        assert.deepEqual(await listed(page, "recent-list"), ["c.zrd", "a.zrd"]);
        assert.deepEqual((await keptMaps(page, false)).map((kept) => kept.name).sort(), ["a.zrd", "c.zrd"]);

        // Opening a.zrd asks first over c.zrd's unsaved change.
        const count = await openCount(page);
        await click(page, "Open a.zrd");
        await page.until(() => document.getElementById("discard-dialog").open);
        await click(page, "Discard changes");
        await opened(page, count);
        assert.equal(await fileName(page), "• a.zrd", "its change was never saved");
        assert.ok((await download(page, "Save map")).bytes.equals(painted["a.zrd"]));

        // A map file over 20 MB is not kept, and the page says so.
        const big = 20_000_001;
        await page.evaluate(([data, size]) => {
          const map = Uint8Array.from(atob(data), (c) => c.charCodeAt(0));
          const transfer = new DataTransfer();
          transfer.items.add(new File([map, new Uint8Array(size - map.length)], "big.zrd"));
          const input = document.getElementById("open-map");
          input.files = transfer.files;
          input.dispatchEvent(new Event("change", { bubbles: true }));
        }, [flatMap(3).toString("base64"), big]);
        await page.until(() => document.getElementById("storage-notice").textContent.includes("big.zrd"));
        assert.equal(await page.evaluate(() => document.getElementById("storage-notice").textContent),
          "big.zrd is larger than the 20 MB of a map this browser keeps: save it often.");
        await paint(page, 9, 9);
        await nextFrame(page);
        assert.ok(!(await keptMaps(page, false)).some((kept) => kept.name === "big.zrd"));
      });

    test("where the browser keeps nothing, one notice says so, and painting, undo and saving work", async () => {
      await fresh(() => {
        IDBFactory.prototype.open = () => {
          throw new DOMException("The browser keeps nothing here.", "SecurityError");
        };
      });
      await page.until(() => !document.getElementById("storage-notice").hidden);
      assert.equal(await page.evaluate(() => document.getElementById("storage-notice").textContent), NO_COPY);
      const map = flatMap(7);
      await openMap(page, map, "island.zrd");
      await paint(page, 3, 4);
      await paint(page, 5, 4);
      await page.keyboard.down("Control");
      await page.keyboard.press("z");
      await page.keyboard.up("Control");
      await nextFrame(page);
      assert.ok((await download(page, "Save map")).bytes.equals(withHeight(map, 3, 4, 16)));
      assert.equal(await fileName(page), "island.zrd");
      assert.equal(await page.evaluate(() => document.getElementById("storage-notice").textContent), NO_COPY);
    });

    // A save picker of the test's: each handle records what is written to
    // it, and its close() waits until the test lets it finish.
    function stubPicker() {
      window.picker = { asked: [], writes: [], answer: "same", failWrite: false, finish: null };
      window.showSaveFilePicker = async ({ suggestedName }) => {
        const picker = window.picker;
        picker.asked.push(suggestedName);
        if (picker.answer === "cancel") {
          throw new DOMException("The user aborted a request.", "AbortError");
        }
        const handle = { name: picker.answer === "same" ? suggestedName : picker.answer, number: picker.asked.length };
        handle.createWritable = async () => {
          const chunks = [];
          return {
            async write(data) {
              if (picker.failWrite) {
                throw new DOMException("There is no room left on the disk.", "QuotaExceededError");
              }
              chunks.push(new Uint8Array(data));
            },
            async abort() {},
            close: () => new Promise((resolve) => {
              picker.finish = () => {
                picker.finish = null;
                let binary = "";
                for (const chunk of chunks) {
                  binary += String.fromCharCode(...chunk);
                }
                picker.writes.push({ handle: handle.number, bytes: btoa(binary) });
                resolve();
              };
            }),
          };
        };
        return handle;
      };
    }

    const ctrl = async (key, shift = false) => {
      await page.keyboard.down("Control");
      if (shift) {
        await page.keyboard.down("Shift");
      }
      await page.keyboard.press(key);
      if (shift) {
        await page.keyboard.up("Shift");
      }
      await page.keyboard.up("Control");
    };

    test("Save map writes in place where the browser can: the mark goes once written, Ctrl+S writes there again",
      async () => {
        await fresh(stubPicker);
        const map = flatMap(10);
        await openMap(page, map, "island.zrd");
        await paint(page, 2, 2);
        await ctrl("s");
        await page.until(() => window.picker.finish !== null);
        assert.deepEqual(await page.evaluate(() => window.picker.asked), ["island.zrd"]);
        assert.equal(await fileName(page), "• island.zrd", "unsaved until the write has finished");
        await page.evaluate(() => window.picker.finish());
        await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
        const written = async (index) => Buffer.from(await page.evaluate((i) => window.picker.writes[i].bytes, index),
          "base64");
        assert.ok((await written(0)).equals(withHeight(map, 2, 2, 16)), "the bytes Save map writes");
        await keptAs(page, "island.zrd", withHeight(map, 2, 2, 16), true);

        // Again: the same file, without asking. A change made while it is
        // written is not saved by it.
        await paint(page, 3, 3);
        await ctrl("s");
        await page.until(() => window.picker.finish !== null);
        await paint(page, 3, 5);
        await page.evaluate(() => window.picker.finish());
        await page.until(() => window.picker.writes.length === 2);
        await nextFrame(page);
        assert.equal(await fileName(page), "• island.zrd", "the change made meanwhile is unsaved");
        assert.ok((await written(1)).equals(withHeight(withHeight(map, 2, 2, 16), 3, 3, 16)));
        await ctrl("s");
        await page.until(() => window.picker.finish !== null);
        await page.evaluate(() => window.picker.finish());
        await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
        assert.equal(await page.evaluate(() => window.picker.asked.length), 1);
        assert.deepEqual(await page.evaluate(() => window.picker.writes.map((write) => write.handle)), [1, 1, 1]);
        assert.ok((await written(2)).equals(withHeight(withHeight(withHeight(map, 2, 2, 16), 3, 3, 16), 3, 5, 16)));

        // A cancelled picker (Save map as asks again) and a failed write
        // keep the mark, and say why.
        await paint(page, 4, 4);
        await page.evaluate(() => {
          window.picker.answer = "cancel";
        });
        await click(page, "Save map as");
        await page.until(() => document.getElementById("error").textContent !== "");
        assert.equal(await alertText(page), "island.zrd is not saved: no file was chosen.");
        assert.equal(await fileName(page), "• island.zrd");
        await page.evaluate(() => {
          window.picker.failWrite = true;
          document.getElementById("error").textContent = "";
        });
        await ctrl("s");
        await page.until(() => document.getElementById("error").textContent !== "");
        assert.equal(await alertText(page), "island.zrd is not saved: There is no room left on the disk.");
        assert.equal(await fileName(page), "• island.zrd");

        // Save map as another file: asked again, and the map takes its name.
        await page.evaluate(() => {
          Object.assign(window.picker, { answer: "copy.zrd", failWrite: false });
        });
        await ctrl("s", true);
        await page.until(() => window.picker.finish !== null);
        await page.evaluate(() => window.picker.finish());
        await page.until(() => document.getElementById("file-name").textContent === "copy.zrd");
        assert.equal(await page.evaluate(() => window.picker.asked.length), 3);
      });

    test("a map opened again from Recent maps saves to its file in place, without asking where", async (t) => {
      // The picker hands out a real file handle, of the page's private
      // file system, which the browser can keep with the map.
      await fresh(() => {
        window.asked = 0;
        window.showSaveFilePicker = async ({ suggestedName }) => {
          window.asked += 1;
          const folder = await navigator.storage.getDirectory();
          return folder.getFileHandle(suggestedName, { create: true });
        };
      });
      const inPlace = await page.evaluate(async () => {
        try {
          return typeof (await (await navigator.storage.getDirectory()).getFileHandle("probe", { create: true }))
            .createWritable === "function";
        } catch {
          return false;  // a page from file:// has no private files in Chromium
        }
      });
      if (!inPlace) {
        t.skip("this engine gives the page no private file to write in place");
        return;
      }
      const map = flatMap(6);
      await openMap(page, map, "island.zrd");
      await paint(page, 1, 1);
      await ctrl("s");
      await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
      await keptAs(page, "island.zrd", withHeight(map, 1, 1, 16), true);
      // The browser has the handle with the map once the save is kept.
      await page.until(async () => {
        const request = indexedDB.open("zrdedit");
        const database = await new Promise((resolve) => {
          request.onsuccess = () => resolve(request.result);
        });
        try {
          const all = database.transaction(["handles"]).objectStore("handles").getAll();
          return await new Promise((resolve) => {
            all.onsuccess = () => resolve(all.result.length === 1);
          });
        } finally {
          database.close();
        }
      });
      // Another map, then island.zrd again from Recent maps: Ctrl+S
      // writes its file without asking.
      await openMap(page, flatMap(9), "other.zrd");
      await click(page, "Recent maps");
      await page.until(() => [...document.querySelectorAll("#recent-list button")]
        .some((button) => button.getAttribute("aria-label") === "Open island.zrd"));
      await click(page, "Open island.zrd");
      await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
      await paint(page, 2, 2);
      await ctrl("s");
      await page.until(() => document.getElementById("file-name").textContent === "island.zrd");
      assert.equal(await page.evaluate(() => window.asked), 1, "asked where only the first time");
      const written = Buffer.from(await page.evaluate(async () => {
        const file = await (await (await navigator.storage.getDirectory()).getFileHandle("island.zrd")).getFile();
        const bytes = new Uint8Array(await file.arrayBuffer());
        let binary = "";
        for (let at = 0; at < bytes.length; at += 0x8000) {
          binary += String.fromCharCode(...bytes.subarray(at, at + 0x8000));
        }
        return btoa(binary);
      }), "base64");
      assert.ok(written.equals(withHeight(withHeight(map, 1, 1, 16), 2, 2, 16)), "the file holds both changes");
    });

    test("Ctrl+S, Ctrl+Shift+S and Ctrl+O do the page's actions, never the browser's", async () => {
      await fresh(() => {
        window.keys = [];
        window.addEventListener("keydown", (event) => {
          if (event.ctrlKey) {
            window.keys.push({ key: event.key.toLowerCase(), shift: event.shiftKey, prevented: event.defaultPrevented });
          }
        });
        window.openClicked = 0;
        document.addEventListener("click", (event) => {
          if (event.target.id === "open-map") {
            window.openClicked += 1;
            event.preventDefault();  // no file chooser in the test
          }
        }, true);
      });
      const map = flatMap(8);
      await openMap(page, map, "island.zrd");
      await paint(page, 6, 6);
      const downloads = () => page.evaluate(() => window.downloads.length);
      await ctrl("s");
      await page.until(() => window.downloads.length === 1 && window.downloads[0].bytes !== null);
      assert.ok(Buffer.from(await page.evaluate(() => window.downloads[0].bytes), "base64")
        .equals(withHeight(map, 6, 6, 16)));
      assert.equal(await fileName(page), "island.zrd");
      // Save map as, where the browser cannot save in place, is Save map.
      await ctrl("s", true);
      await page.until(() => window.downloads.length === 2);
      await ctrl("o");
      await page.until(() => window.openClicked === 1);
      // With a dialog open the keys do nothing, the browser's included.
      await click(page, "Recent maps");
      await page.until(() => document.getElementById("recent-dialog").open);
      await ctrl("s");
      await ctrl("o");
      await page.keyboard.press("Escape");
      assert.equal(await downloads(), 2);
      assert.equal(await page.evaluate(() => window.openClicked), 1);
      assert.deepEqual(await page.evaluate(() => window.keys.filter((key) => key.key !== "control" && key.key !== "shift")),
        [{ key: "s", shift: false, prevented: true }, { key: "s", shift: true, prevented: true },
          { key: "o", shift: false, prevented: true }, { key: "s", shift: false, prevented: true },
          { key: "o", shift: false, prevented: true }]);
      await page.keyboard.press("?");
      await page.until(() => document.getElementById("shortcuts-dialog").open);
      const listedKeys = await page.evaluate(() => document.getElementById("shortcuts-list").textContent);
      for (const line of ["Ctrl+S (⌘S)Save map", "Ctrl+Shift+S (⌘⇧S)Save map as", "Ctrl+O (⌘O)Open map"]) {
        assert.ok(listedKeys.includes(line), line);
      }
      await page.keyboard.press("Escape");
    });
  });
}
