// Zoom and pan. The canvas always shows the whole map, at 128 x 64 cells of
// `cell` CSS pixels, inside a frame that scrolls: pan by scrolling, by
// dragging with the middle button or with Space held, or with two fingers,
// which also zoom by pinching.
import { COLUMNS, ROWS } from "./library.js";

export const MIN_CELL = 1;
export const MAX_CELL = 48;
const STEP = 1.5;

export function createZoom(editor, canvas, frame) {
  let cell = 8;
  let spaceHeld = false;
  let spacePanned = false;     // Space, held this time, panned the map
  let drag = null;             // { x, y } of a pan by mouse
  const touches = new Map();   // pointerId -> { x, y } of the fingers down
  let pinch = null;            // { distance, cell } when two fingers came down

  // Sets the cell size, keeping the point (clientX, clientY) of the map
  // where it is on the screen.
  function zoomTo(size, clientX, clientY) {
    const next = Math.min(MAX_CELL, Math.max(MIN_CELL, size));
    const box = canvas.getBoundingClientRect();
    const frameBox = frame.getBoundingClientRect();
    const x = clientX ?? frameBox.left + frame.clientWidth / 2;
    const y = clientY ?? frameBox.top + frame.clientHeight / 2;
    const mapX = (x - box.left) / cell;
    const mapY = (y - box.top) / cell;
    cell = next;
    canvas.style.width = `${COLUMNS * cell}px`;
    canvas.style.height = `${ROWS * cell}px`;
    frame.scrollLeft = mapX * cell - (x - frameBox.left);
    frame.scrollTop = mapY * cell - (y - frameBox.top);
    editor.zoomed();
  }

  const zoom = {
    get cell() {
      return cell;
    },
    // Scrolls the frame as little as it takes to show a cell whole.
    reveal(column, row) {
      const box = canvas.getBoundingClientRect();
      const frameBox = frame.getBoundingClientRect();
      const left = box.left + column * cell - frameBox.left - frame.clientLeft;
      const top = box.top + row * cell - frameBox.top - frame.clientTop;
      if (left < 0) {
        frame.scrollLeft += left;
      } else if (left + cell > frame.clientWidth) {
        frame.scrollLeft += left + cell - frame.clientWidth;
      }
      if (top < 0) {
        frame.scrollTop += top;
      } else if (top + cell > frame.clientHeight) {
        frame.scrollTop += top + cell - frame.clientHeight;
      }
    },
    zoomIn: (x, y) => zoomTo(cell * STEP, x, y),
    zoomOut: (x, y) => zoomTo(cell / STEP, x, y),
    // The map fills the frame.
    fit() {
      // The frame's inside, scroll bars included: once fitted it has none.
      const style = getComputedStyle(frame);
      const borders = (side) => parseFloat(style[`border${side}Width`]) || 0;
      const width = frame.offsetWidth - borders("Left") - borders("Right");
      const height = (parseFloat(style.maxHeight) || window.innerHeight) - borders("Top") - borders("Bottom");
      // Whole 64ths of a pixel, so that rounding never makes it overflow.
      zoomTo(Math.floor(Math.min(width / COLUMNS, height / ROWS) * 64) / 64);
      frame.scrollLeft = 0;
      frame.scrollTop = 0;
    },
    // Whether the pointer now pans rather than paints.
    panning: () => spaceHeld || drag !== null || touches.size > 1,
    // Whether Space is held (to pan).
    spaceHeld: () => spaceHeld,
    // Whether Space, since it was last pressed, has served to pan.
    spacePanned: () => spacePanned,
  };

  // Pan with the middle button, or with Space held.
  canvas.addEventListener("pointerdown", (event) => {
    if (event.pointerType === "touch") {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (touches.size === 2 && editor.actions.begin("pinch", "touch")) {
        const [a, b] = [...touches.values()];
        pinch = { distance: Math.hypot(a.x - b.x, a.y - b.y) || 1, cell, x: (a.x + b.x) / 2, y: (a.y + b.y) / 2 };
      }
      return;
    }
    if ((event.button === 1 || (event.button === 0 && spaceHeld)) && editor.actions.begin("pan", event.pointerId)) {
      event.preventDefault();
      spacePanned = spaceHeld;
      drag = { x: event.clientX, y: event.clientY, pointer: event.pointerId };
      // Held, so that its release is seen wherever it happens; and the map
      // takes the focus, so that letting Space go presses no button that
      // had it.
      try {
        canvas.setPointerCapture(event.pointerId);
      } catch {
        // The pointer is already gone: the release below ends the pan.
      }
      canvas.focus({ preventScroll: true });
    }
  });
  canvas.addEventListener("pointermove", (event) => {
    if (touches.has(event.pointerId)) {
      touches.set(event.pointerId, { x: event.clientX, y: event.clientY });
      if (pinch && touches.size === 2) {
        const [a, b] = [...touches.values()];
        const x = (a.x + b.x) / 2;
        const y = (a.y + b.y) / 2;
        frame.scrollLeft -= x - pinch.x;
        frame.scrollTop -= y - pinch.y;
        pinch.x = x;
        pinch.y = y;
        zoomTo(pinch.cell * Math.hypot(a.x - b.x, a.y - b.y) / pinch.distance, x, y);
      }
      return;
    }
    if (drag) {
      frame.scrollLeft -= event.clientX - drag.x;
      frame.scrollTop -= event.clientY - drag.y;
      drag = { x: event.clientX, y: event.clientY, pointer: drag.pointer };
    }
  });
  const lift = (event) => {
    touches.delete(event.pointerId);
    if (touches.size < 2) {
      pinch = null;
      editor.actions.end("pinch", "touch");
    }
    if (drag && drag.pointer === event.pointerId) {
      drag = null;
      editor.actions.end("pan", event.pointerId);
    }
  };
  canvas.addEventListener("pointerup", lift);
  canvas.addEventListener("pointercancel", lift);
  canvas.addEventListener("lostpointercapture", lift);

  // Ctrl+wheel (and a touchpad's pinch, which browsers send so) zooms at
  // the pointer; the wheel alone scrolls.
  frame.addEventListener("wheel", (event) => {
    if (event.ctrlKey && editor.open) {
      event.preventDefault();
      zoomTo(cell * (event.deltaY < 0 ? STEP : 1 / STEP), event.clientX, event.clientY);
    }
  }, { passive: false });

  // A drag with Space held pans instead of painting.
  document.addEventListener("keydown", (event) => {
    if (event.key === " " && !event.repeat) {
      spaceHeld = true;
      spacePanned = false;
    }
  });
  document.addEventListener("keyup", (event) => {
    if (event.key === " ") {
      spaceHeld = false;
    }
  });

  return zoom;
}
