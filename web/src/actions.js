// One action at a time: the one gate of every command of the page. A
// stroke, a pan, a pinch, an orbit of the 3D view begin and end with the
// pointer; the file commands (opening, importing, making a new map,
// restoring, saving, Save picture, Export) and the sea level run in their
// turn from a queue, as promises; the keys and buttons that edit what the
// page shows (undo and redo, the selection's commands, painting at the
// cell cursor) run at once, or not at all while another action runs. Each
// kind says whether it writes the map:
// the document takes a change only while an action that writes it runs,
// so a command that writes the map never runs during another action, and
// one that only reads it runs between them. That is what keeps a save
// from writing half a stroke, a sea level from landing in the middle of
// one, and a stroke from being split or lost.

// Each kind of action: `pointer` (it begins and ends with a pointer) and
// `writes` (it may change the map).
export const ACTIONS = {
  stroke: { pointer: true, writes: true },   // a tool's stroke, or a drag of the selection
  pan: { pointer: true, writes: false },
  pinch: { pointer: true, writes: false },
  orbit: { pointer: true, writes: false },
  open: { writes: true },
  import: { writes: true },
  new: { writes: true },
  restore: { writes: true },
  // Save map, Save picture and Export place a floating block first: what
  // they write is what the page shows.
  save: { writes: true },
  picture: { writes: true },
  export: { writes: true },
  sea: { writes: true },
  edit: { writes: true },    // undo, redo, a selection's edit, Make symmetric, painting at the cursor
  select: { writes: false },  // the selection and the floating block, which the map does not hold
};

const kindOf = (kind, pointer) => {
  if (!Object.hasOwn(ACTIONS, kind) || Boolean(ACTIONS[kind].pointer) !== pointer) {
    throw new Error(`unknown action ${kind}`);
  }
  return ACTIONS[kind];
};

export class Actions {
  constructor() {
    this.current = null;  // { kind, owner } of the action running, or null
    this.waiting = [];    // the queued actions to run, in order
  }

  // Begins a pointer action of `kind` for `owner` (a pointer id, or a
  // key): true when nothing else runs, or the same action
  // already runs for the same owner; false, and nothing begins, otherwise.
  // A pinch may take over a stroke or a pan that its first finger began:
  // the caller cancels it.
  begin(kind, owner) {
    kindOf(kind, true);
    if (this.current !== null && this.current.kind === kind && this.current.owner === owner) {
      return true;
    }
    const pointerRuns = this.current !== null && ACTIONS[this.current.kind].pointer;
    // (A queued action waits only while another action runs: once none
    // does, the next one begins at once.)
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
  // given); any other is left as it is. The next queued action then begins.
  end(kind, owner) {
    if (!Object.hasOwn(ACTIONS, kind) || !ACTIONS[kind].pointer || !this.running(kind, owner)) {
      return false;
    }
    this.current = null;
    this.next();
    return true;
  }

  // Runs `work()` (which may return a promise) as an action of `kind` in
  // its turn: resolves or rejects as it does.
  run(kind, work) {
    kindOf(kind, false);
    return new Promise((resolve, reject) => {
      this.waiting.push({ kind, work, resolve, reject });
      this.next();
    });
  }

  // Runs `work()` at once as an action of `kind` when no other runs (true),
  // or refuses it (false): for the keys and buttons that act on what the
  // page shows now (undo, a selection's edit, painting at the cursor),
  // which would surprise if they acted once a stroke or a dialog is over.
  now(kind, work) {
    kindOf(kind, false);
    if (this.current !== null) {
      return false;
    }
    this.current = { kind, owner: work };
    try {
      work();
    } finally {
      this.current = null;
      this.next();
    }
    return true;
  }

  next() {
    if (this.current !== null || this.waiting.length === 0) {
      return;
    }
    const action = this.waiting.shift();
    this.current = { kind: action.kind, owner: action };
    // Over before it answers, so that whoever waited for it finds the
    // queue free.
    const over = () => {
      this.current = null;
      this.next();
    };
    Promise.resolve().then(action.work).then((value) => {
      over();
      action.resolve(value);
    }, (error) => {
      over();
      action.reject(error);
    });
  }

  // Whether an action runs: then the map changes only through it.
  get busy() {
    return this.current !== null;
  }

  // Whether the action running may change the map.
  get writing() {
    return this.current !== null && ACTIONS[this.current.kind].writes;
  }
}
