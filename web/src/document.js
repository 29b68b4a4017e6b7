// The document: the map (through the library), its name, its undo history
// and whether it is saved. It is the only writer of the map: a tool, a
// selection command, an import or an opened file asks it for the change,
// and it makes the change, records its step and announces it to its
// subscribers (the map view, the 3D view, the status, the legend, the
// controls, the keeping), which redraw or keep what they hold of it:
//   "leaving"  another map is about to take this one's place
//   "stayed"   ... and could not: this one stays open as it was
//   "opened"   another map, with no undo steps
//   "edited"   its cells or its sea level changed (a step, or a stroke as
//              it goes)
//   "saved"    what is open was saved
import { History } from "./history.js";
import { ROWS } from "./library.js";
import { Stroke, stepBetween } from "./strokes.js";

// A name for a map no other map in this browser has.
function newId() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export class MapDocument {
  // `writable()`: whether the map may change now (the page's: an action
  // that writes it runs).
  constructor(library, writable = () => true) {
    this.library = library;
    this.writable = writable;
    this.history = new History();
    this.open = false;
    this.name = "";
    this.id = "";          // names the map while it is open, where the browser keeps it
    this.serial = 0;       // counts the maps opened: an action checks it has not changed
    this.time = 0;         // when it last changed (ms since 1970)
    this.handle = null;    // the file Save map writes in place, where the browser lets it
    // ZRDPATCH's "Changed N of 8192 heights." (or ZRDGEN's line for a new
    // map) until the map changes.
    this.imported = null;
    this.stroking = null;  // the stroke under way, if any
    this.subscribers = new Set();
  }

  // Calls `view(change)` after every change; returns what unsubscribes.
  subscribe(view) {
    this.subscribers.add(view);
    return () => this.subscribers.delete(view);
  }

  announce(change) {
    if (change === "edited") {
      this.time = Date.now();
    }
    for (const view of this.subscribers) {
      view(change);
    }
  }

  // Every change of the map passes here: one asked for outside an action
  // that writes the map is a fault of the page, never made.
  guard() {
    if (!this.writable()) {
      throw new Error("the map changes only in an action that writes it");
    }
  }

  get dirty() {
    return this.open && this.history.dirty;
  }

  // What the map is now, read (never written) by views and the keeping.
  get size() {
    return this.library.mapSize();
  }
  head() {
    return this.library.mapHead();
  }
  tail() {
    return this.library.mapTail();
  }
  heightAt(column, row) {
    return this.library.heightAt(column, row);
  }
  levelAt(column, row, reduce) {
    return this.library.levelAt(column, row, reduce);
  }

  // Opens a map file's bytes as `name`: false (the map before stays open,
  // the library's message says why) when they cannot be taken. `kept`:
  // the browser's record of it ({ id, time, saved, handle }), when it is a
  // map the browser kept.
  load(bytes, name, kept = null) {
    this.guard();
    this.leaving();
    if (!this.library.load(bytes)) {
      this.stayed();
      return false;
    }
    this.opened(name, kept);
    return true;
  }

  // Opens the map the library made aside (New map) as `name`, unsaved.
  // The map made aside opens, unsaved; `line` (ZRDGEN's) is the status's
  // until the map changes.
  takeNewMap(name, line = null) {
    this.guard();
    this.leaving();
    if (!this.library.takeNewMap()) {
      this.stayed();
      return false;
    }
    this.opened(name, { saved: false }, line);
    return true;
  }

  leaving() {
    if (this.open) {
      this.announce("leaving");
    }
  }

  stayed() {
    if (this.open) {
      this.announce("stayed");
    }
  }

  opened(name, kept, line = null) {
    this.open = true;
    this.name = name;
    this.id = kept?.id ?? newId();
    this.serial += 1;
    this.time = kept?.time ?? Date.now();
    this.handle = kept?.handle ?? null;
    this.imported = line;
    this.stroking = null;
    this.history.clear();
    if (kept && !kept.saved) {
      this.history.markUnsaved();
    }
    this.announce("opened");
  }

  // A change of cells, made by `act(library)`, as one step (none when it
  // changed nothing). `line`: an import's report, said until the next
  // change even when it changed nothing.
  change(act, line = null) {
    this.guard();
    const before = this.library.heights();
    const result = act(this.library);
    const step = stepBetween(before, this.library.heights());
    if (step) {
      this.history.record(step);
    }
    this.imported = line;
    this.announce("edited");
    return result;
  }

  // Fill: the region of a cell, and of each of its images under `mirror`.
  fill([column, row], level, reduce, mirror) {
    this.change((library) => library.fill(column, row, level, reduce, mirror));
  }

  // The cells of a rectangle painted (PAINT), turned where they stand
  // (TURNS), or the floating block placed at its top left cell: each with
  // its images under `mirror`, one step.
  paintCells(rect, tool, level, reduce, mirror) {
    this.change((library) => library.paintCells(rect, tool, level, reduce, mirror));
  }
  turnCells(rect, turn, reduce, mirror) {
    this.change((library) => library.turnCells(rect, turn, reduce, mirror));
  }
  placeFloating({ column, row }, reduce, mirror) {
    this.change((library) => library.placeFloating(column, row, reduce, mirror));
  }
  // The part of the map a mirror copies from, copied onto its images.
  makeSymmetric(mirror) {
    this.change((library) => library.makeSymmetric(mirror));
  }

  // A picture's heights put into the map as ZRDPATCH does (128 x 64
  // bytes), or the fitted picture's: how many changed, or -1 (the
  // library's message says why; the map is as it was).
  importPicture(bytes, reduce) {
    this.guard();
    const before = this.library.heights();
    if (this.library.importPicture(bytes, reduce) < 0) {
      return -1;
    }
    return this.importDone(before);
  }
  importFitted(stretch, reduce) {
    this.guard();
    const before = this.library.heights();
    this.library.importFitted(stretch, reduce);
    return this.importDone(before);
  }
  importDone(before) {
    const step = stepBetween(before, this.library.heights());
    if (step) {
      this.history.record(step);
    }
    this.imported = this.library.message();
    this.announce("edited");
    return step ? step.cells.length : 0;
  }

  // The sea level as one step of its own; the same value is none.
  setSeaLevel(seaLevel) {
    this.guard();
    const before = this.library.seaLevel();
    if (seaLevel === before) {
      return;
    }
    this.library.setSeaLevel(seaLevel);
    this.history.record({ cells: new Int32Array(0), before: new Uint8Array(0), after: new Uint8Array(0),
      sea: [before, seaLevel] });
    this.imported = null;
    this.announce("edited");
  }

  // A stroke of a brush ({ size, shape, mirror }) with `paint` ({ kind,
  // level, reduce }: strokes.js), drawn as it goes and one step when it
  // is finished; cancelled, the map is as it was before it.
  stroke(brush, paint) {
    this.guard();
    const stroke = new Stroke(this.library, brush, paint, {
      painted: () => this.announce("edited"),
      finished: (step) => {
        this.stroking = null;
        if (step) {
          this.history.record(step);
          this.imported = null;
        }
        this.announce("edited");
      },
      cancelled: () => {
        this.stroking = null;
        this.announce("edited");
      },
    });
    this.stroking = stroke;
    return stroke;
  }

  undo() {
    this.guard();
    if (this.open && this.history.canUndo && !this.stroking) {
      this.history.undo((step) => this.apply(step, 0));
      this.imported = null;
      this.announce("edited");
    }
  }

  redo() {
    this.guard();
    if (this.open && this.history.canRedo && !this.stroking) {
      this.history.redo((step) => this.apply(step, 1));
      this.imported = null;
      this.announce("edited");
    }
  }

  // The map's file as it is now, with the state it is in: what a save
  // writes and then marks as saved, taken in one step.
  saving() {
    return { bytes: this.library.mapBytes(), state: this.history.current, serial: this.serial };
  }

  // What is open was saved as it stood at `state` (saving()'s), under
  // `name`, to `handle` where it was written in place.
  markSaved(state, name = this.name, handle = this.handle) {
    this.history.markSaved(state);
    this.name = name;
    this.handle = handle;
    this.announce("saved");
  }

  // Puts a step's cells and sea level in their state before (0) or after (1).
  apply(step, which) {
    const heights = which === 0 ? step.before : step.after;
    step.cells.forEach((index, i) => this.library.setHeight(Math.floor(index / ROWS), index % ROWS, heights[i]));
    if (step.sea) {
      this.library.setSeaLevel(step.sea[which]);
    }
  }
}
