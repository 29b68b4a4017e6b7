// The document: the map (through the library), its name, its undo history
// and whether it is saved. It changes only through these methods, and
// announces each change to its subscribers (the map view, the 3D view, the
// status, the legend, the controls), which redraw what they show of it:
//   "leaving"  another map is about to take this one's place
//   "opened"   another map, with no undo steps
//   "edited"   its cells or its sea level changed (a step, or a stroke as
//              it goes)
//   "saved"    what is open was saved
import { History } from "./history.js";
import { ROWS } from "./library.js";

// A name for a map no other map in this browser has.
function newId() {
  const bytes = crypto.getRandomValues(new Uint8Array(16));
  return Array.from(bytes, (byte) => byte.toString(16).padStart(2, "0")).join("");
}

export class MapDocument {
  constructor(library) {
    this.library = library;
    this.history = new History();
    this.open = false;
    this.name = "";
    this.id = "";          // names the map while it is open, where the browser keeps it
    this.time = 0;         // when it last changed (ms since 1970)
    this.handle = null;    // the file Save map writes in place, where the browser lets it
    this.imported = null;  // ZRDPATCH's "Changed N of 8192 heights." until the map changes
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

  get dirty() {
    return this.open && this.history.dirty;
  }

  // The library is about to take another map's bytes.
  leaving() {
    if (this.open) {
      this.announce("leaving");
    }
  }

  // The library has just taken another map's bytes: a file just opened, or
  // a map the browser kept (`kept`: its { id, time, saved }), unsaved
  // unless it was saved.
  opened(name, kept = null) {
    this.open = true;
    this.name = name;
    this.id = kept?.id ?? newId();
    this.time = kept?.time ?? Date.now();
    this.handle = null;
    this.imported = null;
    this.history.clear();
    if (kept && !kept.saved) {
      this.history.markUnsaved();
    }
    this.announce("opened");
  }

  // The map changed and goes on changing (a stroke): drawn, no step yet.
  touched() {
    this.announce("edited");
  }

  // A change is done: its step (null when it changed nothing) is recorded.
  record(step) {
    if (step) {
      this.history.record(step);
      this.imported = null;
    }
    this.announce("edited");
  }

  // An import is done: one step, and ZRDPATCH's line said until the next
  // change, even when it changed nothing.
  recordImport(step, line) {
    if (step) {
      this.history.record(step);
    }
    this.imported = line;
    this.announce("edited");
  }

  // The sea level as one step of its own; the same value is none.
  setSeaLevel(seaLevel) {
    const before = this.library.seaLevel();
    if (seaLevel === before) {
      return;
    }
    this.library.setSeaLevel(seaLevel);
    this.record({ cells: new Int32Array(0), before: new Uint8Array(0), after: new Uint8Array(0),
      sea: [before, seaLevel] });
  }

  undo() {
    if (this.open && this.history.canUndo) {
      this.history.undo((step) => this.apply(step, 0));
      this.imported = null;
      this.announce("edited");
    }
  }

  redo() {
    if (this.open && this.history.canRedo) {
      this.history.redo((step) => this.apply(step, 1));
      this.imported = null;
      this.announce("edited");
    }
  }

  // What is open was saved as it stood at `state` (history.current when
  // the save began), under `name`.
  markSaved(state = this.history.current, name = this.name) {
    this.history.markSaved(state);
    this.name = name;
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
