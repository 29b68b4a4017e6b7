// What the browser keeps: which maps are offered back, listed, and let go.
import assert from "node:assert/strict";
import { test } from "node:test";

import { MAX_KEPT_BYTES, MAX_KEPT_MAPS, keepable, recentMaps, toForget, toRestore } from "../src/kept-rules.js";

const record = (id, { saved = false, left = false, time = 0, size = 40988 } = {}) =>
  ({ id, name: `${id}.zrd`, saved, left, time, size });

test("only unsaved work that no open tab holds and no tab left by choice is offered, newest first", () => {
  const records = [
    record("old", { time: 1 }),
    record("saved", { saved: true, time: 5 }),
    record("held", { time: 9 }),
    record("discarded", { left: true, time: 7 }),
    record("new", { time: 3 }),
    record("tie-b", { time: 2 }),
    record("tie-a", { time: 2 }),
  ];
  assert.deepEqual(toRestore(records, new Set(["held"])).map((kept) => kept.id), ["new", "tie-a", "tie-b", "old"]);
  assert.deepEqual(toRestore(records, new Set(["held", "old", "new", "tie-a", "tie-b"])), []);
});

test("Recent maps lists at most 12, newest first", () => {
  const records = Array.from({ length: 15 }, (_, i) => record(`m${i}`, { time: (i * 7) % 15 }));
  const listed = recentMaps(records);
  assert.equal(listed.length, MAX_KEPT_MAPS);
  assert.deepEqual(listed.map((kept) => kept.time), [14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3]);
});

test("a map file of up to 20 MB is kept, not one byte more", () => {
  assert.equal(keepable(20_000_000), true);
  assert.equal(keepable(20_000_001), false);
});

test("keeping stays within 12 maps and 100 MB: saved maps go first, oldest first, never a map open in a tab", () => {
  const cases = [
    { name: "within both bounds", records: [record("a"), record("b")], held: [], forget: [] },
    {
      name: "13 maps: the oldest saved one goes, though unsaved ones are older",
      records: [...Array.from({ length: 11 }, (_, i) => record(`u${i}`, { time: i })),
        record("s-new", { saved: true, time: 50 }), record("s-old", { saved: true, time: 40 })],
      held: [], forget: ["s-old"],
    },
    {
      name: "14 unsaved maps: the two oldest go",
      records: Array.from({ length: 14 }, (_, i) => record(`u${i}`, { time: 100 - i })),
      held: [], forget: ["u13", "u12"],
    },
    {
      name: "the oldest is open in a tab: the next oldest goes",
      records: Array.from({ length: 13 }, (_, i) => record(`u${i}`, { time: i })),
      held: ["u0"], forget: ["u1"],
    },
    {
      name: "over 100 MB in 6 maps: as many go as it takes",
      records: [record("big1", { size: 20_000_000, time: 1, saved: true }),
        record("big2", { size: 20_000_000, time: 2 }), record("big3", { size: 20_000_000, time: 3 }),
        record("big4", { size: 20_000_000, time: 4 }), record("big5", { size: 20_000_000, time: 5 }),
        record("big6", { size: 20_000_000, time: 6 }), record("small", { time: 0 })],
      held: ["big6"], forget: ["big1", "small"],
    },
    {
      name: "exactly 100 MB stays",
      records: Array.from({ length: 5 }, (_, i) => record(`m${i}`, { size: MAX_KEPT_BYTES / 5, time: i })),
      held: [], forget: [],
    },
    {
      name: "every map open in a tab: none goes, whatever the count",
      records: Array.from({ length: 13 }, (_, i) => record(`u${i}`, { time: i })),
      held: Array.from({ length: 13 }, (_, i) => `u${i}`), forget: [],
    },
  ];
  for (const { name, records, held, forget } of cases) {
    assert.deepEqual(toForget(records, new Set(held)), forget, name);
  }
});
