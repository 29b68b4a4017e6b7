// Zoom and pan. The canvas always shows the whole map, at its columns and
// rows of `cell` CSS pixels, inside a frame that scrolls: panning scrolls
// the frame. The router decides when a pointer, a wheel or a key zooms or
// pans; this only moves the map.
import { COLUMNS, ROWS } from "./library.js";

export const MIN_CELL = 1;
export const MAX_CELL = 48;
const STEP = 1.5;

// `zoomed()` is called after every change of the cell size.
export function createZoom(canvas, frame, zoomed) {
  let cell = 8;
  let fitted = true;  // the map was last fitted to its frame, not zoomed since

  // Sets the cell size, keeping the point (clientX, clientY) of the map
  // where it is on the screen (the frame's centre by default).
  function zoomTo(size, clientX, clientY) {
    const next = Math.min(MAX_CELL, Math.max(MIN_CELL, size));
    const box = canvas.getBoundingClientRect();
    const frameBox = frame.getBoundingClientRect();
    const x = clientX ?? frameBox.left + frame.clientWidth / 2;
    const y = clientY ?? frameBox.top + frame.clientHeight / 2;
    const mapX = (x - box.left) / cell;
    const mapY = (y - box.top) / cell;
    cell = next;
    fitted = false;
    canvas.style.width = `${COLUMNS * cell}px`;
    canvas.style.height = `${ROWS * cell}px`;
    frame.scrollLeft = mapX * cell - (x - frameBox.left);
    frame.scrollTop = mapY * cell - (y - frameBox.top);
    zoomed();
  }

  return {
    get cell() {
      return cell;
    },
    zoomTo,
    zoomIn: (x, y) => zoomTo(cell * STEP, x, y),
    zoomOut: (x, y) => zoomTo(cell / STEP, x, y),
    // Ctrl+wheel, or a touchpad's pinch, which browsers send so: up zooms in.
    wheel: (deltaY, x, y) => zoomTo(cell * (deltaY < 0 ? STEP : 1 / STEP), x, y),
    // The top left cell of what is in view.
    topLeftCell: () => [Math.min(COLUMNS - 1, Math.floor(frame.scrollLeft / cell)),
      Math.min(ROWS - 1, Math.floor(frame.scrollTop / cell))],
    // The map fills the frame.
    fit() {
      // The frame's inside, scroll bars included: once fitted it has none.
      const style = getComputedStyle(frame);
      const borders = (side) => parseFloat(style[`border${side}Width`]) || 0;
      const width = frame.offsetWidth - borders("Left") - borders("Right");
      // A frame that grows with the map (on a small screen) up to its
      // largest height; one given the rest of the window, its height.
      const height = (style.maxHeight === "none" ? frame.offsetHeight : parseFloat(style.maxHeight)) -
        borders("Top") - borders("Bottom");
      // Whole 64ths of a pixel, so that rounding never makes it overflow.
      zoomTo(Math.floor(Math.min(width / COLUMNS, height / ROWS) * 64) / 64);
      frame.scrollLeft = 0;
      frame.scrollTop = 0;
      fitted = true;
    },
    // The window changed size: a map that was fitted is fitted again.
    resized() {
      if (fitted) {
        this.fit();
      }
    },
    panBy(dx, dy) {
      frame.scrollLeft -= dx;
      frame.scrollTop -= dy;
    },
    // Scrolls the frame as little as it takes to show a cell whole.
    reveal(column, row) {
      const box = canvas.getBoundingClientRect();
      const frameBox = frame.getBoundingClientRect();
      const left = box.left + column * cell - frameBox.left - frame.clientLeft;
      const top = box.top + row * cell - frameBox.top - frame.clientTop;
      // (Scrolled by whole pixels, rounded away from the cell's edge: a
      // cell at a fraction of a pixel is then wholly in sight.)
      if (left < 0) {
        frame.scrollLeft += Math.floor(left);
      } else if (left + cell > frame.clientWidth) {
        frame.scrollLeft += Math.ceil(left + cell - frame.clientWidth);
      }
      if (top < 0) {
        frame.scrollTop += Math.floor(top);
      } else if (top + cell > frame.clientHeight) {
        frame.scrollTop += Math.ceil(top + cell - frame.clientHeight);
      }
    },
  };
}
