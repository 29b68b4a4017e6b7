// Keeps the open map in the browser (kept-database.js) after every change,
// within a second and never in the middle of a stroke, so that a crashed
// tab, a killed browser or a cancelled download loses nothing.
//
// A change is taken as a copy of the map (a snapshot) when it is kept,
// and the snapshots wait in order, one per map, until the database has
// them: a map that another map replaces is taken at once, before the
// library lets it go, and written when its turn comes. A write that fails
// (a full disk, a database the browser closed) is tried again with a
// growing pause, the database opened again where it was closed, and the
// notice says what happened until a write works again.
//
// The tab holds a lock named after the map it has open, so that no other
// tab offers that map back as left behind, nor lets it be removed.
import { MAX_KEPT_MAP, keepable, recentMaps, toForget, toRestore } from "./kept-rules.js";
import { openKeptDatabase } from "./kept-database.js";
import { measure } from "./timing.js";

const LOCK = "zrdedit-map-";
export const NO_COPY = "This browser keeps no copy of your work: save often.";
const PAUSES = [1000, 2000, 5000, 10000, 30000];  // ms before each try after a failure

// Why a write failed, in the notice's words.
export function failureNotice(error) {
  if (error?.name === "QuotaExceededError") {
    return "The last change could not be kept: the disk is full. Keeping goes on when there is room.";
  }
  if (error?.name === "InvalidStateError") {
    return "The last change could not be kept: the browser closed its store. Keeping goes on when it opens again.";
  }
  return `The last change could not be kept (${error?.message || error}). Keeping tries again.`;
}

// `doc` the document; `notice` the element that says what is not kept.
// `options` for tests: openDatabase, locks, delay (ms after a change
// before it is kept), pauses (ms before each try after a failure).
export function createAutosave(doc, notice, options = {}) {
  const {
    openDatabase = openKeptDatabase,
    locks = globalThis.navigator?.locks,
    delay = 250,
    pauses = PAUSES,
  } = options;
  let database = null;
  let opening = null;     // the database on its way
  let unavailable = false;  // the browser keeps nothing at all
  let timer = 0;          // a change waits this long before it is taken
  let changed = false;    // the open map changed since it was last taken
  const pending = new Map();  // id -> the map's last snapshot not yet written
  let writing = null;     // the writes under way
  let failures = 0;       // writes failed since the last one that worked
  let retry = 0;          // the timer of the next try
  let tail = null;        // { id, blob }: what follows the open map in its file
  // The locks this tab holds or has asked for, by map id: a token each,
  // given its release() once the lock is granted.
  const mine = new Map();
  const idle = [];        // resolves of whenKept()
  let started = false;    // start() was called: the database may be opened

  function say(text) {
    notice.textContent = text;
    notice.hidden = text === "";
  }

  // The maps open in some tab; where the browser cannot tell (no Web
  // Locks), this tab's.
  async function held() {
    if (!locks) {
      return new Set(doc.open ? [doc.id] : []);
    }
    const { held: all } = await locks.query();
    return new Set(all.map((lock) => lock.name).filter((name) => name.startsWith(LOCK))
      .map((name) => name.slice(LOCK.length)));
  }

  // Holds the lock of the map now open, and lets go of every other: each
  // lock is asked for, granted and released by its map's id, so that a
  // grant that comes late, after another map was opened, is let go of.
  function lock() {
    if (!locks) {
      return;
    }
    for (const [id, token] of mine) {
      if (!doc.open || id !== doc.id) {
        mine.delete(id);
        token.release?.();
      }
    }
    if (doc.open && !mine.has(doc.id)) {
      const id = doc.id;
      const token = {};
      mine.set(id, token);
      locks.request(LOCK + id, () => new Promise((release) => {
        if (mine.get(id) === token) {
          token.release = release;
        } else {
          release();  // another map was opened while the lock was on its way
        }
      })).catch(() => mine.get(id) === token && mine.delete(id));
    }
  }

  // Takes the lock of the map kept as `id` now, if no tab holds it: true
  // when this tab has it (until another map than that one is open), false
  // when another tab has it open.
  function claim(id) {
    if (!locks || mine.get(id)?.release) {
      return Promise.resolve(true);
    }
    return new Promise((resolve) => {
      const token = {};
      locks.request(LOCK + id, { ifAvailable: true }, (granted) => {
        if (granted === null) {
          resolve(false);
          return undefined;
        }
        return new Promise((release) => {
          token.release = release;
          mine.set(id, token);
          resolve(true);
        });
      }).catch(() => resolve(false));
    });
  }

  // Takes the open map as it is now, to be written in its turn. `left`:
  // its tab moves on from it by choice.
  function take(left = false) {
    clearTimeout(timer);
    timer = 0;
    changed = false;
    if (!doc.open) {
      return;
    }
    const size = doc.size;
    if (!keepable(size)) {
      say(`${doc.name} is larger than the ${MAX_KEPT_MAP / 1e6} MB of a map this browser keeps: save it often.`);
      return;
    }
    const start = performance.now();
    const snapshot = {
      record: { id: doc.id, name: doc.name, size, saved: !doc.dirty, left, time: doc.time },
      head: doc.head(),
      tail: tail.blob,
      // A file handle is kept where the browser can keep one (a stand-in
      // for one cannot be).
      handle: globalThis.FileSystemHandle && doc.handle instanceof FileSystemHandle ? doc.handle : null,
    };
    // For the benchmark (web/bench): the copy, which holds up the page.
    measure("zrdedit-keep-copy", start);
    pending.delete(snapshot.record.id);
    pending.set(snapshot.record.id, snapshot);
    write();
  }

  // Writes what is pending, one snapshot after another, unless a write
  // runs, the database is not open, or a failed one waits for its retry.
  function write() {
    if (writing !== null || database === null || retry !== 0) {
      if (started && database === null && !unavailable && opening === null && retry === 0 && pending.size > 0) {
        reopen();
      }
      return;
    }
    writing = writeAll().finally(() => {
      writing = null;
      if (pending.size > 0) {
        write();
      } else if (retry === 0 && !changed) {
        idle.splice(0).forEach((resolve) => resolve());
      }
    });
  }

  async function writeAll() {
    while (pending.size > 0 && database !== null) {
      const [id, snapshot] = pending.entries().next().value;
      const start = performance.now();
      try {
        const open = await held();
        open.add(id);
        const others = (await database.records()).filter((kept) => kept.id !== id);
        await database.keep(snapshot.record, snapshot.head, snapshot.tail, snapshot.handle,
          toForget([...others, snapshot.record], open));
      } catch (error) {
        failed(error);
        return;
      }
      if (pending.get(id) === snapshot) {
        pending.delete(id);
      }
      // For the benchmark (web/bench): the whole write, which does not
      // hold up the page.
      measure("zrdedit-keep", start);
      if (failures > 0 || notice.textContent === NO_COPY) {
        failures = 0;
        say("");
      }
    }
  }

  function failed(error) {
    failures += 1;
    say(failureNotice(error));
    if (database?.closed) {
      database = null;  // opened again for the next try
    }
    retry = setTimeout(() => {
      retry = 0;
      write();
    }, pauses[Math.min(failures, pauses.length) - 1]);
  }

  // Opens the database again after the browser closed it, or after it
  // could not be opened.
  function reopen() {
    opening = openDatabase().then((opened) => {
      database = opened;
    }, (error) => {
      failed(error);
    }).finally(() => {
      opening = null;
      write();
    });
    return opening;
  }

  function schedule() {
    changed = true;
    if (timer !== 0) {
      return;
    }
    timer = setTimeout(function tick() {
      timer = 0;
      if (doc.stroking) {
        timer = setTimeout(tick, delay);  // taken once the stroke is done
      } else {
        take(false);
      }
    }, delay);
  }

  doc.subscribe((change) => {
    if (change === "leaving") {
      // Another map takes this one's place: what it has not kept yet is
      // taken now, before the library lets it go. Unsaved changes are kept
      // (to be found under Recent maps), though not offered back as left
      // behind.
      if (changed || doc.dirty) {
        take(doc.dirty);
      }
      return;
    }
    if (change === "stayed") {
      // The map that was to take its place could not be opened: this one
      // is open still, and kept as such.
      lock();
      if (changed || doc.dirty) {
        take(false);
      }
      return;
    }
    if (change === "opened") {
      lock();
      // What follows the map in its file is copied once, when it opens.
      tail = { id: doc.id, blob: keepable(doc.size) ? doc.tail() : null };
    }
    schedule();
  });

  // What is pending is taken and written when the page goes away or is
  // hidden (a phone's browser may be ended without another word).
  const leave = () => {
    if (changed && !doc.stroking) {
      take(false);
    }
  };
  globalThis.addEventListener?.("pagehide", leave);
  globalThis.document?.addEventListener("visibilitychange", () => {
    if (document.visibilityState === "hidden") {
      leave();
    }
  });

  // The database, opened again where the browser closed it (its data
  // cleared, a newer page's upgrade), or the reason it cannot be had.
  async function opened() {
    if (database?.closed) {
      database = null;
    }
    if (database !== null) {
      return database;
    }
    if (unavailable) {
      return null;
    }
    await (opening ?? reopen());
    if (database === null) {
      throw new Error("the browser's store of maps cannot be opened");
    }
    return database;
  }

  // `work(database)` over the database, tried once more on a database
  // opened again when the browser closed it in the meantime.
  async function reading(work, fallback) {
    for (let tries = 0; ; ++tries) {
      const kept = await opened();
      if (kept === null) {
        return fallback;
      }
      try {
        return await work(kept);
      } catch (error) {
        if (tries > 0 || !(kept.closed || error?.name === "InvalidStateError")) {
          throw error;
        }
        kept.closed = true;
      }
    }
  }

  return {
    // Opens the browser's store; where it cannot be had at all, says so.
    // What changed before it opened is kept then.
    async start() {
      started = true;
      opening = openDatabase().then((opened) => {
        database = opened;
      }, () => {
        unavailable = true;
        say(NO_COPY);
      }).finally(() => {
        opening = null;
      });
      await opening;
      write();
    },
    // Whether the browser keeps maps at all.
    get keeping() {
      return !unavailable;
    },
    // Resolves once everything taken so far is written (for the tests).
    whenKept() {
      return pending.size === 0 && writing === null && retry === 0 && !changed ? Promise.resolve()
        : new Promise((resolve) => idle.push(resolve));
    },
    // Unsaved maps left by tabs that are no longer open, newest first. A
    // store that cannot be read rejects, with the reason.
    async leftBehind() {
      const records = await reading((kept) => kept.records(), []);
      return toRestore(records, await held());
    },
    // The maps kept, newest first.
    async recent() {
      return recentMaps(await reading((kept) => kept.records(), []));
    },
    // Whether the map kept as `id` is open in some tab, this one's included.
    async heldByATab(id) {
      return (await held()).has(id);
    },
    claim,
    file: (id) => reading((kept) => kept.file(id)),
    handle: (id) => reading((kept) => kept.handle(id)),
    // Lets go of the map kept as `id` unless a tab has it open (holding
    // its lock while it is removed, so that no tab opens it meanwhile):
    // whether it was removed.
    async forget(id) {
      const remove = () => reading((kept) => kept.remove(id));
      if (!locks) {
        await remove();
        return true;
      }
      return locks.request(LOCK + id, { ifAvailable: true }, async (granted) => {
        if (granted === null) {
          return false;
        }
        await remove();
        return true;
      });
    },
  };
}
