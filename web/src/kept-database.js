// The browser's copy of the maps edited in it, in IndexedDB: a record per
// map (kept-rules.js says what it holds) in "maps", and the map's whole
// file, as Save map writes it, under the same id in two parts: "heads",
// the map itself (its first 40,988 bytes), written with every change, and
// "tails", what follows it in the file, which editing never changes,
// written whenever none is kept for the map. "handles" holds the file a map
// is saved to in place, where the browser has such files. Each write is
// one transaction, which reaches the disk before it is done.
const NAME = "zrdedit";

// The schema, one step a version: a database of version v is brought up
// to date by the steps from v on, so that the maps kept by an older page
// stay kept.
const UPGRADES = [
  // 1: the maps' records and files.
  (database) => {
    database.createObjectStore("maps", { keyPath: "id" });
    database.createObjectStore("heads");
    database.createObjectStore("tails");
  },
  // 2: the files maps are saved to in place.
  (database) => {
    database.createObjectStore("handles");
  },
];
export const VERSION = UPGRADES.length;
const STORES = ["maps", "heads", "tails", "handles"];

function result(request) {
  return new Promise((resolve, reject) => {
    request.onsuccess = () => resolve(request.result);
    request.onerror = () => reject(request.error);
  });
}

function finished(transaction) {
  return new Promise((resolve, reject) => {
    transaction.oncomplete = () => resolve();
    transaction.onerror = () => reject(transaction.error);
    transaction.onabort = () => reject(transaction.error ?? new DOMException("the browser stopped the write", "AbortError"));
  });
}

// The database, or a rejection where the browser keeps nothing (no
// IndexedDB, a private window that refuses it, storage blocked).
export async function openKeptDatabase(factory = globalThis.indexedDB) {
  if (!factory) {
    throw new DOMException("this browser has no IndexedDB", "NotSupportedError");
  }
  const request = factory.open(NAME, VERSION);
  request.onupgradeneeded = (event) => {
    for (let version = event.oldVersion; version < VERSION; ++version) {
      UPGRADES[version](request.result, request.transaction);
    }
  };
  return new KeptDatabase(await result(request));
}

export class KeptDatabase {
  constructor(database) {
    this.database = database;
    this.closed = false;
    // Another tab of a newer page wants the database: this one lets go,
    // and is opened again (at the newer version) for its next write.
    database.onversionchange = () => {
      this.closed = true;
      database.close();
    };
    database.onclose = () => {
      this.closed = true;  // the browser closed it (storage cleared, a failing disk)
    };
  }

  transaction(mode) {
    // "strict": done only once the disk has it, so that a power cut after
    // the write loses nothing.
    return this.database.transaction(STORES, mode, { durability: mode === "readonly" ? "default" : "strict" });
  }

  // Every record, in no order.
  async records() {
    const transaction = this.transaction("readonly");
    return result(transaction.objectStore("maps").getAll());
  }

  // The whole file kept for `id` (a Blob), or undefined.
  async file(id) {
    const transaction = this.transaction("readonly");
    const [head, tail] = await Promise.all([result(transaction.objectStore("heads").get(id)),
      result(transaction.objectStore("tails").get(id))]);
    return head && tail ? new Blob([head, tail]) : undefined;
  }

  // The file the map kept as `id` is saved to in place, or undefined.
  async handle(id) {
    return result(this.transaction("readonly").objectStore("handles").get(id));
  }

  // Keeps `record` with its file's head (a Blob) in place of what was kept
  // under its id, with its tail where none is kept yet, and its file
  // handle when it has one; lets go of the maps `forget` names; all in one
  // transaction, done once the disk has it.
  async keep(record, head, tail, handle = null, forget = []) {
    const transaction = this.transaction("readwrite");
    transaction.objectStore("maps").put(record);
    transaction.objectStore("heads").put(head, record.id);
    const tails = transaction.objectStore("tails");
    const kept = tails.count(record.id);
    kept.onsuccess = () => {
      if (kept.result === 0) {
        tails.put(tail, record.id);
      }
    };
    if (handle) {
      transaction.objectStore("handles").put(handle, record.id);
    }
    for (const id of forget) {
      this.removeIn(transaction, id);
    }
    await finished(transaction);
  }

  removeIn(transaction, id) {
    for (const name of STORES) {
      transaction.objectStore(name).delete(id);
    }
  }

  async remove(id) {
    const transaction = this.transaction("readwrite");
    this.removeIn(transaction, id);
    await finished(transaction);
  }
}
