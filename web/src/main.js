// The map editor's page: wires the controls to the library (compiled to
// WebAssembly, createZrdEdit). The modules beside this one each hold one
// concept: the library's binding, files and dialogs, the view, strokes,
// undo, and the keyboard shortcuts.
import { ask } from "./dialogs.js";
import { chooseMap, dropFile, importPicture, saveMap, savePicture } from "./files.js";
import { Actions } from "./actions.js";
import { History } from "./history.js";
import { COLUMNS, ROWS, createLibrary } from "./library.js";
import { attachShortcuts, attachSpace, listShortcuts } from "./shortcuts.js";
import { Stroke, attachPointer, stepBetween } from "./strokes.js";
import { createRelief } from "./relief.js";
import { measure } from "./timing.js";
import { createView, showMessage } from "./view.js";
import { createZoom } from "./zoom.js";

const $ = (id) => document.getElementById(id);
const library = createLibrary(await createZrdEdit());
const canvas = $("map");
const heightBox = $("height");
// The 3D view needs WebGL2: where it cannot be had, its checkbox's place
// says so, and everything else works as before.
const has3d = $("relief").getContext("webgl2", { antialias: false, preserveDrawingBuffer: true }) !== null;
if (!has3d) {
  $("show-3d-place").textContent = "3D needs WebGL2, which this browser does not offer.";
}
const controls = ["import-picture", "save-map", "save-picture", "reduce", "height", "sea-level", "zoom-in", "zoom-out",
  "fit", ...(has3d ? ["show-3d"] : [])].map($).concat([...document.querySelectorAll('input[name="tool"], input[name="brush"], input[name="view"]')]);

const checked = (name) => Number(document.querySelector(`input[name="${name}"]:checked`).value);

const editor = {
  library,
  history: new History(),
  actions: new Actions(),  // what runs now: a stroke, a pan, a pinch, an orbit
  open: false,
  name: "",
  imported: null,  // ZRDPATCH's "Changed N of 8192 heights." until the map changes
  relief: null,    // the 3D view, while it is shown
  pointed: null,   // the cell under the pointer
  cursor: [COLUMNS / 2, ROWS / 2],  // the keyboard's cell
  cursorShown: false,  // the keys have moved the cursor since the pointer last painted
  level: Number(heightBox.value),   // the last valid Height
  tool: () => checked("tool"),
  brush: () => checked("brush"),
  reduce: () => $("reduce").checked,
  terrain: () => document.querySelector('input[name="view"]:checked').value === "terrain",
  panning: () => zoom.panning(),

  // After any change of the map or the view.
  changed() {
    enableControls();
    view.request();
  },
  point(cell) {
    editor.pointed = cell;
    view.pointer();
  },
  commit(stroke) {
    const step = stroke.step();
    if (step) {
      editor.history.record(step);
      editor.imported = null;
    }
    editor.changed();
  },
  opened(name) {
    editor.open = true;
    editor.name = name;
    editor.imported = null;
    editor.history.clear();
    view.showMap();
    enableControls();
    zoom.fit();
    view.draw();
  },
  // An import that changed the map is one step; one that changed nothing
  // is none, and leaves the map as clean as it was.
  importedLine(line, before) {
    const step = stepBetween(before, library.heights());
    if (step) {
      editor.history.record(step);
    }
    editor.imported = line;
    editor.changed();
  },
  // Pick: Height takes the level the cell shows; the map does not change.
  pick([column, row]) {
    const level = library.levelAt(column, row, editor.reduce());
    heightBox.value = String(level);
    heightBox.setAttribute("aria-invalid", "false");
    editor.level = level;
  },
  // Fill: one step for the whole region, drawn at once.
  fill([column, row]) {
    const start = performance.now();
    const before = library.heights();
    library.fill(column, row, editor.level, editor.reduce());
    const step = stepBetween(before, library.heights());
    if (step) {
      editor.history.record(step);
      editor.imported = null;
    }
    editor.pointed = [column, row];
    enableControls();
    view.draw();
    // For the benchmark (web/bench): a fill from the click to the drawn map.
    measure("zrdedit-fill", start);
  },
  // The sea level as one step of its own.
  setSeaLevel(seaLevel) {
    const before = library.seaLevel();
    if (seaLevel === before) {
      return;
    }
    library.setSeaLevel(seaLevel);
    editor.history.record({ cells: new Int32Array(0), before: new Uint8Array(0), after: new Uint8Array(0),
      sea: [before, seaLevel] });
    editor.imported = null;
    editor.changed();
  },
  zoomed() {
    view.pointer();
  },
  // The keyboard's cell while it is shown and the map has the focus.
  keyboardCell() {
    return editor.cursorShown && document.activeElement === canvas ? editor.cursor : null;
  },
  hideCursor() {
    editor.cursorShown = false;
  },
  // Undo and redo wait for the action that runs (a stroke) to end: no step
  // is undone in the middle of one.
  undo() {
    if (editor.open && editor.history.canUndo && !editor.actions.busy) {
      editor.history.undo(apply);
      afterStep();
    }
  },
  redo() {
    if (editor.open && editor.history.canRedo && !editor.actions.busy) {
      editor.history.redo(apply);
      afterStep();
    }
  },
  moveCursor(columns, rows) {
    const [column, row] = editor.cursor;
    editor.cursor = [Math.min(COLUMNS - 1, Math.max(0, column + columns)), Math.min(ROWS - 1, Math.max(0, row + rows))];
    editor.cursorShown = true;
    editor.pointed = null;
    zoom.reveal(...editor.cursor);
    view.pointer();
  },
  // Paints at the cursor once the keys have shown it, and never while
  // another action (a stroke, a pan) runs.
  paintAtCursor() {
    if (!editor.open || !editor.cursorShown || editor.actions.busy) {
      return;
    }
    const stroke = new Stroke(editor);
    stroke.paintTo(editor.cursor);
    editor.commit(stroke);
  },
  async showShortcuts() {
    await ask($("shortcuts-dialog"));
  },
};

const view = createView(editor);
const zoom = createZoom(editor, canvas, $("drop-zone"));
editor.zoom = zoom;

// Puts a step's cells and sea level in their state before (0) or after (1).
function apply(step, which) {
  const heights = which === 0 ? step.before : step.after;
  step.cells.forEach((index, i) => library.setHeight(Math.floor(index / ROWS), index % ROWS, heights[i]));
  if (step.sea) {
    library.setSeaLevel(step.sea[which]);
  }
}

function afterStep() {
  editor.imported = null;
  showMessage("");
  editor.changed();
}

function enableControls() {
  for (const control of controls) {
    control.disabled = !editor.open;
  }
  $("import-label").classList.toggle("disabled", !editor.open);
  $("undo").disabled = !editor.open || !editor.history.canUndo;
  $("redo").disabled = !editor.open || !editor.history.canRedo;
}

// Height takes whole numbers 0-31 only; anything else is shown as invalid
// and painting goes on with the last valid value.
heightBox.addEventListener("input", () => {
  const text = heightBox.value.trim();
  const valid = /^\d{1,2}$/.test(text) && Number(text) <= 31;
  heightBox.setAttribute("aria-invalid", String(!valid));
  if (valid) {
    editor.level = Number(text);
  }
});

// Sea level takes whole numbers 0-255; a valid one, once entered, is one
// undo step.
const seaBox = $("sea-level");
const seaText = () => seaBox.value.trim();
const validSea = () => /^\d{1,3}$/.test(seaText()) && Number(seaText()) <= 255;
seaBox.addEventListener("input", () => seaBox.setAttribute("aria-invalid", String(!validSea())));
seaBox.addEventListener("change", () => {
  if (validSea() && editor.open) {
    editor.setSeaLevel(Number(seaText()));
  }
});
seaBox.addEventListener("blur", () => view.draw());
for (const radio of document.querySelectorAll('input[name="view"]')) {
  radio.addEventListener("change", () => view.draw());
}
// Show 3D: the relief beside the map (below it on a narrow screen). Its
// shaders are compiled while the page is idle after loading, so that it
// opens at once; from then on it follows every change.
let relief = null;
if (has3d) {
  (window.requestIdleCallback ?? setTimeout)(() => {
    relief = relief ?? createRelief(editor, $("relief"));
  });
  $("show-3d").addEventListener("change", () => {
    const shown = $("show-3d").checked;
    $("view-3d").hidden = !shown;
    relief = relief ?? createRelief(editor, $("relief"));
    editor.relief = shown ? relief : null;
    zoom.fit();
    if (shown) {
      relief.update();
    }
  });
  $("reset-view").addEventListener("click", () => relief?.reset());
}
$("zoom-in").addEventListener("click", () => zoom.zoomIn());
$("zoom-out").addEventListener("click", () => zoom.zoomOut());
$("fit").addEventListener("click", () => zoom.fit());

const reportFailure = (error) => showMessage(String(error.message || error));
$("open-map").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    chooseMap(editor, file).catch(reportFailure);
  }
});
// Shift+click on Import picture asks how to import even a 128 x 64 picture.
let importAsking = false;
$("import-picture").addEventListener("click", (event) => {
  importAsking = event.shiftKey;
});
$("import-picture").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    importPicture(editor, file, importAsking).catch(reportFailure);
  }
  importAsking = false;
});
$("save-map").addEventListener("click", () => saveMap(editor));
$("save-picture").addEventListener("click", () => savePicture(editor));
$("undo").addEventListener("click", () => editor.undo());
$("redo").addEventListener("click", () => editor.redo());
$("reduce").addEventListener("change", () => view.draw());
for (const radio of document.querySelectorAll('input[name="brush"]')) {
  radio.addEventListener("change", () => view.pointer());
}

attachPointer(editor, canvas);
canvas.addEventListener("focus", () => view.pointer());
canvas.addEventListener("blur", () => view.pointer());
attachShortcuts(editor, canvas, $("relief"));
attachSpace(editor, canvas);
listShortcuts($("shortcuts-list"));

// A file dropped anywhere on the page: a map opens, a picture is imported.
document.addEventListener("dragover", (event) => {
  event.preventDefault();
  $("drop-zone").classList.add("dropping");
});
document.addEventListener("dragleave", () => $("drop-zone").classList.remove("dropping"));
document.addEventListener("drop", (event) => {
  event.preventDefault();
  $("drop-zone").classList.remove("dropping");
  const file = event.dataTransfer.files[0];
  if (file && document.querySelector("dialog[open]")) {
    // A dialog waits for an answer: what it asks about stays as it is.
    return;
  }
  if (file) {
    dropFile(editor, file, event.shiftKey).catch(reportFailure);
  }
});

window.addEventListener("beforeunload", (event) => {
  if (editor.open && editor.history.dirty) {
    event.preventDefault();
    event.returnValue = "";
  }
});
window.addEventListener("resize", () => view.pointer());

enableControls();
document.body.dataset.ready = "true";
