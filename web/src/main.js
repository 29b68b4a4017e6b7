// The map editor's page: wires the controls to the library (compiled to
// WebAssembly, createZrdEdit). The modules beside this one each hold one
// concept: the library's binding, files and dialogs, the view, strokes,
// undo, and the keyboard shortcuts.
import { ask } from "./dialogs.js";
import { chooseMap, dropFile, importPicture, saveMap, savePicture } from "./files.js";
import { History } from "./history.js";
import { CELLS, COLUMNS, ROWS, createLibrary } from "./library.js";
import { attachShortcuts, listShortcuts } from "./shortcuts.js";
import { Stroke, attachPointer } from "./strokes.js";
import { createView, showMessage } from "./view.js";

const $ = (id) => document.getElementById(id);
const library = createLibrary(await createZrdEdit());
const canvas = $("map");
const heightBox = $("height");
const controls = ["import-picture", "save-map", "save-picture", "reduce", "height"].map($)
  .concat([...document.querySelectorAll('input[name="tool"], input[name="brush"]')]);

const checked = (name) => Number(document.querySelector(`input[name="${name}"]:checked`).value);

const editor = {
  library,
  history: new History(),
  open: false,
  name: "",
  imported: null,  // ZRDPATCH's "Changed N of 8192 heights." until the map changes
  pointed: null,   // the cell under the pointer
  cursor: [COLUMNS / 2, ROWS / 2],  // the keyboard's cell
  level: Number(heightBox.value),   // the last valid Height
  tool: () => checked("tool"),
  brush: () => checked("brush"),
  reduce: () => $("reduce").checked,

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
    view.draw();
  },
  // An import that changed the map is one step; one that changed nothing
  // is none, and leaves the map as clean as it was.
  importedLine(line, before) {
    const after = library.heights();
    const cells = [];
    for (let index = 0; index < CELLS; ++index) {
      if (before[index] !== after[index]) {
        cells.push(index);
      }
    }
    if (cells.length > 0) {
      editor.history.record({ cells: Int32Array.from(cells), before: Uint8Array.from(cells, (i) => before[i]),
        after: Uint8Array.from(cells, (i) => after[i]) });
    }
    editor.imported = line;
    editor.changed();
  },
  undo() {
    if (editor.open && editor.history.canUndo) {
      editor.history.undo(apply);
      afterStep();
    }
  },
  redo() {
    if (editor.open && editor.history.canRedo) {
      editor.history.redo(apply);
      afterStep();
    }
  },
  moveCursor(columns, rows) {
    const [column, row] = editor.cursor;
    editor.cursor = [Math.min(COLUMNS - 1, Math.max(0, column + columns)), Math.min(ROWS - 1, Math.max(0, row + rows))];
    editor.pointed = null;
    view.pointer();
  },
  paintAtCursor() {
    if (!editor.open) {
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

function apply(cells, heights) {
  cells.forEach((index, i) => library.setHeight(Math.floor(index / ROWS), index % ROWS, heights[i]));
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

const reportFailure = (error) => showMessage(String(error.message || error));
$("open-map").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    chooseMap(editor, file).catch(reportFailure);
  }
});
$("import-picture").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    importPicture(editor, file).catch(reportFailure);
  }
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
attachShortcuts(editor, canvas);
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
  if (file) {
    dropFile(editor, file).catch(reportFailure);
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
