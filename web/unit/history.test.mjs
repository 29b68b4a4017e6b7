// Undo and redo without a browser: steps as recorded, their limit, and
// what counts as saved.
import assert from "node:assert/strict";
import { test } from "node:test";

import { History } from "../src/history.js";

// A map of one number: a step sets it from `before` to `after`.
function counter() {
  const state = { value: 0 };
  const apply = (step, which) => {
    state.value = which === 0 ? step.before : step.after;
  };
  return { state, apply };
}

test("undo and redo apply the steps' states in order; a new step drops what could be redone", () => {
  const history = new History();
  const { state, apply } = counter();
  for (const value of [1, 2, 3]) {
    history.record({ before: state.value, after: value });
    state.value = value;
  }
  history.undo(apply);
  history.undo(apply);
  assert.equal(state.value, 1);
  history.redo(apply);
  assert.equal(state.value, 2);
  assert.equal(history.canRedo, true);
  history.record({ before: 2, after: 7 });
  state.value = 7;
  assert.equal(history.canRedo, false);
  history.redo(apply);
  assert.equal(state.value, 7, "nothing to redo");
  history.undo(apply);
  history.undo(apply);
  history.undo(apply);
  assert.equal(state.value, 0);
  assert.equal(history.canUndo, false);
  history.undo(apply);
  assert.equal(state.value, 0, "nothing left to undo");
});

test("only the last steps are kept, and the map is dirty exactly when it differs from what was saved", () => {
  const history = new History(3);
  const { state, apply } = counter();
  assert.equal(history.dirty, false);
  for (const value of [1, 2, 3, 4, 5]) {
    history.record({ before: state.value, after: value });
    state.value = value;
  }
  assert.equal(history.dirty, true);
  let undone = 0;
  while (history.canUndo) {
    history.undo(apply);
    ++undone;
  }
  assert.equal(undone, 3);
  assert.equal(state.value, 2, "the two oldest steps are gone");
  assert.equal(history.dirty, true, "the opened map is not reached again");
  history.redo(apply);
  history.markSaved();
  assert.equal(history.dirty, false);
  history.undo(apply);
  assert.equal(history.dirty, true);
  history.redo(apply);
  assert.equal(history.dirty, false, "back at the saved step");
  history.clear();
  assert.equal(history.dirty, false);
  assert.equal(history.canUndo || history.canRedo, false);
});
