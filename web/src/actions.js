// One action at a time. A stroke, a pan, a pinch, an orbit of the 3D view
// begin and end with the pointer; opening a map, importing a picture,
// making a new map, restoring a kept one and saving are the file actions,
// which run as promises. Each waits its turn: a file action asked for
// while a stroke runs begins once the stroke ends, no stroke begins while
// a file action runs or waits, and the keys that change the map (undo,
// redo, painting at the cell cursor) wait too. This is what keeps a save
// from writing half a stroke, and a stroke from being split or lost.

export const POINTER_ACTIONS = ["stroke", "pan", "pinch", "orbit"];
export const FILE_ACTIONS = ["open", "import", "new", "restore", "save"];

export class Actions {
  constructor() {
    this.current = null;  // { kind, owner } of the action running, or null
    this.waiting = [];    // the file actions to run, in order
  }

  // Begins a pointer action of `kind` for `owner` (a pointer id, or a
  // key): true when nothing else runs, or the same action
  // already runs for the same owner; false, and nothing begins, otherwise.
  // A pinch may take over a stroke or a pan that its first finger began:
  // the caller cancels it.
  begin(kind, owner) {
    if (!POINTER_ACTIONS.includes(kind)) {
      throw new Error(`unknown action ${kind}`);
    }
    if (this.current !== null && this.current.kind === kind && this.current.owner === owner) {
      return true;
    }
    const pointerRuns = this.current !== null && POINTER_ACTIONS.includes(this.current.kind);
    // (A file action waits only while another action runs: once none
    // does, the next file action begins at once.)
    if (this.current === null || (kind === "pinch" && pointerRuns && this.current.kind !== "orbit")) {
      this.current = { kind, owner };
      return true;
    }
    return false;
  }

  // Whether `kind` runs now (for `owner`, when given).
  running(kind, owner) {
    return this.current !== null && this.current.kind === kind && (owner === undefined || this.current.owner === owner);
  }

  // Ends the pointer action of `kind` if it runs (for `owner`, when
  // given); any other is left as it is. The next file action then begins.
  end(kind, owner) {
    if (!POINTER_ACTIONS.includes(kind) || !this.running(kind, owner)) {
      return false;
    }
    this.current = null;
    this.next();
    return true;
  }

  // Runs the file action `work()` (which may return a promise) in its
  // turn: resolves or rejects as it does.
  run(kind, work) {
    if (!FILE_ACTIONS.includes(kind)) {
      throw new Error(`unknown action ${kind}`);
    }
    return new Promise((resolve, reject) => {
      this.waiting.push({ kind, work, resolve, reject });
      this.next();
    });
  }

  next() {
    if (this.current !== null || this.waiting.length === 0) {
      return;
    }
    const action = this.waiting.shift();
    this.current = { kind: action.kind, owner: action };
    Promise.resolve().then(action.work).then(action.resolve, action.reject).finally(() => {
      this.current = null;
      this.next();
    });
  }

  // Whether an action runs: then the map changes only through it.
  get busy() {
    return this.current !== null;
  }
}
