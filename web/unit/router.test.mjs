// Every pointer action's one life, without a browser: the router over
// stand-in elements, each action (a stroke, a selection's drag, a pan, a
// pinch, an orbit of the 3D view with either button) ended by each way a
// pointer's life can end. Whatever ends it, the action is over: what
// waits in the queue runs, and the next stroke begins.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Actions } from "../src/actions.js";
import { ENDS, followPointer, keeps } from "../src/pointer-life.js";

globalThis.document ??= Object.assign(new EventTarget(), { querySelector: () => null, activeElement: null });
const { attachRouter } = await import("../src/router.js");

class Element extends EventTarget {
  constructor() {
    super();
    this.captured = new Set();
  }

  setPointerCapture(id) {
    this.captured.add(id);
  }

  releasePointerCapture(id) {
    this.captured.delete(id);
  }

  getBoundingClientRect() {
    return { left: 0, top: 0, width: 128, height: 64 };
  }

  focus() {}
}

const pointerEvent = (type, fields) => Object.assign(new Event(type, { cancelable: true }),
  { pointerType: "mouse", button: 0, buttons: 1, clientX: 10, clientY: 10, shiftKey: false, altKey: false, ...fields });

function page() {
  const map = new Element();
  const relief = new Element();
  const window = new EventTarget();
  const actions = new Actions();
  const log = [];
  const zoom = { cell: 1, panBy: () => log.push("pan"), zoomTo: () => log.push("zoom"), wheel() {} };
  attachRouter({
    map, frame: new EventTarget(), relief, actions, zoom, window, commands: {},
    point() {},
    painting: {
      open: () => true,
      start: (cell) => ({
        paintTo: (to) => log.push(`paint ${to}`),
        lift() {},
        finish: () => log.push("finish"),
        cancel: () => log.push("cancel"),
      }),
    },
    orbit: () => log.push("orbit"),
    zoomRelief: () => log.push("zoom 3D"),
  });
  return { map, relief, window, actions, log };
}

// Each action: how it begins, the pointer whose life is ended, where.
const BEGINNINGS = {
  stroke: ({ map }) => {
    map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 1 }));
    return { element: map, pointerId: 1 };
  },
  "stroke by a finger": ({ map }) => {
    map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 5, pointerType: "touch" }));
    return { element: map, pointerId: 5 };
  },
  pan: ({ map }) => {
    map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 1, button: 1, buttons: 4 }));
    return { element: map, pointerId: 1 };
  },
  pinch: ({ map }) => {
    map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 7, pointerType: "touch" }));
    map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 8, pointerType: "touch", clientX: 40 }));
    return { element: map, pointerId: 8 };
  },
  orbit: ({ relief }) => {
    relief.dispatchEvent(pointerEvent("pointerdown", { pointerId: 1 }));
    return { element: relief, pointerId: 1 };
  },
  "orbit with the right button": ({ relief }) => {
    relief.dispatchEvent(pointerEvent("pointerdown", { pointerId: 1, button: 2, buttons: 2 }));
    return { element: relief, pointerId: 1 };
  },
};

// Whether a stroke ended so is kept (one step) or taken back: only the
// browser's or the page's taking the pointer over takes it back.
const KEPT = { up: true, cancel: false, lost: true, released: true, menu: true, blur: true, taken: false };

const ENDINGS = {
  up: ({ element, pointerId }) => element.dispatchEvent(pointerEvent("pointerup", { pointerId, buttons: 0 })),
  cancel: ({ element, pointerId }) => element.dispatchEvent(pointerEvent("pointercancel", { pointerId, buttons: 0 })),
  lost: ({ element, pointerId }) => element.dispatchEvent(pointerEvent("lostpointercapture", { pointerId })),
  released: ({ element, pointerId }) => element.dispatchEvent(pointerEvent("pointermove", { pointerId, buttons: 0 })),
  menu: ({ element }) => element.dispatchEvent(new Event("contextmenu", { cancelable: true })),
  blur: (_, { window }) => window.dispatchEvent(new Event("blur")),
  // The page's own end of a pointer's life: another pointer takes over.
  taken: (_, { map }) => map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 99, pointerType: "pen" })),
};

test("each end of a pointer's life ends each action the same way, and the queue goes on", async () => {
  assert.deepEqual(Object.keys(ENDINGS).sort(), [...ENDS].sort(), "every end is tried");
  assert.deepEqual(Object.fromEntries(ENDS.map((end) => [end, keeps(end)])), KEPT);
  for (const [action, begin] of Object.entries(BEGINNINGS)) {
    for (const [end, ending] of Object.entries(ENDINGS)) {
      if (end === "taken" && (action.startsWith("orbit") || action === "pinch")) {
        continue;  // a pointer takes over a stroke or a pan only
      }
      const context = `${action} ended by ${end}`;
      const tab = page();
      const pointer = begin(tab);
      assert.equal(tab.actions.busy, true, `${context}: it runs`);
      assert.ok(pointer.element.captured.has(pointer.pointerId), `${context}: its pointer is held`);
      let saved = false;
      const save = tab.actions.run("save", () => {
        saved = true;
      });
      ending(pointer, tab);
      await save;
      assert.equal(saved, true, `${context}: the queued save ran`);
      assert.equal(pointer.element.captured.has(pointer.pointerId), false, `${context}: the pointer let go`);
      if (action.startsWith("stroke")) {
        assert.equal(tab.log.includes(KEPT[end] ? "finish" : "cancel"), true, `${context}: ${tab.log}`);
        assert.equal(tab.log.includes(KEPT[end] ? "cancel" : "finish"), false, `${context}: ${tab.log}`);
      }
      // After it, moves of the same pointer do nothing, and a stroke begins.
      tab.log.length = 0;
      pointer.element.dispatchEvent(pointerEvent("pointermove", { pointerId: pointer.pointerId, clientX: 30 }));
      assert.deepEqual(tab.log.filter((entry) => entry !== "paint 30,10"), [], `${context}: the pointer is let be`);
      while (tab.actions.busy) {
        await new Promise((resolve) => setImmediate(resolve));  // (the pen's one-click end in "taken")
      }
      tab.map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 20 }));
      assert.equal(tab.actions.running("stroke", 20), true, `${context}: the next stroke begins`);
    }
  }
});

test("a stroke paints while it lives; a second finger turns it into a pinch that zooms, not paints", () => {
  const tab = page();
  tab.map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 1, pointerType: "touch" }));
  tab.map.dispatchEvent(pointerEvent("pointermove", { pointerId: 1, pointerType: "touch", clientX: 12 }));
  assert.deepEqual(tab.log, ["paint 12,10"]);
  tab.map.dispatchEvent(pointerEvent("pointerdown", { pointerId: 2, pointerType: "touch", clientX: 50 }));
  assert.deepEqual(tab.log, ["paint 12,10", "cancel"], "the stroke is not meant");
  assert.equal(tab.actions.running("pinch"), true);
  tab.log.length = 0;
  tab.map.dispatchEvent(pointerEvent("pointermove", { pointerId: 2, pointerType: "touch", clientX: 80 }));
  assert.deepEqual(tab.log, ["pan", "zoom"]);
  tab.map.dispatchEvent(pointerEvent("pointerup", { pointerId: 1, pointerType: "touch", buttons: 0 }));
  assert.equal(tab.actions.busy, false);
});

test("a pointer's life ends once, however many ends come, and lets the pointer and the window be", () => {
  const element = new Element();
  const window = new EventTarget();
  const ends = [];
  const moves = [];
  const life = followPointer(element, 3, { move: (event) => moves.push(event.clientX), end: (how) => ends.push(how) },
    window);
  element.dispatchEvent(pointerEvent("pointermove", { pointerId: 4, clientX: 1 }));  // another pointer's
  element.dispatchEvent(pointerEvent("pointermove", { pointerId: 3, clientX: 2 }));
  element.dispatchEvent(pointerEvent("pointerup", { pointerId: 4, buttons: 0 }));
  assert.deepEqual([moves, ends], [[2], []], "only its own pointer's events count");
  element.dispatchEvent(pointerEvent("pointerup", { pointerId: 3, buttons: 0 }));
  life.end();
  window.dispatchEvent(new Event("blur"));
  element.dispatchEvent(pointerEvent("pointermove", { pointerId: 3, clientX: 5 }));
  assert.deepEqual([moves, ends], [[2], ["up"]]);
  assert.equal(element.captured.has(3), false);
});
