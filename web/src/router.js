// The one owner of every pointer and key: on the map, on the 3D view and on
// the page. It turns them into one action at a time (actions.js): a stroke
// of a tool, a pan, a pinch, an orbit; and keys into the shortcuts' and
// the tools' commands, which wait while an action runs.
//
// Pointers on the map: the main button starts the current tool (Alt: Pick)
// at the cell under it; the middle button, or the main one with Space held,
// pans; a second finger turns a stroke into a pinch that zooms and pans;
// Ctrl+wheel zooms at the pointer. Every pointer that acts lives one life
// (pointer-life.js): held, and ended the same way whatever ends it.
// Pointers on the 3D view orbit (one) and zoom (two, or the wheel).
import { COLUMNS, ROWS } from "./library.js";
import { SHORTCUTS, primary } from "./shortcuts.js";
import { followPointer, keeps } from "./pointer-life.js";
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

const dialogOpen = () => document.querySelector("dialog[open]") !== null;

// `painting`: open() whether a map is open; start(cell, alt) starts the
// tool there (in the stroke's action), returning its stroke (or drag) or
// null, which goes on with paintTo(cell, shift) and lift(), and ends with
// finish() or cancel(). `point(cell)` shows the cell pointed at (null for
// none). `commands` run the keys. `orbit(yaw, pitch)` and
// `zoomRelief(factor)` move the 3D view's camera. `window`: where the focus
// is lost (pointer-life.js).
export function attachRouter({ map, frame, relief, actions, zoom, painting, point, commands, orbit, zoomRelief,
  window = globalThis }) {
  let spaceHeld = false;
  let spacePanned = false;     // Space, held this time, served to pan
  let held = null;             // { kind, owner, life } of the stroke or pan on the map
  const touches = new Map();   // pointerId -> { x, y } of the fingers down
  let pinch = null;            // { lives, distance, cell, x, y } since two fingers came down
  const follow = (element, pointerId, handlers) => followPointer(element, pointerId, handlers, window);

  // Two fingers pinch: they zoom and pan until either is lifted.
  function startPinch() {
    const [[first, a], [second, b]] = [...touches];
    pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, cell: zoom.cell, x: (a.x + b.x) / 2,
      y: (a.y + b.y) / 2, lives: [] };
    const move = (event) => {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      const [p, q] = [...touches.values()];
      const x = (p.x + q.x) / 2;
      const y = (p.y + q.y) / 2;
      zoom.panBy(x - pinch.x, y - pinch.y);
      pinch.x = x;
      pinch.y = y;
      zoom.zoomTo(pinch.cell * Math.hypot(p.x - q.x, p.y - q.y) / pinch.distance, x, y);
    };
    const end = () => {
      if (!pinch) {
        return;  // (the other finger's life, ended with it)
      }
      const lives = pinch.lives;
      pinch = null;
      touches.clear();
      lives.forEach((life) => life.end());
      actions.end("pinch", "touch");
    };
    pinch.lives = [first, second].map((id) => follow(map, id, { move, end }));
  }

  map.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
    }
    if (pinch) {
      return;
    }
    if (held || touches.size > 1) {
      // A second finger (or pen, or mouse): the stroke is not meant; two
      // fingers pinch.
      const running = held;
      if (touches.size === 2 && actions.begin("pinch", "touch")) {
        running?.life.end("taken");
        startPinch();
      } else {
        running?.life.end("taken");
      }
      return;
    }
    if (!painting.open()) {
      return;
    }
    const id = event.pointerId;
    if (event.button === 1 || (event.button === 0 && spaceHeld)) {
      if (actions.begin("pan", id)) {
        event.preventDefault();
        spacePanned = spaceHeld;
        let last = { x: event.clientX, y: event.clientY };
        held = { kind: "pan", owner: id };
        held.life = follow(map, id, {
          move(moved) {
            zoom.panBy(moved.clientX - last.x, moved.clientY - last.y);
            last = { x: moved.clientX, y: moved.clientY };
          },
          end(how) {
            held = null;
            if (how !== "taken") {
              touches.delete(id);
            }
            actions.end("pan", id);
          },
        });
        // The map takes the focus, so that letting Space go presses no
        // button that had it.
        map.focus({ preventScroll: true });
      }
      return;
    }
    const cell = cellAt(map, event);
    // Only the main button paints, and only when nothing else runs.
    if (event.button !== 0 || !cell || !actions.begin("stroke", id)) {
      return;
    }
    const stroke = painting.start(cell, event.altKey);
    point(cell);
    if (!stroke) {
      actions.end("stroke", id);  // a one-click tool, done
      return;
    }
    held = { kind: "stroke", owner: id };
    held.life = follow(map, id, {
      move(moved) {
        const at = cellAt(map, moved);
        if (at) {
          stroke.paintTo(at, moved.shiftKey);
        } else {
          stroke.lift();
        }
      },
      end(how) {
        held = null;
        if (how !== "taken") {
          touches.delete(id);  // (a pinch that takes over goes on with this finger)
        }
        if (keeps(how)) {
          stroke.finish();
        } else {
          stroke.cancel();
        }
        actions.end("stroke", id);
        if (event.pointerType === "touch") {
          point(null);
        }
      },
    });
  });

  // Where the pointer is: a finger shows it only while it paints.
  map.addEventListener("pointermove", (event) => {
    if (painting.open() && !pinch &&
      (event.pointerType !== "touch" || (held?.kind === "stroke" && held.owner === event.pointerId))) {
      point(cellAt(map, event));
    }
  });
  for (const type of ["pointerup", "pointercancel"]) {
    map.addEventListener(type, (event) => touches.delete(event.pointerId));
  }
  map.addEventListener("pointerleave", (event) => {
    if (held?.owner !== event.pointerId) {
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
  // zooms; all of it one orbit action, over once no pointer is left.
  const orbiting = new Map();  // pointerId -> [x, y]
  relief.addEventListener("pointerdown", (event) => {
    const id = event.pointerId;
    if (orbiting.has(id) || orbiting.size >= 2 || (orbiting.size === 0 && !actions.begin("orbit", "relief"))) {
      return;
    }
    orbiting.set(id, [event.clientX, event.clientY]);
    follow(relief, id, {
      move(moved) {
        const last = orbiting.get(id);
        const now = [moved.clientX, moved.clientY];
        if (orbiting.size === 1) {
          orbit(-(now[0] - last[0]) * 0.01, (now[1] - last[1]) * 0.01);
        } else {
          const [other] = [...orbiting].filter(([key]) => key !== id).map(([, place]) => place);
          const before = Math.hypot(last[0] - other[0], last[1] - other[1]);
          const after = Math.hypot(now[0] - other[0], now[1] - other[1]);
          if (before > 0 && after > 0) {
            zoomRelief(before / after);
          }
        }
        orbiting.set(id, now);
      },
      end() {
        orbiting.delete(id);
        if (orbiting.size === 0) {
          actions.end("orbit", "relief");
        }
      },
    });
  });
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
