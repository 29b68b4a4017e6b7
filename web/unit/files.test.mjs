// Files without a browser: opening a kept map, Save map and Save picture
// as actions of the one queue, over a stand-in document, window, dialog
// and picker.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Actions } from "../src/actions.js";

const shown = { textContent: "", className: "", scrollIntoView() {} };
// The discard dialog: answered by the test, through `answer(value)`.
const discard = {
  returnValue: "",
  addEventListener(type, listener) {
    discard.closed = listener;
  },
  showModal() {
    discard.asked = true;
  },
  answer(value) {
    discard.returnValue = value;
    discard.asked = false;
    discard.closed();
  },
};
globalThis.document ??= { getElementById: (id) => (id === "discard-dialog" ? discard : shown), body: { append() {} },
  createElement: () => ({ click() {}, remove() {} }) };
globalThis.URL.createObjectURL = () => "blob:";
// A download lets its address go a minute later: that wait holds no test up.
const later = globalThis.setTimeout;
globalThis.setTimeout = (...args) => later(...args).unref();
const { openMap, saveMap, savePicture } = await import("../src/files.js");

// A document with a map of one byte, `value`.
function documentOf(value) {
  const doc = {
    open: true, serial: 1, name: "island.zrd", handle: null, value, state: 0, saved: [],
    saving: () => ({ bytes: new Uint8Array([doc.value]), state: doc.state, serial: doc.serial }),
    markSaved(state, name, handle) {
      doc.saved.push(state);
      doc.name = name;
      doc.handle = handle;
    },
  };
  return doc;
}

// A file the picker hands out, holding what was written to it.
function fileHandle(name) {
  const handle = {
    name, written: [],
    createWritable: async () => ({
      write: async (bytes) => handle.written.push([...bytes]),
      close: async () => {},
      abort: async () => {},
    }),
  };
  return handle;
}

test("a second save during the first save's choice of file writes to the file the first chose", async () => {
  const doc = documentOf(1);
  const actions = new Actions();
  const chosen = fileHandle("mine.zrd");
  let choose = null;
  let asked = 0;
  globalThis.window = {
    showSaveFilePicker: () => {
      asked += 1;
      return new Promise((resolve) => {
        choose = () => resolve(chosen);
      });
    },
  };
  const first = saveMap({ doc, actions });
  while (choose === null) {
    await new Promise((resolve) => setImmediate(resolve));
  }
  doc.value = 2;
  doc.state = 1;
  const second = saveMap({ doc, actions });
  choose();
  await Promise.all([first, second]);
  assert.equal(asked, 1, "asked where once");
  assert.deepEqual(chosen.written, [[1], [2]], "both saves in the chosen file, in order");
  assert.deepEqual(doc.saved, [0, 1]);
  assert.equal(doc.name, "mine.zrd");
  delete globalThis.window;
});

test("Save picture and a save wait for a stroke, and place a floating block first", async () => {
  for (const save of ["picture", "map"]) {
    const doc = documentOf(5);
    const actions = new Actions();
    const log = [];
    const library = { encodeBitmap: () => (log.push(`picture of ${doc.value}`), new Uint8Array(1)) };
    const settle = () => {
      assert.equal(actions.writing, true, "placed in an action that writes the map");
      doc.value = 7;
      log.push("placed");
    };
    globalThis.window = {};
    const ui = { reduce: () => false };
    assert.equal(actions.begin("stroke", 1), true);
    const done = save === "picture" ? savePicture({ library, doc, ui, actions, settle })
      : saveMap({ doc, actions, settle });
    await new Promise((resolve) => setImmediate(resolve));
    assert.deepEqual(log, [], `${save}: nothing in the middle of the stroke`);
    actions.end("stroke", 1);
    await done;
    assert.equal(log[0], "placed", save);
    if (save === "picture") {
      assert.deepEqual(log, ["placed", "picture of 7"]);
    }
    delete globalThis.window;
  }
});

test("a kept map's record is taken once the question over unsaved changes is answered, not before", async () => {
  const actions = new Actions();
  const log = [];
  const doc = { dirty: true, load: (bytes, name, kept) => log.push(`load ${name} as ${kept.id}`) > 0 };
  const library = { maxMapSize: 1e9, mapImageSize: 1 };
  const file = { size: 1, name: "x.zrd", arrayBuffer: async () => new ArrayBuffer(1) };
  const opening = openMap({ library, doc, actions }, file, async () => {
    log.push("claimed");
    return { id: "x" };
  }, "restore");
  while (!discard.asked) {
    await new Promise((resolve) => setImmediate(resolve));
  }
  assert.deepEqual(log, [], "nothing claimed while the question waits");
  discard.answer("discard");
  await opening;
  assert.deepEqual(log, ["claimed", "load x.zrd as x"]);
  // Cancelled: nothing claimed at all.
  log.length = 0;
  const cancelled = openMap({ library, doc, actions }, file, async () => log.push("claimed") && { id: "x" }, "restore");
  while (!discard.asked) {
    await new Promise((resolve) => setImmediate(resolve));
  }
  discard.answer("cancel");
  await cancelled;
  assert.deepEqual(log, []);
});
