// The fit worker's answers, with a stand-in worker that answers when the
// test says: each picture gets its own answer, whatever the order, and a
// worker that fails answers every picture it held and is ended.
import assert from "node:assert/strict";
import { test } from "node:test";

import { createFitter } from "../src/fit-worker.js";

// A worker that keeps what it was asked, to be answered by the test.
function stubWorker(made) {
  const worker = {
    asked: [],
    terminated: false,
    onmessage: null,
    onerror: null,
    postMessage(message) {
      worker.asked.push(message);
    },
    terminate() {
      worker.terminated = true;
    },
    answer(index, data) {
      worker.onmessage({ data: { id: worker.asked[index].id, ...data } });
    },
  };
  made.push(worker);
  return worker;
}

test("two pictures fitted at once each get their own answer", async () => {
  const made = [];
  const fit = createFitter(() => stubWorker(made));
  const first = fit("first.png");
  const second = fit("second.png");
  assert.equal(made.length, 1, "one worker for both");
  const [worker] = made;
  assert.deepEqual(worker.asked.map((message) => message.file), ["first.png", "second.png"]);
  // The first asked is answered first, then the second: each to its own.
  worker.answer(0, { error: "Error: Could not read picture: truncated" });
  worker.answer(1, { width: 2, height: 2, values: "second's" });
  assert.deepEqual(await second, { id: worker.asked[1].id, width: 2, height: 2, values: "second's" });
  assert.equal((await first).error, "Error: Could not read picture: truncated");
  worker.answer(0, { width: 9, height: 9, values: "late" });  // an answer twice is no harm
  assert.equal(worker.terminated, false);
});

test("a worker that fails answers every picture it held with an error, and the next picture gets a new one", async () => {
  for (const failure of ["thrown", "error event"]) {
    const made = [];
    const fit = createFitter(() => stubWorker(made));
    const first = fit("first.png");
    const second = fit("second.png");
    const [worker] = made;
    if (failure === "thrown") {
      worker.answer(0, { failed: "out of memory" });
    } else {
      worker.onerror({ message: "the script stopped", preventDefault() {} });
    }
    const answers = await Promise.all([first, second]);
    assert.ok(answers.every((answer) => /^The picture could not be read/.test(answer.error)), failure);
    assert.equal(worker.terminated, true, `${failure}: the worker is ended`);
    const third = fit("third.png");
    assert.equal(made.length, 2, `${failure}: a new worker`);
    made[1].answer(0, { width: 1, height: 1, values: "" });
    assert.equal((await third).width, 1);
  }
});

test("where no worker can be had, the caller is told to read the file itself", async () => {
  const fit = createFitter(() => {
    throw new Error("workers are not allowed here");
  });
  assert.equal(await fit("picture.png"), null);
});
