// The one owner of every pointer and key: on the map, on the 3D view and on
// the page. It turns them into one action at a time (actions.js): a stroke
// of a tool, a pan, a pinch, an orbit; and keys into the shortcuts' and
// the tools' commands, which wait while an action runs.
//
// Pointers on the map: the main button starts the current tool (Alt: Pick)
// at the cell under it; the middle button, or the main one with Space held,
// pans; a second finger turns a stroke into a pinch that zooms and pans;
// Ctrl+wheel zooms at the pointer. Every pointer that acts is held
// (pointer capture), so that its release is seen wherever it happens.
// Pointers on the 3D view orbit (one) and zoom (two, or the wheel).
import { COLUMNS, ROWS } from "./library.js";
import { SHORTCUTS, primary } from "./shortcuts.js";
import { toolOfKey } from "./tools.js";

// The cell under a pointer event, or null off the map.
function cellAt(canvas, event) {
  const box = canvas.getBoundingClientRect();
  const column = Math.floor((event.clientX - box.left) / box.width * COLUMNS);
  const row = Math.floor((event.clientY - box.top) / box.height * ROWS);
  return column < 0 || column >= COLUMNS || row < 0 || row >= ROWS ? null : [column, row];
}

// Whether a key pressed in `target` is someone typing (the Height box),
// which no shortcut without Ctrl or Cmd takes.
function typing(target) {
  return (target instanceof HTMLInputElement && !["checkbox", "radio", "file", "button"].includes(target.type)) ||
    target instanceof HTMLTextAreaElement;
}

function hold(element, pointerId) {
  try {
    element.setPointerCapture(pointerId);
  } catch {
    // The pointer is already gone (lifted as it came down): nothing to hold.
  }
}

const dialogOpen = () => document.querySelector("dialog[open]") !== null;

// `painting`: open() whether a map is open; start(cell, alt) starts the
// tool there, returning its stroke (or drag) or null, which goes on with
// paintTo(cell, shift) and lift(), and ends with finish() or cancel().
// `point(cell)`
// shows the cell pointed at (null for none). `commands` run the keys.
// `orbit(yaw, pitch)` and `zoomRelief(factor)` move the 3D view's camera.
export function attachRouter({ map, frame, relief, actions, zoom, painting, point, commands, orbit, zoomRelief }) {
  let spaceHeld = false;
  let spacePanned = false;     // Space, held this time, served to pan
  const down = new Set();      // the pointers on the map now
  let stroke = null;
  let strokePointer = null;
  let drag = null;             // { x, y, pointer } of a pan
  const touches = new Map();   // pointerId -> { x, y } of the fingers down
  let pinch = null;            // { distance, cell, x, y } since two fingers came down

  function endStroke(keep) {
    const ended = stroke;
    actions.end("stroke", strokePointer);
    stroke = null;
    strokePointer = null;
    if (ended) {
      if (keep) {
        ended.finish();
      } else {
        ended.cancel();
      }
    }
  }

  map.addEventListener("pointerdown", (event) => {
    down.add(event.pointerId);
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    }
    if (down.size > 1) {
      // A second finger (or pen, or mouse): the stroke is not meant; two
      // fingers pinch.
      if (stroke) {
        endStroke(false);
      }
      if (touches.size === 2 && actions.begin("pinch", "touch")) {
        const [a, b] = [...touches.values()];
        pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, cell: zoom.cell, x: (a.x + b.x) / 2,
          y: (a.y + b.y) / 2 };
      }
      return;
    }
    if (!painting.open()) {
      return;
    }
    if (event.button === 1 || (event.button === 0 && spaceHeld)) {
      if (actions.begin("pan", event.pointerId)) {
        event.preventDefault();
        spacePanned = spaceHeld;
        drag = { x: event.clientX, y: event.clientY, pointer: event.pointerId };
        hold(map, event.pointerId);
        // The map takes the focus, so that letting Space go presses no
        // button that had it.
        map.focus({ preventScroll: true });
      }
      return;
    }
    if (event.button !== 0 || actions.busy) {
      return;  // only the main button paints, and only when nothing else runs
    }
    const cell = cellAt(map, event);
    if (!cell) {
      return;
    }
    const started = painting.start(cell, event.altKey);
    if (started) {
      actions.begin("stroke", event.pointerId);
      stroke = started;
      strokePointer = event.pointerId;
      hold(map, event.pointerId);
    }
    point(cell);
  });

  map.addEventListener("pointermove", (event) => {
    if (touches.has(event.pointerId)) {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    }
    if (pinch) {
      if (touches.size === 2) {
        const [a, b] = [...touches.values()];
        const x = (a.x + b.x) / 2;
        const y = (a.y + b.y) / 2;
        zoom.panBy(x - pinch.x, y - pinch.y);
        pinch.x = x;
        pinch.y = y;
        zoom.zoomTo(pinch.cell * Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance, x, y);
      }
      return;
    }
    if (drag && drag.pointer === event.pointerId) {
      zoom.panBy(event.clientX - drag.x, event.clientY - drag.y);
      drag = { x: event.clientX, y: event.clientY, pointer: event.pointerId };
    }
    const cell = cellAt(map, event);
    // A move with no button held: the release was missed (it happened
    // where the page could not see it), and the stroke is over.
    if (stroke !== null && event.pointerId === strokePointer && event.buttons === 0) {
      endStroke(true);
    }
    const strokeMoves = stroke !== null && event.pointerId === strokePointer;
    if (strokeMoves) {
      if (cell) {
        stroke.paintTo(cell, event.shiftKey);
      } else {
        stroke.lift();
      }
    }
    // A finger shows where it is only while it paints.
    if (painting.open() && (event.pointerType !== "touch" || strokeMoves)) {
      point(cell);
    }
  });

  const release = (event, keep) => {
    down.delete(event.pointerId);
    touches.delete(event.pointerId);
    if (pinch && touches.size < 2) {
      pinch = null;
      actions.end("pinch", "touch");
    }
    if (drag && drag.pointer === event.pointerId) {
      drag = null;
      actions.end("pan", event.pointerId);
    }
    if (event.pointerId === strokePointer) {
      endStroke(keep);
      if (event.pointerType === "touch") {
        point(null);
      }
    }
  };
  map.addEventListener("pointerup", (event) => release(event, true));
  // The browser took the pointer over: the stroke is not finished.
  map.addEventListener("pointercancel", (event) => release(event, false));
  // A pan or a stroke whose pointer is let go of is over, wherever the
  // pointer is.
  map.addEventListener("lostpointercapture", (event) => {
    if ((drag && drag.pointer === event.pointerId) || event.pointerId === strokePointer) {
      release(event, true);
    }
  });
  map.addEventListener("pointerleave", (event) => {
    if (event.pointerId !== strokePointer) {
      point(null);
    }
  });
  frame.addEventListener("wheel", (event) => {
    if (event.ctrlKey && painting.open()) {
      event.preventDefault();
      zoom.wheel(event.deltaY, event.clientX, event.clientY);
    }
  }, { passive: false });

  // The 3D view: dragging orbits, two pointers pinch to zoom, the wheel
  // zooms; all of it one orbit action.
  const orbiting = new Map();  // pointerId -> [x, y]
  relief.addEventListener("pointerdown", (event) => {
    if (orbiting.size === 0 && !actions.begin("orbit", "relief")) {
      return;
    }
    hold(relief, event.pointerId);
    orbiting.set(event.pointerId, [event.clientX, event.clientY]);
  });
  relief.addEventListener("pointermove", (event) => {
    const last = orbiting.get(event.pointerId);
    if (!last) {
      return;
    }
    const now = [event.clientX, event.clientY];
    if (orbiting.size === 1) {
      orbit(-(now[0] - last[0]) * 0.01, (now[1] - last[1]) * 0.01);
    } else if (orbiting.size === 2) {
      const [other] = [...orbiting].filter(([id]) => id !== event.pointerId).map(([, place]) => place);
      const before = Math.hypot(last[0] - other[0], last[1] - other[1]);
      const after = Math.hypot(now[0] - other[0], now[1] - other[1]);
      if (before > 0 && after > 0) {
        zoomRelief(before / after);
      }
    }
    orbiting.set(event.pointerId, now);
  });
  for (const type of ["pointerup", "pointercancel"]) {
    relief.addEventListener(type, (event) => {
      if (orbiting.delete(event.pointerId) && orbiting.size === 0) {
        actions.end("orbit", "relief");
      }
    });
  }
  relief.addEventListener("wheel", (event) => {
    event.preventDefault();
    zoomRelief(Math.exp(event.deltaY * 0.001));
  }, { passive: false });

  // Keys: the shortcuts in their scope, then the tools' keys.
  document.addEventListener("keydown", (event) => {
    if (event.key === " " && !event.repeat) {
      spaceHeld = true;
      spacePanned = false;
    }
    if (dialogOpen()) {
      if (SHORTCUTS.some((shortcut) => shortcut.browsers && shortcut.matches(event))) {
        event.preventDefault();
      }
      return;  // a dialog has the keyboard
    }
    const where = event.target === map ? "map" : event.target === relief ? "relief" : "page";
    for (const shortcut of SHORTCUTS) {
      if ((shortcut.scope !== "page" && shortcut.scope !== where) || !shortcut.matches(event) ||
        (shortcut.when && !shortcut.when(commands))) {
        continue;
      }
      // In a text box, keys are the text's (Ctrl+C copies text there).
      if (typing(event.target) && (!primary(event) || shortcut.text)) {
        return;
      }
      event.preventDefault();
      shortcut.run(commands, event);
      return;
    }
    const tool = toolOfKey(event);
    if (tool && !typing(event.target)) {
      event.preventDefault();
      commands.chooseTool(tool);
    }
  });
  // Space, let go on the map, paints there unless it served to pan.
  document.addEventListener("keyup", (event) => {
    if (event.key !== " ") {
      return;
    }
    spaceHeld = false;
    if (event.target === map && !spacePanned && !dialogOpen()) {
      commands.paintAtCursor();
    }
  });
}
