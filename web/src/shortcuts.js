// Every keyboard shortcut, in one list: the router goes through it for each
// key, and the "Keyboard shortcuts" dialog shows it with the tools' keys.
// A shortcut runs a command of the page's (main.js): `run(commands, event)`.
import { TOOLS } from "./tools.js";

export const primary = (event) => event.ctrlKey || event.metaKey;  // Ctrl, or Cmd on a Mac
export const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// scope "page": anywhere but while typing in a text or number box; "map":
// with the map focused; "relief": with the 3D view focused; "none": done
// with the pointer, listed to be known. `browsers`: the browser has a key
// of its own there, which the page keeps it from even while a dialog is
// open. `text`: a text box keeps it, even with Ctrl. `when(commands)`: it
// applies only then (a floating block's keys).
export const SHORTCUTS = [
  { keys: "Ctrl+Z (⌘Z on a Mac)", action: "Undo", scope: "page",
    matches: (event) => primary(event) && !event.shiftKey && event.key.toLowerCase() === "z",
    run: (commands) => commands.undo() },
  { keys: "Ctrl+Y or Ctrl+Shift+Z (⌘Y, ⌘⇧Z)", action: "Redo", scope: "page",
    matches: (event) => primary(event) && (event.key.toLowerCase() === "y" ||
      (event.shiftKey && event.key.toLowerCase() === "z")),
    run: (commands) => commands.redo() },
  // Kept from the browser, which would save the page or open a file as one.
  { keys: "Ctrl+S (⌘S)", action: "Save map", scope: "page", browsers: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "s",
    run: (commands) => commands.saveMap() },
  { keys: "Ctrl+Shift+S (⌘⇧S)", action: "Save map as: choose where (where the browser saves in place)",
    scope: "page", browsers: true,
    matches: (event) => primary(event) && event.shiftKey && !event.altKey && event.key.toLowerCase() === "s",
    run: (commands) => commands.saveMapAs() },
  { keys: "Ctrl+O (⌘O)", action: "Open map", scope: "page", browsers: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "o",
    run: (commands) => commands.openMap() },
  { keys: "[ and ]", action: "Make the brush 2 cells smaller or larger", scope: "page",
    matches: (event) => (event.key === "[" || event.key === "]") && !primary(event) && !event.altKey,
    run: (commands, event) => commands.brushBy(event.key === "]" ? 2 : -2) },
  { keys: "Page Up and Page Down", action: "Height one higher or lower", scope: "page",
    matches: (event) => (event.key === "PageUp" || event.key === "PageDown") && !primary(event) && !event.altKey,
    run: (commands, event) => commands.heightBy(event.key === "PageUp" ? 1 : -1) },
  { keys: "Ctrl+A (⌘A)", action: "Select the whole map", scope: "page", text: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "a",
    run: (commands) => commands.selectAll() },
  { keys: "Ctrl+C (⌘C)", action: "Copy the selected cells' levels", scope: "page", text: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "c",
    run: (commands) => commands.copy() },
  { keys: "Ctrl+X (⌘X)", action: "Cut: copy the selected cells, then set them to level 0", scope: "page", text: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "x",
    run: (commands) => commands.cut() },
  { keys: "Ctrl+V (⌘V)", action: "Paste the copy as a floating block, at the selection or the top left in view",
    scope: "page", text: true,
    matches: (event) => primary(event) && !event.shiftKey && !event.altKey && event.key.toLowerCase() === "v",
    run: (commands) => commands.paste() },
  { keys: "Delete", action: "Set the selected cells to Height", scope: "page", text: true,
    matches: (event) => event.key === "Delete" && !primary(event) && !event.altKey,
    run: (commands) => commands.setToHeight() },
  { keys: "Escape", action: "Cancel the floating block, or else drop the selection", scope: "page",
    matches: (event) => event.key === "Escape" && !primary(event) && !event.altKey,
    run: (commands) => commands.escape() },
  { keys: "Arrow keys", action: "Move the floating block by a cell", scope: "page", when: (commands) => commands.floats(),
    matches: (event) => event.key in ARROWS && !primary(event) && !event.altKey,
    run: (commands, event) => commands.moveFloating(...ARROWS[event.key]) },
  { keys: "Enter, or a click outside it", action: "Place the floating block (one undo step)", scope: "page",
    when: (commands) => commands.floats(), matches: (event) => event.key === "Enter" && !primary(event),
    run: (commands) => commands.place() },
  { keys: "?", action: "Show these keyboard shortcuts", scope: "page",
    matches: (event) => event.key === "?" && !primary(event) && !event.altKey,
    run: (commands) => commands.showShortcuts() },
  { keys: "Arrow keys", action: "Move the cell cursor (with the map focused)", scope: "map",
    matches: (event) => event.key in ARROWS && !primary(event) && !event.altKey,
    run: (commands, event) => commands.moveCursor(...ARROWS[event.key]) },
  // Space paints when it is let go, unless it was held to pan the map.
  { keys: "Space or Enter", action: "Paint at the cell cursor with the current tool (with the map focused)",
    scope: "map", matches: (event) => (event.key === "Enter" || event.key === " ") && !primary(event),
    run: (commands, event) => (event.key === "Enter" ? commands.paintAtCursor() : null) },
  { keys: "+", action: "Zoom in (with the map focused)", scope: "map",
    matches: (event) => (event.key === "+" || event.key === "=") && !primary(event),
    run: (commands) => commands.zoomIn() },
  { keys: "-", action: "Zoom out (with the map focused)", scope: "map",
    matches: (event) => event.key === "-" && !primary(event),
    run: (commands) => commands.zoomOut() },
  { keys: "0", action: "Fit the map to its frame (with the map focused)", scope: "map",
    matches: (event) => event.key === "0" && !primary(event),
    run: (commands) => commands.fit() },
  { keys: "Ctrl+wheel, or a two-finger pinch", action: "Zoom in or out at the pointer", scope: "none" },
  { keys: "Middle button drag, or Space held and drag", action: "Pan the map", scope: "none" },
  { keys: "Alt+click", action: "Pick the height of a cell, with any tool", scope: "none" },
  { keys: "Shift+drag with Select", action: "Select a square", scope: "none" },
  { keys: "Drag the floating block", action: "Move it by cells", scope: "none" },
  { keys: "A click on a swatch of the legend", action: "Set Height to the level it shows", scope: "none" },
  { keys: "Arrow keys", action: "Orbit the 3D view (with it focused)", scope: "relief",
    matches: (event) => event.key in ARROWS && !primary(event) && !event.altKey,
    run: (commands, event) => commands.orbit(...ARROWS[event.key]) },
  { keys: "+ and -", action: "Zoom the 3D view in and out (with it focused)", scope: "relief",
    matches: (event) => (event.key === "+" || event.key === "=" || event.key === "-") && !primary(event),
    run: (commands, event) => commands.zoomReliefStep(event.key === "-" ? -1 : 1) },
  { keys: "Drag, the wheel, or a two-finger pinch on the 3D view", action: "Orbit and zoom the 3D view",
    scope: "none" },
  { keys: "Shift+click on Import picture, or Shift held while dropping",
    action: "Choose how to import a 128 × 64 picture (Stretch heights), as for any other size", scope: "none" },
];

// The dialog's table: the shortcuts, then each tool's key.
export function listShortcuts(body) {
  const rows = [...SHORTCUTS.map(({ keys, action }) => [keys, action]),
    ...TOOLS.map((tool) => [tool.key.toUpperCase(), `The ${tool.name} tool`])];
  body.replaceChildren(...rows.map(([keys, action]) => {
    const row = document.createElement("tr");
    const key = document.createElement("td");
    const what = document.createElement("td");
    key.textContent = keys;
    what.textContent = action;
    row.append(key, what);
    return row;
  }));
}
