// The 3D view's camera: it circles the map's centre, looking at it, from a
// direction (yaw, pitch) and a distance that orbiting and zooming change
// within limits. Plain numbers: the router moves it, the renderer asks it
// for its matrix.

export const HOME = { yaw: 0, pitch: 0.8, distance: 118 };  // from the south, looking north
export const LIMITS = { pitch: [0.15, 1.5], distance: [40, 420] };
export const ORBIT_STEP = Math.PI / 24;  // an arrow key: 7.5 degrees
export const ZOOM_STEP = 1.15;
const TARGET = [0, 4, 0];

function normalize([x, y, z]) {
  const length = Math.hypot(x, y, z);
  return [x / length, y / length, z / length];
}

// Column-major 4 x 4 matrices, as WebGL takes them.
function multiply(a, b) {
  const out = new Float32Array(16);
  for (let column = 0; column < 4; ++column) {
    for (let row = 0; row < 4; ++row) {
      let sum = 0;
      for (let k = 0; k < 4; ++k) {
        sum += a[k * 4 + row] * b[column * 4 + k];
      }
      out[column * 4 + row] = sum;
    }
  }
  return out;
}

function perspective(fieldOfView, aspect, near, far) {
  const f = 1 / Math.tan(fieldOfView / 2);
  return new Float32Array([f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, (far + near) / (near - far), -1,
    0, 0, (2 * far * near) / (near - far), 0]);
}

function lookAt(eye, target) {
  const z = normalize([eye[0] - target[0], eye[1] - target[1], eye[2] - target[2]]);
  const x = normalize([z[2], 0, -z[0]]);  // up is +y
  const y = [z[1] * x[2] - z[2] * x[1], z[2] * x[0] - z[0] * x[2], z[0] * x[1] - z[1] * x[0]];
  const dot = (a) => a[0] * eye[0] + a[1] * eye[1] + a[2] * eye[2];
  return new Float32Array([x[0], y[0], z[0], 0, x[1], y[1], z[1], 0, x[2], y[2], z[2], 0, -dot(x), -dot(y), -dot(z), 1]);
}

export class Camera {
  constructor() {
    this.reset();
  }

  reset() {
    Object.assign(this, HOME);
  }

  orbit(yaw, pitch) {
    this.yaw += yaw;
    this.pitch = Math.min(LIMITS.pitch[1], Math.max(LIMITS.pitch[0], this.pitch + pitch));
  }

  // Nearer (factor below 1) or further.
  zoom(factor) {
    this.distance = Math.min(LIMITS.distance[1], Math.max(LIMITS.distance[0], this.distance * factor));
  }

  get eye() {
    return [TARGET[0] + this.distance * Math.sin(this.yaw) * Math.cos(this.pitch),
      TARGET[1] + this.distance * Math.sin(this.pitch),
      TARGET[2] + this.distance * Math.cos(this.yaw) * Math.cos(this.pitch)];
  }

  // The camera's matrix for a picture of this width and height.
  matrix(width, height) {
    return multiply(perspective(Math.PI / 4, width / height, 1, 2000), lookAt(this.eye, TARGET));
  }
}
