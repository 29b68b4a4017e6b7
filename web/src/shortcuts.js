// Every keyboard shortcut, in one list: the key handling goes through it,
// and the "Keyboard shortcuts" dialog shows it.

const primary = (event) => event.ctrlKey || event.metaKey;  // Ctrl, or Cmd on a Mac
const ARROWS = { ArrowLeft: [-1, 0], ArrowRight: [1, 0], ArrowUp: [0, -1], ArrowDown: [0, 1] };

// scope "page": anywhere but while typing in a text or number box; "map":
// with the map focused; "relief": with the 3D view focused; "none": done
// with the pointer, listed to be known.
export const SHORTCUTS = [
  { keys: "Ctrl+Z (⌘Z on a Mac)", action: "Undo", scope: "page",
    matches: (event) => primary(event) && !event.shiftKey && event.key.toLowerCase() === "z",
    run: (editor) => editor.undo() },
  { keys: "Ctrl+Y or Ctrl+Shift+Z (⌘Y, ⌘⇧Z)", action: "Redo", scope: "page",
    matches: (event) => primary(event) && (event.key.toLowerCase() === "y" ||
      (event.shiftKey && event.key.toLowerCase() === "z")),
    run: (editor) => editor.redo() },
  { keys: "?", action: "Show these keyboard shortcuts", scope: "page",
    matches: (event) => event.key === "?" && !primary(event) && !event.altKey,
    run: (editor) => editor.showShortcuts() },
  { keys: "Arrow keys", action: "Move the cell cursor (with the map focused)", scope: "map",
    matches: (event) => event.key in ARROWS && !primary(event) && !event.altKey,
    run: (editor, event) => editor.moveCursor(...ARROWS[event.key]) },
  // Space paints when it is let go, unless it was held to pan the map.
  { keys: "Space or Enter", action: "Paint at the cell cursor with the current tool (with the map focused)",
    scope: "map", matches: (event) => (event.key === "Enter" || event.key === " ") && !primary(event),
    run: (editor, event) => (event.key === "Enter" ? editor.paintAtCursor() : null) },
  { keys: "+", action: "Zoom in (with the map focused)", scope: "map",
    matches: (event) => (event.key === "+" || event.key === "=") && !primary(event),
    run: (editor) => editor.zoom.zoomIn() },
  { keys: "-", action: "Zoom out (with the map focused)", scope: "map",
    matches: (event) => event.key === "-" && !primary(event),
    run: (editor) => editor.zoom.zoomOut() },
  { keys: "0", action: "Fit the map to its frame (with the map focused)", scope: "map",
    matches: (event) => event.key === "0" && !primary(event),
    run: (editor) => editor.zoom.fit() },
  { keys: "Ctrl+wheel, or a two-finger pinch", action: "Zoom in or out at the pointer", scope: "none" },
  { keys: "Middle button drag, or Space held and drag", action: "Pan the map", scope: "none" },
  { keys: "Alt+click", action: "Pick the height of a cell, with any tool", scope: "none" },
  { keys: "Arrow keys", action: "Orbit the 3D view (with it focused)", scope: "relief",
    matches: (event) => event.key in ARROWS && !primary(event) && !event.altKey,
    run: (editor, event) => editor.relief?.[{ ArrowLeft: "orbitLeft", ArrowRight: "orbitRight", ArrowUp: "orbitUp",
      ArrowDown: "orbitDown" }[event.key]]() },
  { keys: "+ and -", action: "Zoom the 3D view in and out (with it focused)", scope: "relief",
    matches: (event) => (event.key === "+" || event.key === "=" || event.key === "-") && !primary(event),
    run: (editor, event) => (event.key === "-" ? editor.relief?.zoomOut() : editor.relief?.zoomIn()) },
  { keys: "Drag, the wheel, or a two-finger pinch on the 3D view", action: "Orbit and zoom the 3D view",
    scope: "none" },
  { keys: "Shift+click on Import picture, or Shift held while dropping",
    action: "Choose how to import a 128 × 64 picture (Stretch heights), as for any other size", scope: "none" },
];

// Whether a key pressed in `target` is someone typing (the Height box),
// which no shortcut without Ctrl or Cmd takes.
function typing(target) {
  return (target instanceof HTMLInputElement && !["checkbox", "radio", "file", "button"].includes(target.type)) ||
    target instanceof HTMLTextAreaElement;
}

export function attachShortcuts(editor, map, relief) {
  document.addEventListener("keydown", (event) => {
    if (document.querySelector("dialog[open]")) {
      return;  // a dialog has the keyboard
    }
    const where = event.target === map ? "map" : event.target === relief ? "relief" : "page";
    for (const shortcut of SHORTCUTS) {
      if ((shortcut.scope !== "page" && shortcut.scope !== where) || !shortcut.matches(event)) {
        continue;
      }
      if (typing(event.target) && !primary(event)) {
        return;
      }
      event.preventDefault();
      shortcut.run(editor, event);
      return;
    }
  });
}

// Space, let go on the map, paints there unless it served to pan.
export function attachSpace(editor, map) {
  map.addEventListener("keyup", (event) => {
    if (event.key === " " && !editor.zoom.spacePanned() && !document.querySelector("dialog[open]")) {
      editor.paintAtCursor();
    }
  });
}

// The dialog's table, from the list.
export function listShortcuts(body) {
  body.replaceChildren(...SHORTCUTS.map(({ keys, action }) => {
    const row = document.createElement("tr");
    const key = document.createElement("td");
    const what = document.createElement("td");
    key.textContent = keys;
    what.textContent = action;
    row.append(key, what);
    return row;
  }));
}
