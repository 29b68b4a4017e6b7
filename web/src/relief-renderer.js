// The 3D view's renderer: the map as a lit relief under a translucent sea,
// drawn with WebGL2 and nothing else. The library gives each cell's colour
// and the level it stands at (zrd_relief); this turns them into triangles,
// seen through the camera (relief-camera.js), which the router moves. It
// keeps its GPU resources, makes them again when a lost context comes back,
// and draws at the canvas's size and pixel ratio.
import { COLUMNS, ROWS } from "./library.js";
import { measure } from "./timing.js";

const RISE = 0.6;        // a level's height, in cells: 31 levels stand 18.6 cells over a 128 x 64 map
const SEA_GAP = 0.02;    // in levels: the sea lies just under cells at its level, just over level 0 reduced
const SEA = [0.16, 0.42, 0.86, 0.62];
const MARK = [1, 0.15, 0.75, 1];
const LIGHT = normalize([-0.5, 0.8, -0.35]);  // from the north-west, above
const SKY = { light: [0.55, 0.7, 0.86], dark: [0.07, 0.1, 0.16] };

const surfaceVertex = () => `#version 300 es
uniform sampler2D cells;
uniform mat4 camera;
uniform float rise;
uniform vec3 light;
uniform ivec2 marked;
out vec3 colour;
float heightAt(ivec2 cell) {
  return texelFetch(cells, clamp(cell, ivec2(0), ivec2(${COLUMNS - 1}, ${ROWS - 1})), 0).a * 255.0 * rise;
}
void main() {
  ivec2 cell = ivec2(gl_VertexID % ${COLUMNS}, gl_VertexID / ${COLUMNS});
  vec4 texel = texelFetch(cells, cell, 0);
  gl_Position = camera * vec4(float(cell.x) - ${((COLUMNS - 1) / 2).toFixed(1)}, texel.a * 255.0 * rise,
                              float(cell.y) - ${((ROWS - 1) / 2).toFixed(1)}, 1.0);
  // Lit at each cell, from the slope between its neighbours; the
  // triangles between cells blend their corners.
  vec3 normal = normalize(vec3(heightAt(cell - ivec2(1, 0)) - heightAt(cell + ivec2(1, 0)), 2.0,
                               heightAt(cell - ivec2(0, 1)) - heightAt(cell + ivec2(0, 1))));
  colour = cell == marked ? vec3(${MARK.slice(0, 3).join(", ")})
                          : min(texel.rgb * (0.45 + 0.7 * max(dot(normal, light), 0.0)), 1.0);
}`;

const SURFACE_FRAGMENT = `#version 300 es
precision mediump float;
in vec3 colour;
out vec4 fragment;
void main() {
  fragment = vec4(colour, 1.0);
}`;

// A flat shape of four corners, in one colour: the sea, the marker.
const FLAT_VERTEX = `#version 300 es
uniform mat4 camera;
uniform vec3 corners[4];
void main() {
  gl_Position = camera * vec4(corners[gl_VertexID], 1.0);
}`;

const FLAT_FRAGMENT = `#version 300 es
precision mediump float;
uniform vec4 paint;
out vec4 fragment;
void main() {
  fragment = paint;
}`;

function normalize([x, y, z]) {
  const length = Math.hypot(x, y, z);
  return [x / length, y / length, z / length];
}

function compile(gl, vertexSource, fragmentSource) {
  const program = gl.createProgram();
  for (const [type, source] of [[gl.VERTEX_SHADER, vertexSource], [gl.FRAGMENT_SHADER, fragmentSource]]) {
    const shader = gl.createShader(type);
    gl.shaderSource(shader, source);
    gl.compileShader(shader);
    if (!gl.getShaderParameter(shader, gl.COMPILE_STATUS)) {
      throw new Error(`3D view: ${gl.getShaderInfoLog(shader)}`);
    }
    gl.attachShader(program, shader);
  }
  gl.linkProgram(program);
  if (!gl.getProgramParameter(program, gl.LINK_STATUS)) {
    throw new Error(`3D view: ${gl.getProgramInfoLog(program)}`);
  }
  const uniforms = {};
  for (let i = 0; i < gl.getProgramParameter(program, gl.ACTIVE_UNIFORMS); ++i) {
    const { name } = gl.getActiveUniform(program, i);
    uniforms[name.replace("[0]", "")] = gl.getUniformLocation(program, name);
  }
  return { program, uniforms };
}

// The 3D view on `canvas`, or null where WebGL2 cannot be had. `view()`
// says what to show: { reduce, mark } (the marked cell, or null).
export function createRelief(library, view, canvas, camera) {
  const gl = canvas.getContext("webgl2", { antialias: false });
  if (!gl) {
    return null;
  }
  // What the GPU holds: made at the start, and again when a lost context
  // comes back (everything of the old one is gone then).
  let surface = null;
  let flat = null;
  let vertexArray = null;
  let texture = null;
  let lost = false;

  // A strip of triangles between each two neighbouring rows; WebGL2 starts
  // a new strip at the index 0xffff.
  const indices = new Uint16Array((ROWS - 1) * (COLUMNS * 2 + 1));
  let at = 0;
  for (let row = 0; row < ROWS - 1; ++row) {
    for (let column = 0; column < COLUMNS; ++column) {
      indices[at++] = row * COLUMNS + column;
      indices[at++] = (row + 1) * COLUMNS + column;
    }
    indices[at++] = 0xffff;
  }
  function setUp() {
    surface = compile(gl, surfaceVertex(), SURFACE_FRAGMENT);
    flat = compile(gl, FLAT_VERTEX, FLAT_FRAGMENT);
    vertexArray = gl.createVertexArray();
    gl.bindVertexArray(vertexArray);
    gl.bindBuffer(gl.ELEMENT_ARRAY_BUFFER, gl.createBuffer());
    gl.bufferData(gl.ELEMENT_ARRAY_BUFFER, indices, gl.STATIC_DRAW);
    texture = gl.createTexture();
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, COLUMNS, ROWS);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
    gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
  }
  setUp();

  let cells = null;      // the relief's bytes as last uploaded, to see whether they changed
  let seaLevel = 0;
  let reduce = false;
  let pending = false;   // a frame is asked for
  let changed = false;   // the map or the view changed since the last frame

  function fitCanvas() {
    const ratio = window.devicePixelRatio || 1;
    const width = Math.max(1, Math.round(canvas.clientWidth * ratio));
    const height = Math.max(1, Math.round(canvas.clientHeight * ratio));
    if (canvas.width !== width || canvas.height !== height) {
      canvas.width = width;
      canvas.height = height;
    }
  }

  function flatShape(matrix, corners, paint) {
    gl.uniformMatrix4fv(flat.uniforms.camera, false, matrix);
    gl.uniform3fv(flat.uniforms.corners, corners.flat());
    gl.uniform4fv(flat.uniforms.paint, paint);
    gl.drawArrays(gl.TRIANGLE_FAN, 0, 4);
  }

  // Draws the relief at the canvas's size; `priming` draws the marker post
  // and the sea whatever the map, at the canvas's size as it stands.
  function draw(priming = false) {
    if (lost) {
      return;  // drawn again when the context comes back
    }
    const start = performance.now();
    if (!priming) {
      fitCanvas();
    }
    gl.viewport(0, 0, canvas.width, canvas.height);
    gl.depthMask(true);  // the last sea left it off, and clearing the depth needs it
    gl.clearColor(...(matchMedia("(prefers-color-scheme: dark)").matches ? SKY.dark : SKY.light), 1);
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.enable(gl.DEPTH_TEST);
    gl.disable(gl.BLEND);
    const matrix = camera.matrix(canvas.width, canvas.height);
    const mark = priming ? [0, 0] : view().mark;

    gl.useProgram(surface.program);
    gl.bindVertexArray(vertexArray);
    gl.activeTexture(gl.TEXTURE0);
    gl.bindTexture(gl.TEXTURE_2D, texture);
    gl.uniform1i(surface.uniforms.cells, 0);
    gl.uniformMatrix4fv(surface.uniforms.camera, false, matrix);
    gl.uniform1f(surface.uniforms.rise, RISE);
    gl.uniform3fv(surface.uniforms.light, LIGHT);
    gl.uniform2i(surface.uniforms.marked, mark ? mark[0] : -1, mark ? mark[1] : -1);
    gl.drawElements(gl.TRIANGLE_STRIP, indices.length, gl.UNSIGNED_SHORT, 0);

    gl.useProgram(flat.program);
    if (mark) {
      // A post over the marked cell, seen from every side.
      const [column, row] = mark;
      const x = column - (COLUMNS - 1) / 2;
      const z = row - (ROWS - 1) / 2;
      const foot = cells[(row * COLUMNS + column) * 4 + 3] * RISE;
      for (const [dx, dz] of [[0.6, 0], [0, 0.6]]) {
        flatShape(matrix, [[x - dx, foot, z - dz], [x + dx, foot, z + dz], [x + dx, foot + 6, z + dz],
          [x - dx, foot + 6, z - dz]], MARK);
      }
    }
    // The sea over everything below its level (reduced: over level 0),
    // translucent; a plain view at sea level 0 has none.
    if (priming || reduce || seaLevel > 0) {
      const y = (reduce ? SEA_GAP : Math.min(seaLevel, 32) - SEA_GAP) * RISE;
      const x = (COLUMNS - 1) / 2;
      const z = (ROWS - 1) / 2;
      gl.enable(gl.BLEND);
      gl.blendFuncSeparate(gl.SRC_ALPHA, gl.ONE_MINUS_SRC_ALPHA, gl.ZERO, gl.ONE);  // the canvas stays opaque
      gl.depthMask(false);
      // Its surface, and its sides down to level 0 along the map's edges.
      flatShape(matrix, [[-x, y, -z], [x, y, -z], [x, y, z], [-x, y, z]], SEA);
      for (const [a, b] of [[[-x, -z], [x, -z]], [[x, -z], [x, z]], [[x, z], [-x, z]], [[-x, z], [-x, -z]]]) {
        flatShape(matrix, [[a[0], 0, a[1]], [b[0], 0, b[1]], [b[0], y, b[1]], [a[0], y, a[1]]], SEA);
      }
    }
    measure("zrdedit-3d-draw", start);
  }

  // Takes the map as it is now: the relief's cells and the sea.
  function take() {
    reduce = view().reduce;
    const relief = library.relief(reduce);
    seaLevel = library.seaLevel();
    if (lost) {
      cells = null;  // uploaded when the context comes back
      return;
    }
    if (cells === null || !cells.every((value, i) => value === relief[i])) {
      cells = relief.slice();
      gl.bindTexture(gl.TEXTURE_2D, texture);
      gl.texSubImage2D(gl.TEXTURE_2D, 0, 0, 0, COLUMNS, ROWS, gl.RGBA, gl.UNSIGNED_BYTE, cells);
    }
  }

  // Asks for a frame, which draws once however often it was asked (a
  // brush step both paints and moves the marker), taking the map anew when
  // it changed.
  function request() {
    if (!pending) {
      pending = true;
      requestAnimationFrame(() => {
        pending = false;
        if (changed) {
          changed = false;
          take();
        }
        draw();
      });
    }
  }

  new ResizeObserver(() => request()).observe(canvas);
  // A window moved to a screen of another pixel ratio (or zoomed) is drawn
  // at its new sharpness.
  const followRatio = () => {
    matchMedia(`(resolution: ${window.devicePixelRatio}dppx)`).addEventListener("change", () => {
      request();
      followRatio();
    }, { once: true });
  };
  followRatio();
  // The browser may take the GPU back (a driver reset, too many contexts):
  // the view says so in its place and is drawn again once it is restored.
  const lostNotice = document.getElementById("relief-lost");
  canvas.addEventListener("webglcontextlost", (event) => {
    event.preventDefault();  // asks for the context back
    lost = true;
    lostNotice.hidden = false;
  });
  canvas.addEventListener("webglcontextrestored", () => {
    lost = false;
    lostNotice.hidden = true;
    setUp();
    cells = null;
    take();
    draw();
  });

  // A software renderer (Chromium's, where the machine has no GPU) makes
  // its first frames several times slower than the rest: it translates each
  // shader and state on first use and starts its threads on the first big
  // one. One frame of everything at a typical size, drawn and read back
  // while the view is still hidden, has that done before the view opens.
  cells = new Uint8Array(COLUMNS * ROWS * 4);  // as the texture starts
  canvas.width = 800;
  canvas.height = 400;
  draw(true);
  gl.readPixels(0, 0, 1, 1, gl.RGBA, gl.UNSIGNED_BYTE, new Uint8Array(4));
  canvas.width = 1;
  canvas.height = 1;

  return {
    // After any change of the map or the view: drawn at the next frame,
    // the same as the map's.
    update() {
      changed = true;
      request();
    },
    // The marked cell or the camera moved: drawn at the next frame.
    request,
  };
}
