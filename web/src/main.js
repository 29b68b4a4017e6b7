// The map editor's page: the document (document.js), the views that follow
// it (view.js, the 3D view), the settings apart (ui.js), the tools
// (tools.js) and the one router of pointers and keys (router.js), wired to
// the page's controls. The library, compiled to WebAssembly
// (createZrdEdit), holds every rule of the map.
import { Actions } from "./actions.js";
import { ask } from "./dialogs.js";
import { MapDocument } from "./document.js";
import { chooseMap, dropFile, importPicture, openNewMap, saveMap, savePicture } from "./files.js";
import { createAutosave } from "./autosave.js";
import { offerRestore, showRecent } from "./restore-and-recent.js";
import { NEW_MAP_NAME, askNewMap, prepareNewMap } from "./new-map.js";
import { askExport } from "./export.js";
import { COLUMNS, MAX_BRUSH, MAX_HEIGHT, MIN_BRUSH, MIRRORS, ROWS, TURNS, createLibrary } from "./library.js";
import { Camera, ORBIT_STEP, ZOOM_STEP } from "./relief-camera.js";
import { createRelief } from "./relief-renderer.js";
import { attachRouter } from "./router.js";
import { MoveDrag, contains, selectionCommands } from "./selection.js";
import { attachMenu } from "./menus.js";
import { attachOptions } from "./options.js";
import { attachSheets } from "./sheets.js";
import { listShortcuts } from "./shortcuts.js";
import { TOOLS, toolButtons, toolById } from "./tools.js";
import { createUi } from "./ui.js";
import { createView, showMessage } from "./view.js";
import { createFactsView } from "./facts-view.js";
import { createZoom } from "./zoom.js";

const $ = (id) => document.getElementById(id);
const library = createLibrary(await createZrdEdit({ wasmBinary: await zrdeditBinary() }));  // eslint-disable-line no-undef
toolButtons($("tool"));
const actions = new Actions();
// The map changes only in an action that writes it (actions.js).
const doc = new MapDocument(library, () => actions.writing);
const ui = createUi();
const page = { library, doc, ui, actions };
// Every change kept in the browser, within a second, and never mid-stroke.
const autosave = createAutosave(doc, $("storage-notice"));
const canvas = $("map");
canvas.width = COLUMNS;
canvas.height = ROWS;

// The 3D view needs WebGL2: where it cannot be had, its checkbox's place
// says so, and everything else works as before.
const has3d = $("relief").getContext("webgl2", { antialias: false }) !== null;
if (!has3d) {
  $("show-3d-place").textContent = "3D needs WebGL2, which this browser does not offer.";
}
// Save map as: where the browser saves a file in place (else Save map
// downloads, and a download always asks where, or goes to Downloads).
const savesInPlace = typeof window.showSaveFilePicker === "function";
$("save-map-as").hidden = !savesInPlace;
const shapingButtons = ["flip-left-right", "flip-top-bottom", "turn-half", "raise-one", "lower-one",
  "copy-selection", "cut-selection", "paste-selection", "delete-selection"];
const mapItems = ["map-flip-left-right", "map-flip-top-bottom", "map-turn-half", "map-raise-one", "map-lower-one"];
// Make symmetric wants a mirror.
const symmetricItem = $("make-symmetric");
const mirrorChosen = () => ui.brush().mirror !== MIRRORS.none;
attachMenu($("file-menu-button"), $("file-menu"));
attachMenu($("edit-menu-button"), $("edit-menu"));
const controls = ["import-picture", "import-item", ...mapItems, "save-map", "save-map-as", "save-picture", "export-item", "reduce", "height", "sea-level", "zoom-in", "zoom-out",
  "fit", "brush-size", "brush-slider", ...shapingButtons, ...(has3d ? ["show-3d"] : [])].map($)
  .concat([...document.querySelectorAll('input[name="tool"], input[name="brush-shape"], input[name="mirror"], input[name="view"]')]);

const view = createView(doc, ui);
createFactsView(doc, ui);
// Height, Brush size, Sea level and the swatches (options.js).
const { setLevel, setBrushSize } = attachOptions({ doc, ui, library, view, actions });
// The zoom as a percentage: 100% is one screen pixel a cell.
const zoom = createZoom(canvas, $("drop-zone"), () => {
  $("zoom-percent").textContent = `${Math.round(zoom.cell * 100)}%`;
  ui.announce("pointer");
});

// The 3D view follows the document and the settings once it is shown. Its
// shaders are compiled while the page is idle after loading, so that it
// opens at once.
const camera = new Camera();
let relief = null;
let reliefShown = false;
const reliefView = () => ({ reduce: ui.reduce(), mark: ui.pointed ?? ui.keyboardCell() });
const makeRelief = () => {
  relief = relief ?? createRelief(library, reliefView, $("relief"), camera);
  return relief;
};
doc.subscribe(() => reliefShown && relief.update());
// (The 3D view shows the map itself: a selection or a floating block is
// none of its business.)
ui.subscribe((change) => reliefShown && change !== "selection" &&
  (change === "pointer" ? relief.request() : relief.update()));

function enableControls() {
  for (const control of controls) {
    control.disabled = !doc.open;
  }
  symmetricItem.disabled = !doc.open || !mirrorChosen();
  $("undo").disabled = !doc.open || !doc.history.canUndo;
  $("redo").disabled = !doc.open || !doc.history.canRedo;
}
doc.subscribe((change) => {
  enableControls();
  if (change === "opened") {
    zoom.fit();
    // Another map: what was selected or floats belonged to the one before
    // (the copy stays, to be pasted here).
    if (ui.selection || ui.floating) {
      ui.selection = null;
      ui.floating = null;
      ui.announce("selection");
    }
  }
});

// What the tools act with, as they are when a tool starts (tools.js).
const toolContext = () => ({
  doc,
  ui,
  settings: ui.settings(),
  setLevel: (level) => setLevel(level),
  drawn: () => view.draw(),
});

const reportFailure = (error) => showMessage(String(error.message || error));
const shaping = selectionCommands({
  doc, ui,
  clipboard: { copy: library.copy, floatCopy: library.floatCopy, turnFloating: library.turnFloating,
    raiseFloating: library.raiseFloating },
  actions,
  topLeft: () => zoom.topLeftCell(),
  drawn: () => view.draw(),
});
page.settle = () => shaping.settle();
const commands = {
  ...shaping,
  floats: () => ui.floating !== null,
  // Undo and redo do nothing while another action (a stroke) runs: no step
  // is undone in the middle of one.
  undo: () => actions.now("edit", () => {
    if (doc.history.canUndo) {
      doc.undo();
      showMessage("");
    }
  }),
  redo: () => actions.now("edit", () => {
    if (doc.history.canRedo) {
      doc.redo();
      showMessage("");
    }
  }),
  async showShortcuts() {
    await ask($("shortcuts-dialog"));
  },
  moveCursor(columns, rows) {
    const [column, row] = ui.cursor;
    ui.cursor = [Math.min(COLUMNS - 1, Math.max(0, column + columns)), Math.min(ROWS - 1, Math.max(0, row + rows))];
    ui.cursorShown = true;
    ui.pointed = null;
    zoom.reveal(...ui.cursor);
    ui.announce("pointer");
  },
  // Paints at the cursor once the keys have shown it, and never while
  // another action (a stroke, a pan) runs: one step.
  paintAtCursor() {
    if (!doc.open || !ui.cursorShown || ui.floating) {
      return;
    }
    actions.now("edit", () => ui.tool().start(toolContext(), ui.cursor)?.finish());
  },
  // Enter places a floating block, or paints at the cursor.
  enter() {
    if (ui.floating) {
      shaping.place();
    } else {
      commands.paintAtCursor();
    }
  },
  brushBy(change) {
    if (doc.open) {
      setBrushSize(Math.min(MAX_BRUSH, Math.max(MIN_BRUSH, ui.brushSize + change)));
    }
  },
  heightBy(change) {
    if (doc.open) {
      setLevel(Math.min(MAX_HEIGHT, Math.max(0, ui.level + change)));
    }
  },
  zoomIn: () => zoom.zoomIn(),
  zoomOut: () => zoom.zoomOut(),
  fit: () => zoom.fit(),
  orbit(columns, rows) {
    camera.orbit(columns * ORBIT_STEP, -rows * ORBIT_STEP);
    relief?.request();
  },
  // + and - with the 3D view focused: one step in (1) or out (-1); the
  // camera's factor scales its distance.
  zoomReliefStep(direction) {
    camera.zoom(direction > 0 ? 1 / ZOOM_STEP : ZOOM_STEP);
    relief?.request();
  },
  saveMap: () => saveMap(page).catch(reportFailure),
  saveMapAs: () => saveMap(page, savesInPlace).catch(reportFailure),
  openMap: () => $("open-map").click(),
  chooseTool(tool) {
    const radio = document.querySelector(`input[name="tool"][value="${TOOLS.indexOf(tool)}"]`);
    if (!radio.disabled && !radio.checked) {
      radio.click();
    }
  },
};

attachRouter({
  map: canvas,
  frame: $("drop-zone"),
  relief: $("relief"),
  actions,
  zoom,
  commands,
  point: (cell) => doc.open && ui.point(cell),
  painting: {
    open: () => doc.open,
    // The pointer paints now: the keyboard's cursor hides until the keys
    // move it again.
    // A floating block is moved by a drag on it, and placed by a click
    // anywhere else.
    start(cell, alt) {
      ui.cursorShown = false;
      if (ui.floating) {
        if (contains(ui.floating, cell)) {
          return new MoveDrag(ui, cell);
        }
        shaping.settle();  // (in the stroke's action, which writes the map)
        return null;
      }
      return (alt ? toolById("pick") : ui.tool()).start(toolContext(), cell);
    },
  },
  orbit(yaw, pitch) {
    camera.orbit(yaw, pitch);
    relief?.request();
  },
  zoomRelief(factor) {
    camera.zoom(factor);
    relief?.request();
  },
});

// The flips, the turn, Raise by one and Lower by one act on the floating
// block, or else the selection, or else the whole map: from the options
// bar while there is a selection, from the Edit menu always.
for (const [id, act] of [["flip-left-right", () => shaping.turn(TURNS.leftRight)],
  ["flip-top-bottom", () => shaping.turn(TURNS.topBottom)], ["turn-half", () => shaping.turn(TURNS.halfTurn)],
  ["raise-one", () => shaping.raise(1)], ["lower-one", () => shaping.raise(-1)]]) {
  $(id).addEventListener("click", act);
  $(`map-${id}`).addEventListener("click", act);
}
for (const [id, act] of [["copy-selection", shaping.copy], ["cut-selection", shaping.cut],
  ["paste-selection", shaping.paste], ["delete-selection", shaping.setToHeight]]) {
  $(id).addEventListener("click", () => act());
}
$("show-shortcuts").addEventListener("click", () => commands.showShortcuts());
for (const radio of document.querySelectorAll('input[name="view"]')) {
  radio.addEventListener("change", () => ui.announce("view"));
}
$("reduce").addEventListener("change", () => ui.announce("view"));
for (const radio of document.querySelectorAll('input[name="brush-shape"], input[name="tool"]')) {
  radio.addEventListener("change", () => ui.announce("pointer"));
}
for (const radio of document.querySelectorAll('input[name="mirror"]')) {
  radio.addEventListener("change", () => {
    symmetricItem.disabled = !doc.open || !mirrorChosen();
    ui.announce("view");
  });
}
symmetricItem.addEventListener("click", () => shaping.makeSymmetric());

// The panel (Sea level, the legend, the 3D view) beside the map, closed
// and opened by its button; on a phone it, the view's controls and the
// tool's options are sheets over the map. The 3D view is drawn while
// Show 3D is checked and the panel is open.
function showRelief() {
  const shown = has3d && $("show-3d").checked && $("panel").classList.contains("open");
  $("view-3d").hidden = !(has3d && $("show-3d").checked);
  if (shown !== reliefShown) {
    reliefShown = shown;
    makeRelief();
    if (reliefShown) {
      relief.update();
    }
  }
}
const sheets = attachSheets([[$("view-button"), $("view-controls")], [$("options-button"), $("tool-options")],
  [$("panel-button"), $("panel")]], $("panel"), () => {
  zoom.resized();
  showRelief();
});
if (has3d) {
  (window.requestIdleCallback ?? setTimeout)(() => makeRelief());
  $("show-3d").addEventListener("change", () => {
    if ($("show-3d").checked) {
      sheets.showPanel();
    }
    showRelief();
    zoom.resized();
  });
  $("reset-view").addEventListener("click", () => {
    camera.reset();
    relief?.request();
  });
}
$("zoom-in").addEventListener("click", () => zoom.zoomIn());
$("zoom-out").addEventListener("click", () => zoom.zoomOut());
$("fit").addEventListener("click", () => zoom.fit());

$("open-map").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    chooseMap(page, file).catch(reportFailure);
  }
});
// Open map and Import picture choose their files through the inputs;
// Shift+click on Import picture asks how to import even a 128 x 64 picture.
$("open-map-item").addEventListener("click", () => $("open-map").click());
let importAsking = false;
$("import-item").addEventListener("click", (event) => {
  importAsking = event.shiftKey;
  $("import-picture").click();
});
$("import-picture").addEventListener("change", (event) => {
  const file = event.target.files[0];
  event.target.value = "";
  if (file) {
    importPicture(page, file, importAsking).catch(reportFailure);
  }
  importAsking = false;
});
$("save-map").addEventListener("click", () => commands.saveMap());
$("save-map-as").addEventListener("click", () => commands.saveMapAs());
$("recent-maps").addEventListener("click", () => showRecent(page, autosave).catch(reportFailure));
prepareNewMap(library);
$("new-map").addEventListener("click", () => {
  // The editor's Mirror takes a generated map's mirror, so that painting
  // keeps it symmetric.
  askNewMap(page, (make, chosen) => openNewMap(page, NEW_MAP_NAME, make, () => {
    if (!chosen.flat) {
      document.querySelector(`input[name="mirror"][value="${chosen.mirrorName}"]`).click();
    }
  })).catch(reportFailure);
});
$("save-picture").addEventListener("click", () => savePicture(page).catch(reportFailure));
$("export-item").addEventListener("click", () => askExport(page).catch(reportFailure));
$("undo").addEventListener("click", () => commands.undo());
$("redo").addEventListener("click", () => commands.redo());
canvas.addEventListener("focus", () => ui.announce("pointer"));
canvas.addEventListener("blur", () => ui.announce("pointer"));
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
    dropFile(page, file, event.shiftKey).catch(reportFailure);
  }
});

window.addEventListener("beforeunload", (event) => {
  if (doc.dirty) {
    event.preventDefault();
    event.returnValue = "";
  }
});
window.addEventListener("resize", () => {
  zoom.resized();
  ui.announce("pointer");
});

enableControls();
document.body.dataset.ready = "true";
// What a tab that is gone left unsaved is offered back once the page is up.
// (data-kept says the browser's store has been looked at.)
autosave.start().then(() => offerRestore(page, autosave, () => {
  document.body.dataset.kept = "true";
})).catch(reportFailure);
