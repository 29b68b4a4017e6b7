// Keeps the open map in the browser (store.js) after every change, within
// a second and never in the middle of a stroke, so that a crashed tab, a
// killed browser or a cancelled download loses nothing. The tab holds a
// lock named after the map it has open, so that no other tab offers that
// map back as left behind. Where the browser keeps nothing, one notice says
// so, and the page works on.
import { MAX_KEPT_MAP, keepable, toForget, toRestore, recentMaps } from "./keeping.js";
import { openStore } from "./store.js";
import { measure } from "./timing.js";

const DELAY = 250;      // ms after a change before it is kept
const LOCK = "zrdedit-map-";
export const NO_COPY = "This browser keeps no copy of your work: save often.";

// The ids of the maps open in some tab, or null where the browser cannot
// tell (no Web Locks).
async function heldIds() {
  if (!navigator.locks) {
    return null;
  }
  const { held } = await navigator.locks.query();
  return new Set(held.map((lock) => lock.name).filter((name) => name.startsWith(LOCK))
    .map((name) => name.slice(LOCK.length)));
}

// `page`: { library, doc }; `busy()` whether an action (a stroke) runs;
// `notice`, the element that says what is not kept.
export function createKeeper({ library, doc }, busy, notice) {
  let store = null;
  let failed = false;
  let timer = 0;
  let running = null;     // the store being written
  let again = false;      // a change came while it was
  let releaseLock = null;
  let tailFor = "";       // the map whose tail is yet to be kept
  let tailToKeep = null;
  let lockedId = null;

  function say(text) {
    notice.textContent = text;
    notice.hidden = text === "";
  }

  function fail() {
    failed = true;
    store = null;
    say(NO_COPY);
  }

  // The maps open in some tab; where the browser cannot tell, this tab's.
  async function held() {
    return (await heldIds()) ?? new Set(doc.open ? [doc.id] : []);
  }

  // Holds the lock of the map now open, letting go of the last one's.
  function lock() {
    if (lockedId === doc.id || !navigator.locks) {
      return;
    }
    releaseLock?.();
    lockedId = doc.id;
    releaseLock = null;
    navigator.locks.request(LOCK + doc.id, () => new Promise((release) => {
      if (lockedId === doc.id) {
        releaseLock = release;
      } else {
        release();  // another map was opened while the lock was on its way
      }
    }));
  }

  // Writes the map as it is now: its whole file, as Save map writes it.
  // The bytes are taken at once; they are written once `after` (a store
  // still being written) is done, so that stores land in their order.
  async function keepNow(left = false, after = null) {
    const record = { id: doc.id, name: doc.name, size: library.mapSize(), saved: !doc.dirty, left, time: doc.time };
    if (!keepable(record.size)) {
      say(`${doc.name} is larger than the ${MAX_KEPT_MAP / 1e6} MB of a map this browser keeps: save it often.`);
      return;
    }
    const start = performance.now();
    const head = library.mapHead();  // the map as it is now, whatever comes while it is written
    // For the benchmark (web/bench): the copy, which holds up the page, and
    // the whole store, which does not.
    measure("zrdedit-keep-copy", start);
    const tail = tailFor === doc.id ? tailToKeep : null;
    if (store === null) {
      return;
    }
    try {
      await after;
      const open = await held();
      open.add(record.id);
      const others = (await store.records()).filter((kept) => kept.id !== record.id);
      await store.keep(record, head, tail, toForget([...others, record], open));
      measure("zrdedit-keep", start);
      if (tail !== null && tailToKeep === tail) {
        tailToKeep = null;  // kept: the map's next stores write its head alone
      }
      if (!failed && notice.textContent === NO_COPY) {
        say("");
      }
    } catch {
      fail();
    }
  }

  // Runs a store; `running` is the last one begun until it is done.
  function run(work) {
    const current = work.finally(() => {
      if (running === current) {
        running = null;
      }
      if (again) {
        again = false;
        schedule();
      }
    });
    running = current;
    return current;
  }

  function schedule() {
    if (timer !== 0 || store === null) {
      return;
    }
    timer = setTimeout(() => {
      timer = 0;
      if (!doc.open) {
        return;
      }
      if (running) {
        again = true;  // kept again once the last store is written
      } else if (busy()) {
        schedule();    // kept once the stroke is done
      } else {
        run(keepNow());
      }
    }, DELAY);
  }

  doc.subscribe((change) => {
    if (change === "leaving") {
      // Another map takes this one's place: its changes are kept (to be
      // found under Recent maps), though not offered back as left behind.
      if (doc.dirty && store !== null) {
        clearTimeout(timer);
        timer = 0;
        run(keepNow(true, running?.catch(() => {})));
      }
      return;
    }
    if (change === "opened") {
      lock();
      // What follows the map in its file is copied once, when it opens,
      // and kept with its first store.
      tailFor = doc.id;
      tailToKeep = keepable(library.mapSize()) ? library.mapTail() : null;
      if (!failed) {
        say("");
      }
    }
    schedule();
  });

  return {
    // Opens the browser's store; where it cannot be had, says so.
    async start() {
      try {
        store = await openStore();
      } catch {
        fail();
      }
    },
    get keeping() {
      return store !== null;
    },
    // Unsaved maps left by tabs that are no longer open, newest first.
    async leftBehind() {
      if (store === null) {
        return [];
      }
      try {
        return toRestore(await store.records(), await held());
      } catch {
        return [];
      }
    },
    // The maps kept, newest first.
    async recent() {
      if (store === null) {
        return [];
      }
      try {
        return recentMaps(await store.records());
      } catch {
        return [];
      }
    },
    // Whether the map kept as `id` is open in another tab.
    async openElsewhere(id) {
      return id !== doc.id && (await held()).has(id);
    },
    file: (id) => store?.file(id),
    forget: (id) => store?.remove(id),
  };
}
