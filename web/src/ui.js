// The view's settings and the pointer's place, apart from the document:
// the tool and the brush, the Height to paint with, the Reduce and View
// choices, the cell pointed at and the keyboard's cursor. Views subscribe
// to its changes:
//   "view"     what the map is drawn as (Reduce, View, a tool's outline)
//   "pointer"  the cell pointed at, or the keyboard's cursor, moved
import { COLUMNS, ROWS } from "./library.js";
import { TOOLS } from "./tools.js";

const $ = (id) => document.getElementById(id);
const checked = (name) => document.querySelector(`input[name="${name}"]:checked`);

export function createUi() {
  const subscribers = new Set();
  const ui = {
    level: Number($("height").value),  // the last valid Height
    pointed: null,                     // the cell under the pointer
    cursor: [COLUMNS / 2, ROWS / 2],   // the keyboard's cell
    cursorShown: false,                // the keys moved it since the pointer last painted
    tool: () => TOOLS[Number(checked("tool").value)],
    brush: () => Number(checked("brush").value),
    reduce: () => $("reduce").checked,
    terrain: () => checked("view").value === "terrain",
    // What a tool sees when it starts.
    settings: () => ({ level: ui.level, brush: ui.brush(), reduce: ui.reduce() }),
    // The keyboard's cell while it is shown and the map has the focus.
    keyboardCell: () => (ui.cursorShown && document.activeElement === $("map") ? ui.cursor : null),
    subscribe(view) {
      subscribers.add(view);
    },
    announce(change) {
      for (const view of subscribers) {
        view(change);
      }
    },
    point(cell) {
      ui.pointed = cell;
      ui.announce("pointer");
    },
  };
  return ui;
}
