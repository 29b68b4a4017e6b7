// One action at a time. A stroke, a pan, a pinch, an orbit of the 3D view:
// each begins here and ends here, and while one runs no other begins, and
// the keys that change the map (undo, redo, painting at the cell cursor)
// wait for it to end. This is what keeps a key from acting in the middle of
// a stroke, and a stroke from being split or lost.

export const ACTIONS = ["stroke", "pan", "pinch", "orbit"];

export class Actions {
  constructor() {
    this.current = null;  // { kind, owner } of the action running, or null
  }

  // Begins an action of `kind` for `owner` (a pointer id, or a key): true
  // when nothing else runs, or the same action already runs for the same
  // owner; false, and nothing begins, otherwise. A pinch may take over a
  // stroke or a pan that its first finger began: the caller cancels it.
  begin(kind, owner) {
    if (!ACTIONS.includes(kind)) {
      throw new Error(`unknown action ${kind}`);
    }
    if (this.current === null || (kind === "pinch" && this.current.kind !== "orbit")) {
      this.current = { kind, owner };
      return true;
    }
    return this.current.kind === kind && this.current.owner === owner;
  }

  // Whether `kind` runs now (for `owner`, when given).
  running(kind, owner) {
    return this.current !== null && this.current.kind === kind && (owner === undefined || this.current.owner === owner);
  }

  // Ends the action of `kind` if it runs (for `owner`, when given); any
  // other is left as it is.
  end(kind, owner) {
    if (this.running(kind, owner)) {
      this.current = null;
      return true;
    }
    return false;
  }

  // Whether an action runs: then the map changes only through it.
  get busy() {
    return this.current !== null;
  }
}
