// Keeping the work in the browser, without a browser: the document and the
// keeping over a fake IndexedDB (each test its own), with Web Locks
// shared by the "tabs" of a test, and writes that fail or wait on demand.
import assert from "node:assert/strict";
import { test } from "node:test";

import { createAutosave, failureNotice } from "../src/autosave.js";
import { MapDocument } from "../src/document.js";
import { VERSION, openKeptDatabase } from "../src/kept-database.js";

let fake = null;
try {
  fake = await import("fake-indexeddb");
} catch {
  // Not installed (npm ci in web/ installs it): these tests are skipped,
  // and in CI that is a failure.
}
const skip = fake === null ? "fake-indexeddb is not installed (npm ci in web/)" : false;
if (skip && process.env.CI) {
  throw new Error(`${skip}, and CI needs it`);
}

const HEAD = 40988;

// A stand-in for the library's map: the first 8192 bytes of the file play
// the heights; the file may have a tail after its first 40,988 bytes.
function fakeLibrary() {
  let bytes = new Uint8Array(0);
  return {
    load(data) {
      bytes = data.slice();
      return true;
    },
    mapSize: () => bytes.length,
    mapBytes: () => bytes.slice(),
    mapHead: () => new Blob([bytes.slice(0, HEAD)]),
    mapTail: () => new Blob([bytes.slice(HEAD)]),
    heights: () => bytes.slice(0, 8192),
    paintCells({ column, row, columns, rows }, tool, level) {
      for (let c = column; c < column + columns; ++c) {
        for (let r = row; r < row + rows; ++r) {
          bytes[c * 64 + r] = level;
        }
      }
    },
  };
}

// A map file: `fill` in its heights, and a tail of `tail` bytes.
function mapFile(fill, tail = 0) {
  const bytes = new Uint8Array(HEAD + tail).fill(fill, 0, 8192);
  bytes.fill(0xAB, HEAD);
  return bytes;
}

// Web Locks as the browser has them, shared by the tabs of one test: each
// name held by one request at a time, the others waiting in order;
// `ifAvailable` is granted at once or called with null.
function fakeLocks() {
  const held = new Set();
  const waiting = new Map();  // name -> grants waiting, in order
  function grant(name, callback) {
    held.add(name);
    return Promise.resolve().then(() => callback({ name })).finally(() => {
      held.delete(name);
      const next = waiting.get(name)?.shift();
      next?.();
    });
  }
  return {
    async query() {
      return { held: [...held].map((name) => ({ name })) };
    },
    request(name, options, callback = options) {
      if (held.has(name)) {
        if (options.ifAvailable) {
          return Promise.resolve().then(() => callback(null));
        }
        return new Promise((resolve, reject) => {
          const queue = waiting.get(name) ?? [];
          queue.push(() => grant(name, callback).then(resolve, reject));
          waiting.set(name, queue);
        });
      }
      return grant(name, callback);
    },
  };
}

// A tab: its document, its keeping and its notice. `wrap(database)` may
// change the database the keeping opens.
function tab(factory, locks, wrap = (database) => database) {
  const doc = new MapDocument(fakeLibrary());
  const notice = { textContent: "", hidden: true };
  const autosave = createAutosave(doc, notice, {
    openDatabase: async () => wrap(await openKeptDatabase(factory)),
    locks, delay: 5, pauses: [10, 20, 40],
  });
  return { doc, notice, autosave };
}

async function bytesOf(blob) {
  return blob === undefined ? undefined : new Uint8Array(await blob.arrayBuffer());
}

// Makes the database's next write fail with `error` (its transaction is
// aborted, as the browser aborts it when the disk is full).
function failNextWrite(database, error) {
  const transaction = database.transaction.bind(database);
  let fail = true;
  database.transaction = (mode) => {
    const started = transaction(mode);
    if (fail && mode === "readwrite") {
      fail = false;
      Object.defineProperty(started, "error", { get: () => error, set() {}, configurable: true });
      queueMicrotask(() => started.abort());
    }
    return started;
  };
  return database;
}

const quota = () => new DOMException("the disk is full", "QuotaExceededError");

test("a write is done only once the database has it, and a failed one is an error", { skip }, async () => {
  const database = failNextWrite(await openKeptDatabase(new fake.IDBFactory()), quota());
  const record = { id: "a", name: "a.zrd", size: HEAD, saved: true, left: false, time: 1 };
  await assert.rejects(database.keep(record, new Blob([mapFile(1)]), new Blob([])), { name: "QuotaExceededError" });
  assert.deepEqual(await database.records(), [], "nothing of the failed write");
  await database.keep(record, new Blob([mapFile(2)]), new Blob([]));
  assert.deepEqual((await database.records()).map((kept) => kept.id), ["a"]);
  assert.equal((await bytesOf(await database.file("a")))[0], 2);
});

test("a map removed by another tab is kept whole again with its next change", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const locks = fakeLocks();
  const { doc, autosave } = tab(factory, locks);
  await autosave.start();
  doc.load(mapFile(3, 100), "island.zrd");
  await autosave.whenKept();
  // Recent maps in another tab removes it.
  await (await openKeptDatabase(factory)).remove(doc.id);
  doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 9);
  await autosave.whenKept();
  const file = await bytesOf(await autosave.file(doc.id));
  assert.ok(file, "the whole file is kept again");
  assert.equal(file.length, HEAD + 100, "with its tail");
  assert.equal(file[0], 9);
  assert.equal(file[HEAD + 99], 0xAB);
});

test("a full disk is said, and keeping goes on once there is room", { skip }, async () => {
  const factory = new fake.IDBFactory();
  let database = null;
  const { doc, notice, autosave } = tab(factory, fakeLocks(), (opened) => {
    database = opened;
    return opened;
  });
  await autosave.start();
  doc.load(mapFile(1), "island.zrd");
  await autosave.whenKept();
  failNextWrite(database, quota());
  doc.paintCells({ column: 5, row: 5, columns: 2, rows: 2 }, 0, 7);
  // The failed write is said, then tried again after a pause.
  while (notice.textContent === "") {
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  assert.equal(notice.textContent, failureNotice(quota()));
  assert.match(notice.textContent, /the disk is full/);
  assert.equal(notice.hidden, false);
  await autosave.whenKept();
  assert.equal(notice.textContent, "", "the notice goes once a write works");
  assert.equal((await bytesOf(await autosave.file(doc.id)))[5 * 64 + 5], 7, "the change is kept");
  assert.deepEqual((await autosave.recent()).map((kept) => kept.name), ["island.zrd"], "Recent maps still lists it");
  doc.paintCells({ column: 9, row: 9, columns: 1, rows: 1 }, 0, 4);
  await autosave.whenKept();
  assert.equal((await bytesOf(await autosave.file(doc.id)))[9 * 64 + 9], 4, "and keeping goes on");
});

test("a database the browser closed is opened again for the next write", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const databases = [];
  const { doc, notice, autosave } = tab(factory, fakeLocks(), (opened) => {
    databases.push(opened);
    return opened;
  });
  await autosave.start();
  doc.load(mapFile(1), "island.zrd");
  await autosave.whenKept();
  // A newer page asks for the database: this one lets go of it.
  databases[0].database.onversionchange();
  doc.paintCells({ column: 1, row: 1, columns: 1, rows: 1 }, 0, 6);
  await autosave.whenKept();
  assert.equal(databases.length, 2, "opened again");
  assert.equal(notice.textContent, "");
  assert.equal((await bytesOf(await autosave.file(doc.id)))[65], 6);
});

test("a store that cannot be read says so, rather than offering nothing", { skip }, async () => {
  const { autosave } = tab(new fake.IDBFactory(), fakeLocks(), (opened) => {
    opened.records = async () => {
      throw new DOMException("the disk could not be read", "UnknownError");
    };
    return opened;
  });
  await autosave.start();
  await assert.rejects(autosave.leftBehind(), /could not be read/);
  await assert.rejects(autosave.recent(), /could not be read/);
  assert.equal(autosave.keeping, true, "the browser keeps maps: it failed to read them");
  const none = createAutosave(new MapDocument(fakeLibrary()), { textContent: "", hidden: true },
    { openDatabase: () => Promise.reject(new Error("no IndexedDB")), locks: fakeLocks() });
  await none.start();
  assert.equal(none.keeping, false);
  assert.deepEqual(await none.recent(), [], "a browser that keeps nothing has nothing to list");
});

test("a database of the first version, with kept maps, is brought up to date and keeps them", { skip }, async () => {
  const factory = new fake.IDBFactory();
  // The first version's schema and one kept map, as the page of that
  // version wrote them.
  await new Promise((resolve, reject) => {
    const request = factory.open("zrdedit", 1);
    request.onupgradeneeded = () => {
      const database = request.result;
      database.createObjectStore("maps", { keyPath: "id" }).put(
        { id: "old", name: "old.zrd", size: HEAD, saved: false, left: false, time: 5 });
      database.createObjectStore("heads").put(new Blob([mapFile(8)]), "old");
      database.createObjectStore("tails").put(new Blob([]), "old");
    };
    request.onsuccess = () => {
      request.result.close();
      resolve();
    };
    request.onerror = () => reject(request.error);
  });
  assert.ok(VERSION > 1);
  const { doc, autosave } = tab(factory, fakeLocks());
  await autosave.start();
  assert.deepEqual((await autosave.leftBehind()).map((kept) => kept.id), ["old"], "offered back as before");
  assert.equal((await bytesOf(await autosave.file("old")))[0], 8);
  assert.equal(await autosave.handle("old"), undefined, "the new store is there, empty");
  doc.load(mapFile(2), "new.zrd");
  await autosave.whenKept();
  assert.deepEqual((await autosave.recent()).map((kept) => kept.id).sort(), [doc.id, "old"].sort());
});

test("a change made before keeping started is kept once it starts", { skip }, async () => {
  const { doc, autosave } = tab(new fake.IDBFactory(), fakeLocks());
  doc.load(mapFile(1), "early.zrd");
  doc.paintCells({ column: 2, row: 0, columns: 1, rows: 1 }, 0, 5);
  await new Promise((resolve) => setTimeout(resolve, 20));
  await autosave.start();
  await autosave.whenKept();
  assert.equal((await bytesOf(await autosave.file(doc.id)))[128], 5);
  assert.equal((await autosave.recent())[0].saved, false);
});

test("nothing is taken in the middle of a stroke; the stroke is kept once it ends", { skip }, async () => {
  const library = fakeLibrary();
  const doc = new MapDocument(library);
  const notice = { textContent: "", hidden: true };
  let writes = 0;
  const autosave = createAutosave(doc, notice, {
    openDatabase: async () => {
      const database = await openKeptDatabase(new fake.IDBFactory());
      const keep = database.keep.bind(database);
      database.keep = (...args) => {
        writes += 1;
        return keep(...args);
      };
      return database;
    },
    locks: fakeLocks(), delay: 5,
  });
  await autosave.start();
  doc.load(mapFile(1), "island.zrd");
  await autosave.whenKept();
  const before = writes;
  // A stroke, as the document makes one: changed and announced as it goes.
  doc.stroking = {};
  library.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 9);
  doc.announce("edited");
  await new Promise((resolve) => setTimeout(resolve, 40));
  assert.equal(writes, before, "no write while the stroke runs");
  doc.stroking = null;
  doc.announce("edited");
  await autosave.whenKept();
  assert.equal(writes, before + 1);
  assert.equal((await bytesOf(await autosave.file(doc.id)))[0], 9);
});

test("a map's last state is kept though another map opens while it is being written", { skip }, async () => {
  const factory = new fake.IDBFactory();
  let release = null;
  const { doc, autosave } = tab(factory, fakeLocks(), (database) => {
    const keep = database.keep.bind(database);
    let first = true;
    // The first write waits (a slow disk) until the test lets it go.
    database.keep = async (...args) => {
      if (first) {
        first = false;
        await new Promise((resolve) => {
          release = resolve;
        });
      }
      return keep(...args);
    };
    return database;
  });
  await autosave.start();
  doc.load(mapFile(1), "island.zrd");
  const island = doc.id;
  while (release === null) {
    await new Promise((resolve) => setTimeout(resolve, 1));
  }
  // Two cells painted and saved while the first write is under way, then
  // another map.
  doc.paintCells({ column: 3, row: 3, columns: 1, rows: 2 }, 0, 12);
  doc.markSaved(doc.history.current, "island.zrd");
  doc.load(mapFile(4), "other.zrd");
  release();
  await autosave.whenKept();
  const kept = await bytesOf(await autosave.file(island));
  assert.equal(kept[3 * 64 + 3], 12, "the painted cells are kept");
  assert.equal(kept[3 * 64 + 4], 12);
  const records = await autosave.recent();
  assert.deepEqual(records.map((record) => record.name).sort(), ["island.zrd", "other.zrd"]);
  assert.equal(records.find((record) => record.id === island).saved, true, "as saved");
});

test("a map open in another tab opens under a new id, and both are kept apart", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const locks = fakeLocks();
  const first = tab(factory, locks);
  const second = tab(factory, locks);
  await first.autosave.start();
  await second.autosave.start();
  first.doc.load(mapFile(1), "island.zrd");
  await first.autosave.whenKept();
  const id = first.doc.id;
  assert.equal(await first.autosave.claim(id), true, "this tab's own map is its own");
  assert.equal(await second.autosave.claim(id), false, "another tab has it");
  assert.equal(await second.autosave.heldByATab(id), true, "so Remove is not offered for it");
  assert.equal(await second.autosave.forget(id), false, "nor done");
  assert.ok(await second.autosave.file(id), "it stays kept");
  // The second tab opens it from Recent maps: a copy of its own.
  const file = await second.autosave.file(id);
  second.doc.load(await bytesOf(file), "island.zrd", { id: undefined, time: 1, saved: true });
  assert.notEqual(second.doc.id, id);
  second.doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 20);
  first.doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 10);
  await Promise.all([first.autosave.whenKept(), second.autosave.whenKept()]);
  assert.equal((await bytesOf(await first.autosave.file(id)))[0], 10);
  assert.equal((await bytesOf(await first.autosave.file(second.doc.id)))[0], 20);
  assert.equal((await first.autosave.recent()).length, 2);
});

// Lets the tabs' locks and writes settle.
const settle = () => new Promise((resolve) => setTimeout(resolve, 20));
const heldNames = async (locks) => (await locks.query()).held.map((lock) => lock.name.replace("zrdedit-map-", "")).sort();

test("a kept map is claimed in the open's turn: the tab that comes second opens a copy", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const locks = fakeLocks();
  const first = tab(factory, locks);
  const second = tab(factory, locks);
  const third = tab(factory, locks);
  await Promise.all([first.autosave.start(), second.autosave.start(), third.autosave.start()]);
  // A map kept by a tab that is gone.
  third.doc.load(mapFile(1), "island.zrd");
  await third.autosave.whenKept();
  const id = third.doc.id;
  third.doc.load(mapFile(2), "other.zrd");
  await settle();
  // The second tab takes it while the first one's open still waits on a
  // question; the first one's turn comes then, and it opens a copy.
  assert.equal(await second.autosave.claim(id), true);
  second.doc.load(mapFile(1), "island.zrd", { id, time: 1, saved: true });
  assert.equal(await first.autosave.claim(id), false);
  first.doc.load(mapFile(1), "island.zrd", { id: undefined, time: 1, saved: false });
  second.doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 20);
  first.doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 10);
  await Promise.all([first.autosave.whenKept(), second.autosave.whenKept()]);
  assert.notEqual(first.doc.id, id);
  assert.equal((await bytesOf(await first.autosave.file(id)))[0], 20, "the map holds the second tab's work");
  assert.equal((await bytesOf(await first.autosave.file(first.doc.id)))[0], 10, "the copy the first tab's");
  // The lock claimed goes once the second tab opens another map.
  second.doc.load(mapFile(3), "w.zrd");
  await settle();
  assert.deepEqual(await heldNames(locks), [first.doc.id, second.doc.id, third.doc.id].sort());
});

test("a lock granted late, after another map opened, is let go of: each map's lock by its id", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const locks = fakeLocks();
  const first = tab(factory, locks);
  const second = tab(factory, locks);
  await Promise.all([first.autosave.start(), second.autosave.start()]);
  first.doc.load(mapFile(1), "x.zrd");
  await settle();
  const x = first.doc.id;
  // The second tab opens X while the first holds it (its lock waits), then Y.
  second.doc.load(mapFile(1), "x.zrd", { id: x, time: 1, saved: true });
  second.doc.load(mapFile(2), "y.zrd");
  const y = second.doc.id;
  await settle();
  assert.deepEqual(await heldNames(locks), [x, y].sort());
  // The first tab lets X go; the second's late grant for X is let go of.
  first.doc.load(mapFile(3), "w.zrd");
  const w = first.doc.id;
  await settle();
  assert.deepEqual(await heldNames(locks), [w, y].sort(), "X is free: no tab has it open");
  second.doc.load(mapFile(4), "z.zrd");
  await settle();
  assert.deepEqual(await heldNames(locks), [w, second.doc.id].sort(), "Y is let go of once Z opens");
  assert.equal(await first.autosave.heldByATab(y), false);
});

test("reads of a store the browser closed open it again: Recent maps, a file, Remove", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const databases = [];
  const { doc, autosave } = tab(factory, fakeLocks(), (opened) => {
    databases.push(opened);
    return opened;
  });
  await autosave.start();
  doc.load(mapFile(1), "island.zrd");
  doc.load(mapFile(2), "other.zrd");
  await autosave.whenKept();
  const [island] = (await autosave.recent()).filter((record) => record.name === "island.zrd");
  const closes = [
    (database) => database.database.onversionchange(),  // a newer page upgrades the store
    (database) => database.database.close(),              // the site's data cleared: closed under the page
  ];
  for (const close of closes) {
    close(databases.at(-1));
    assert.deepEqual((await autosave.recent()).map((record) => record.name).sort(), ["island.zrd", "other.zrd"]);
    assert.ok(await autosave.file(island.id));
  }
  databases.at(-1).database.close();
  assert.equal(await autosave.forget(island.id), true);
  assert.deepEqual((await autosave.recent()).map((record) => record.name), ["other.zrd"]);
  assert.ok(databases.length >= 4, "opened again each time");
});

test("a map that could not be opened leaves the open one kept as open, not left by choice", { skip }, async () => {
  const factory = new fake.IDBFactory();
  const locks = fakeLocks();
  const first = tab(factory, locks);
  const refusing = first.doc.library.load;
  first.doc.library.load = (bytes) => bytes[0] !== 0xEE && refusing(bytes);
  await first.autosave.start();
  first.doc.load(mapFile(1), "island.zrd");
  first.doc.paintCells({ column: 0, row: 0, columns: 1, rows: 1 }, 0, 9);
  await first.autosave.whenKept();
  // A kept map claimed for an open that then fails is let go of again.
  const gone = tab(factory, fakeLocks());
  await gone.autosave.start();
  gone.doc.load(mapFile(2), "gone.zrd");
  await gone.autosave.whenKept();
  assert.equal(await first.autosave.claim(gone.doc.id), true);
  assert.equal(first.doc.load(mapFile(0xEE), "broken.zrd"), false);
  first.doc.library.takeNewMap = () => false;
  assert.equal(first.doc.takeNewMap("new.zrd"), false);
  await first.autosave.whenKept();
  await settle();
  assert.deepEqual(await heldNames(locks), [first.doc.id]);
  const record = (await first.autosave.recent()).find((kept) => kept.name === "island.zrd");
  assert.equal(record.left, false, "still open, with its unsaved work");
  // The tab is gone (its lock with it): another tab offers it back.
  const later = tab(factory, fakeLocks());
  await later.autosave.start();
  assert.deepEqual((await later.autosave.leftBehind()).map((kept) => kept.name), ["island.zrd"], "(gone.zrd was saved)");
});
