// The browser's copy of the maps edited in it, in IndexedDB: a record per
// map (keeping.js says what it holds) in "maps", and the map's whole file,
// as Save map writes it, under the same id in two parts: "heads", the map
// itself (its first 40,988 bytes), written with every change, and "tails",
// what follows it in the file, which editing never changes, written once.
// Each write is one transaction, which reaches the disk before it is done.
const NAME = "zrdedit";
const VERSION = 1;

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
    transaction.onabort = () => reject(transaction.error ?? new Error("the browser stopped the transaction"));
  });
}

// The store, or a rejection where the browser keeps nothing (no IndexedDB,
// a private window that refuses it, storage blocked).
export async function openStore() {
  const request = indexedDB.open(NAME, VERSION);
  request.onupgradeneeded = () => {
    request.result.createObjectStore("maps", { keyPath: "id" });
    request.result.createObjectStore("heads");
    request.result.createObjectStore("tails");
  };
  const database = await result(request);
  // Another tab of a newer page wants the database: this one lets go, and
  // its next store fails (and says so) rather than blocking it.
  database.onversionchange = () => database.close();
  return new Store(database);
}

class Store {
  constructor(database) {
    this.database = database;
  }

  transaction(mode) {
    // "strict": done only once the disk has it, so that a power cut after
    // the store loses nothing.
    return this.database.transaction(["maps", "heads", "tails"], mode, { durability: mode === "readonly" ? "default" : "strict" });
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

  // Keeps `record` with its file's head (a Blob), and its tail when given
  // (else the one kept before stays), in place of what was kept under its
  // id, and lets go of the maps `forget` names, all at once.
  async keep(record, head, tail, forget = []) {
    const transaction = this.transaction("readwrite");
    transaction.objectStore("maps").put(record);
    transaction.objectStore("heads").put(head, record.id);
    if (tail) {
      transaction.objectStore("tails").put(tail, record.id);
    }
    for (const id of forget) {
      this.removeIn(transaction, id);
    }
    await finished(transaction);
  }

  removeIn(transaction, id) {
    for (const name of ["maps", "heads", "tails"]) {
      transaction.objectStore(name).delete(id);
    }
  }

  // Changes some of a record's fields, its file as it was.
  async update(id, change) {
    const transaction = this.transaction("readwrite");
    const maps = transaction.objectStore("maps");
    const record = await result(maps.get(id));
    if (record) {
      maps.put({ ...record, ...change });
    }
    await finished(transaction);
  }

  async remove(id) {
    const transaction = this.transaction("readwrite");
    this.removeIn(transaction, id);
    await finished(transaction);
  }
}
