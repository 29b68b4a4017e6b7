// Undo and redo. A step keeps what it changed, never a copy of the map:
// the cells (cellIndex order) with their heights before and after, and the
// sea level before and after when it changed.

export const UNDO_STEPS = 200;

export class History {
  constructor(limit = UNDO_STEPS) {
    this.limit = limit;
    this.clear();
  }

  // A fresh map: no steps, and what is open counts as saved.
  clear() {
    this.undoSteps = [];
    this.redoSteps = [];
    this.nextId = 1;
    this.floorId = 0;  // the state below the oldest step kept
    this.savedId = 0;
  }

  // Records a step that has been done: { cells, before, after } and
  // perhaps { sea: [before, after] }.
  record(step) {
    step.id = this.nextId++;
    this.undoSteps.push(step);
    if (this.undoSteps.length > this.limit) {
      this.floorId = this.undoSteps.shift().id;
    }
    this.redoSteps = [];
  }

  get canUndo() {
    return this.undoSteps.length > 0;
  }

  get canRedo() {
    return this.redoSteps.length > 0;
  }

  // Undoes the last step with `apply(step, 0)`: its state before.
  undo(apply) {
    const step = this.undoSteps.pop();
    if (step) {
      apply(step, 0);
      this.redoSteps.push(step);
    }
  }

  // Does the next step again with `apply(step, 1)`: its state after.
  redo(apply) {
    const step = this.redoSteps.pop();
    if (step) {
      apply(step, 1);
      this.undoSteps.push(step);
    }
  }

  // Which state the map is in: the last step done, or the one below all.
  get current() {
    return this.undoSteps.length > 0 ? this.undoSteps[this.undoSteps.length - 1].id : this.floorId;
  }

  // What was saved is the state `id` (by default the current one): a
  // save that took a while counts for the state it wrote.
  markSaved(id = this.current) {
    this.savedId = id;
  }

  // What is open differs from every file: a map kept by the browser that
  // had unsaved changes.
  markUnsaved() {
    this.savedId = -1;
  }

  // Whether the map differs from what was last opened or saved.
  get dirty() {
    return this.current !== this.savedId;
  }
}
