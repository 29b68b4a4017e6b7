// Pictures to fit are read in a worker, a window at a time (FileReaderSync,
// which only workers have), so that a picture of any size within the
// limits costs the page a few rows of memory, as it costs ZRDPATCH "/f".
// The worker runs an instance of the library of its own, made from the
// module's text in the page, and hands back the 8192 fitted values.

// The worker's whole program, as its text is put into the worker.
function workerMain() {
  let library = null;
  self.onmessage = async ({ data: file }) => {
    library ??= await createZrdEdit();  // eslint-disable-line no-undef
    const reader = new FileReaderSync();
    let offset = 0;
    library.readPicture = (pointer, count) => {
      try {
        const piece = new Uint8Array(reader.readAsArrayBuffer(file.slice(offset, offset + count)));
        library.HEAPU8.set(piece, pointer);
        offset += piece.length;
        return piece.length;
      } catch {
        return -1;  // the file went away, or could not be read
      }
    };
    if (library._zrd_fit_stream(file.size) !== 0) {
      self.postMessage({ error: library.UTF8ToString(library._zrd_message()) });
      return;
    }
    const values = library._zrd_fitted_values();
    self.postMessage({ width: library._zrd_fit_width(), height: library._zrd_fit_height(),
      values: library.HEAPU8.slice(values, values + 2 * 8192) });
  };
}

let worker = null;

// Fits `file` in the worker: { width, height, values } (the fitted values'
// bytes) or { error } (ZRDPATCH's line); null where no worker can be had,
// and the caller reads the file whole instead.
export function fitInWorker(file) {
  if (worker === null) {
    try {
      const module = document.getElementById("zrdedit-module").textContent;
      const source = new Blob([module, `\n(${workerMain})();\n`], { type: "text/javascript" });
      worker = new Worker(URL.createObjectURL(source));
    } catch {
      return Promise.resolve(null);
    }
  }
  return new Promise((resolve) => {
    const done = (result) => {
      worker.onmessage = null;
      worker.onerror = null;
      resolve(result);
    };
    worker.onmessage = ({ data }) => done(data);
    worker.onerror = (event) => {
      event.preventDefault();
      worker = null;  // the next picture tries a new one
      done(null);
    };
    worker.postMessage(file);
  });
}
