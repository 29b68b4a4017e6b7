// The page's one-action-at-a-time rule, without a browser.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Actions } from "../src/actions.js";

test("while one action runs, no other begins, and ending another changes nothing", () => {
  const actions = new Actions();
  assert.equal(actions.busy, false);
  assert.equal(actions.begin("stroke", 1), true);
  assert.equal(actions.busy, true);
  for (const [kind, owner] of [["stroke", 2], ["pan", 1], ["pan", 3], ["orbit", 4]]) {
    assert.equal(actions.begin(kind, owner), false, `${kind} for ${owner} waits for the stroke`);
    assert.equal(actions.running("stroke", 1), true);
  }
  assert.equal(actions.begin("stroke", 1), true, "the same stroke goes on");
  assert.equal(actions.end("pan", 1), false);
  assert.equal(actions.end("stroke", 2), false, "another pointer's end is not this stroke's");
  assert.equal(actions.running("stroke"), true);
  assert.equal(actions.end("stroke", 1), true);
  assert.equal(actions.busy, false);
  assert.equal(actions.begin("pan", 3), true);
});

test("a pinch takes over a stroke or a pan, never an orbit; unknown kinds are refused", () => {
  for (const first of ["stroke", "pan"]) {
    const actions = new Actions();
    actions.begin(first, 1);
    assert.equal(actions.begin("pinch", 2), true);
    assert.equal(actions.running(first), false);
    assert.equal(actions.end(first, 1), false, "the first finger's lift does not end the pinch");
    assert.equal(actions.running("pinch"), true);
  }
  const orbiting = new Actions();
  orbiting.begin("orbit", 1);
  assert.equal(orbiting.begin("pinch", 2), false);
  assert.throws(() => orbiting.begin("fly", 1), /unknown action fly/);
});

test("file actions wait for a stroke to end, run one at a time in order, and hold off strokes", async () => {
  const actions = new Actions();
  const log = [];
  assert.equal(actions.begin("stroke", 1), true);
  let finishOpen;
  const save = actions.run("save", () => log.push("save"));
  const open = actions.run("open", () => new Promise((resolve) => {
    log.push("open begins");
    finishOpen = () => {
      log.push("open ends");
      resolve("opened");
    };
  }));
  await Promise.resolve();
  assert.deepEqual(log, [], "nothing runs in the middle of the stroke");
  assert.equal(actions.begin("stroke", 2), false, "no new stroke jumps the queue");
  assert.equal(actions.end("stroke", 1), true);
  await save;
  await new Promise((resolve) => setImmediate(resolve));
  assert.deepEqual(log, ["save", "open begins"]);
  assert.equal(actions.begin("stroke", 3), false, "no stroke while a file action runs");
  assert.equal(actions.end("save"), false, "a file action ends only by itself");
  finishOpen();
  assert.equal(await open, "opened");
  await new Promise((resolve) => setImmediate(resolve));
  assert.equal(actions.busy, false);
  assert.equal(actions.begin("stroke", 3), true);
});

test("a file action that fails lets the next one run; unknown kinds are refused", async () => {
  const actions = new Actions();
  const failed = actions.run("import", () => {
    throw new Error("no picture");
  });
  const next = actions.run("save", () => "saved");
  await assert.rejects(failed, /no picture/);
  assert.equal(await next, "saved");
  assert.throws(() => actions.run("print", () => {}), /unknown action print/);
});

test("the map is written only in an action that writes it: the document refuses any other change", async () => {
  const { MapDocument } = await import("../src/document.js");
  const actions = new Actions();
  const library = {
    load: () => true, takeNewMap: () => true, heights: () => new Uint8Array(1), seaLevel: () => 0, setSeaLevel() {},
    paintCells() {},
  };
  const doc = new MapDocument(library, () => actions.writing);
  const changes = [
    ["open a map", () => doc.load(new Uint8Array(1), "a.zrd")],
    ["make a new map", () => doc.takeNewMap("new.zrd")],
    ["set the sea level", () => doc.setSeaLevel(3)],
    ["paint cells", () => doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 1, false, 0)],
    ["undo", () => doc.undo()],
  ];
  for (const [what, change] of changes) {
    assert.throws(change, /only in an action that writes it/, `${what} with no action`);
    for (const reads of ["pan", "orbit"]) {
      actions.begin(reads, 1);
      assert.throws(change, /only in an action that writes it/, `${what} during a ${reads}`);
      actions.end(reads, 1);
    }
    assert.equal(actions.now("select", () => assert.throws(change, /writes it/, `${what} in "select"`)), true);
    await actions.run("sea", change);
    assert.equal(actions.now("edit", change), true, `${what} in an edit`);
  }
});

test("a command of the keys runs at once when nothing else runs, and is refused while anything runs", async () => {
  const actions = new Actions();
  const ran = [];
  assert.equal(actions.now("edit", () => ran.push(actions.writing)), true);
  assert.deepEqual(ran, [true]);
  assert.equal(actions.busy, false);
  actions.begin("stroke", 1);
  assert.equal(actions.now("edit", () => ran.push("in the stroke")), false);
  actions.end("stroke", 1);
  let finish;
  const open = actions.run("open", () => new Promise((resolve) => {
    finish = resolve;
  }));
  await Promise.resolve();
  assert.equal(actions.now("select", () => ran.push("in the open")), false);
  finish();
  await open;
  assert.deepEqual(ran, [true]);
  assert.throws(() => actions.now("stroke", () => {}), /unknown action stroke/, "a pointer's action begins by it");
});

test("a queued action ends only by itself, and one queued by a command of the keys runs after it", async () => {
  const actions = new Actions();
  let finish;
  const save = actions.run("save", () => new Promise((resolve) => {
    finish = resolve;
  }));
  await Promise.resolve();
  assert.equal(actions.end("save"), false);
  assert.equal(actions.running("save"), true, "the save runs on");
  finish();
  await save;
  let later = null;
  assert.equal(actions.now("edit", () => {
    later = actions.run("picture", () => "saved");
  }), true);
  assert.equal(await later, "saved", "the action queued inside it ran once it was over");
});
