// Pictures to fit are read in a worker, a window at a time (FileReaderSync,
// which only workers have), so that a picture of any size within the
// limits costs the page a few megabytes of memory, as a window of it costs
// ZRDPATCH "/f".
// The worker runs an instance of the library of its own, made from the
// module's text in the page, and hands back the fitted values (one of 16
// bits a cell). Each request carries an id and its answer the same id, so
// that two pictures never take each other's answers; a failure in the
// worker comes back as an error, and a worker that failed is ended and a
// new one made for the next picture.

// The worker's whole program, as its text is put into the worker.
function workerMain() {
  let library = null;
  self.onmessage = async ({ data: { id, file } }) => {
    try {
      library ??= await createZrdEdit({ wasmBinary: await zrdeditBinary() });  // eslint-disable-line no-undef
      // The library asks for a window at a time (64 KiB); the file is read
      // ahead in larger pieces, since each read of a slice crosses to the
      // browser's own process (in Chromium, some milliseconds each).
      const READ_AHEAD = 4 * 1024 * 1024;
      const reader = new FileReaderSync();
      let offset = 0;  // how far the file has been read
      let held = new Uint8Array(0);
      let at = 0;      // the first byte of `held` not yet handed on
      library.readPicture = (pointer, count) => {
        try {
          if (at === held.length) {
            held = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + READ_AHEAD)));
            offset += held.length;
            at = 0;
          }
          const piece = held.subarray(at, at + count);
          library.HEAPU8.set(piece, pointer);
          at += piece.length;
          return piece.length;
        } catch {
          return -1;  // the file went away, or could not be read
        }
      };
      if (library._zrd_fit_stream(file.size) !== 0) {
        self.postMessage({ id, error: library.UTF8ToString(library._zrd_message()) });
        return;
      }
      const values = library._zrd_fitted_values();
      const cells = library._zrd_map_columns() * library._zrd_map_rows();
      self.postMessage({ id, width: library._zrd_fit_width(), height: library._zrd_fit_height(),
        values: library.HEAPU8.slice(values, values + 2 * cells) });
    } catch (error) {
      self.postMessage({ id, failed: String(error?.message || error) });
    }
  };
}

// Makes the worker: `makeWorker()` for tests, which hand in a stand-in.
function pageWorker() {
  const module = document.getElementById("zrdedit-module").textContent;
  const source = new Blob([module, `\n(${workerMain})();\n`], { type: "text/javascript" });
  return new Worker(URL.createObjectURL(source));
}

export function createFitter(makeWorker = pageWorker) {
  let worker = null;
  let nextId = 1;
  const waiting = new Map();  // id -> resolve

  // Ends the worker after a failure: every picture it held is answered
  // with `answer`, and the next one gets a new worker.
  function end(answer) {
    worker?.terminate();
    worker = null;
    for (const resolve of waiting.values()) {
      resolve(answer);
    }
    waiting.clear();
  }

  function start() {
    worker = makeWorker();
    worker.onmessage = ({ data }) => {
      const resolve = waiting.get(data.id);
      if (!resolve) {
        return;
      }
      waiting.delete(data.id);
      if (data.failed !== undefined) {
        resolve({ error: `The picture could not be read: ${data.failed}` });
        end({ error: "The picture could not be read: the reader stopped." });
      } else {
        resolve(data);
      }
    };
    worker.onerror = (event) => {
      event.preventDefault?.();
      end({ error: `The picture could not be read: ${event.message || "the reader stopped"}.` });
    };
  }

  // Fits `file` in the worker: { width, height, values } (the fitted
  // values' bytes) or { error } (ZRDPATCH's line, or why the reader
  // stopped); null where no worker can be had, and the caller reads the
  // file whole instead.
  return function fit(file) {
    if (worker === null) {
      try {
        start();
      } catch {
        worker = null;
        return Promise.resolve(null);
      }
    }
    const id = nextId++;
    return new Promise((resolve) => {
      waiting.set(id, resolve);
      worker.postMessage({ id, file });
    });
  };
}

export const fitInWorker = createFitter();
