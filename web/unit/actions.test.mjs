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
