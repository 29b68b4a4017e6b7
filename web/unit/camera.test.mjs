// The 3D view's camera without a browser: its limits, and a matrix that
// puts the map's centre in the middle of the picture.
import assert from "node:assert/strict";
import { test } from "node:test";

import { Camera, HOME, LIMITS } from "../src/relief-camera.js";

// Where a point lands on the picture, -1 to 1 across and up.
function project(matrix, [x, y, z]) {
  const out = [0, 1, 2, 3].map((row) => matrix[row] * x + matrix[4 + row] * y + matrix[8 + row] * z + matrix[12 + row]);
  return [out[0] / out[3], out[1] / out[3]];
}

test("orbiting and zooming stay within the limits, and Reset view goes home", () => {
  const camera = new Camera();
  camera.orbit(0.3, 10);
  assert.equal(camera.pitch, LIMITS.pitch[1]);
  camera.orbit(0, -10);
  assert.equal(camera.pitch, LIMITS.pitch[0]);
  camera.zoom(1000);
  assert.equal(camera.distance, LIMITS.distance[1]);
  camera.zoom(0.001);
  assert.equal(camera.distance, LIMITS.distance[0]);
  assert.ok(Math.abs(camera.yaw - 0.3) < 1e-12);
  camera.reset();
  assert.deepEqual({ yaw: camera.yaw, pitch: camera.pitch, distance: camera.distance }, HOME);
});

test("the map's centre is in the middle of the picture, and the near edge below the far one", () => {
  const camera = new Camera();
  for (const yaw of [0, 1, 2.5]) {
    camera.reset();
    camera.orbit(yaw, 0);
    const matrix = camera.matrix(800, 400);
    const [x, y] = project(matrix, [0, 4, 0]);
    assert.ok(Math.abs(x) < 1e-5 && Math.abs(y) < 1e-5, `yaw ${yaw}: centre at ${x}, ${y}`);
  }
  camera.reset();
  const matrix = camera.matrix(800, 400);
  assert.ok(project(matrix, [0, 0, 31.5])[1] < project(matrix, [0, 0, -31.5])[1], "from the south, looking north");
});
