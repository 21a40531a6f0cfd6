// The planner's two pictures: the rig from above (SVG, millimetres to scale)
// and the test scene through each screen's camera (WebGL). Both draw what the
// core computed; nothing here solves geometry.
"use strict";

const WraparcView = (() => {
  const colours = ["#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#e15759"];
  const svgNS = "http://www.w3.org/2000/svg";

  function element(name, attributes, parent) {
    const e = document.createElementNS(svgNS, name);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (parent) parent.appendChild(e);
    return e;
  }

  // A camera's horizontal edges as azimuths (radians, right positive): its
  // normal looks left by yaw, its sides at the tangents of its extents.
  function frustumAzimuths(screen) {
    const yaw = screen.yaw_degrees * Math.PI / 180;
    return [Math.atan(screen.extents[0]) - yaw, Math.atan(screen.extents[1]) - yaw];
  }

  // monitors: the solved pictures (corners in eye space, mm), or null;
  // screens: each camera (yaw, extents); bezels: each monitor's frame in mm.
  function drawAbove(container, monitors, screens, bezels) {
    container.textContent = "";
    const points = [[0, 0]];
    const lines = [];
    if (monitors) {
      monitors.forEach((m, i) => {
        const a = [m.corners[0][0], m.corners[0][2]], b = [m.corners[1][0], m.corners[1][2]];
        const length = Math.hypot(b[0] - a[0], b[1] - a[1]);
        const u = [(b[0] - a[0]) / length, (b[1] - a[1]) / length];
        const f = bezels[i] || 0;
        const fa = [a[0] - u[0] * f, a[1] - u[1] * f], fb = [b[0] + u[0] * f, b[1] + u[1] * f];
        lines.push({ a, b, fa, fb, i });
        points.push(fa, fb);
      });
    }
    const reach = Math.max(400, ...points.map(p => Math.hypot(p[0], p[1]))) * 1.15;
    screens.forEach(s => frustumAzimuths(s).forEach(az => points.push([Math.sin(az) * reach, Math.cos(az) * reach])));
    let minX = Math.min(...points.map(p => p[0])), maxX = Math.max(...points.map(p => p[0]));
    let minZ = Math.min(...points.map(p => p[1])), maxZ = Math.max(...points.map(p => p[1]));
    const pad = 0.06 * Math.max(maxX - minX, maxZ - minZ, 1);
    minX -= pad; maxX += pad; minZ -= pad; maxZ += pad;
    // z forward is up the picture.
    const svg = element("svg", { viewBox: `${minX} ${-maxZ} ${maxX - minX} ${maxZ - minZ}`, xmlns: svgNS }, container);
    const stroke = (maxX - minX) / 400;
    element("title", {}, svg).textContent = "The rig from above";
    screens.forEach((s, i) => {
      const [l, r] = frustumAzimuths(s);
      const p = (az, d) => `${Math.sin(az) * d},${-Math.cos(az) * d}`;
      element("polygon", { points: `0,0 ${p(l, reach)} ${p(r, reach)}`, fill: colours[i % 5], "fill-opacity": 0.12,
                           stroke: colours[i % 5], "stroke-width": stroke, "stroke-dasharray": `${stroke * 4} ${stroke * 3}`,
                           "data-screen": i, class: "frustum" }, svg);
    });
    lines.forEach(({ a, b, fa, fb, i }) => {
      element("line", { x1: fa[0], y1: -fa[1], x2: fb[0], y2: -fb[1], stroke: "#333", "stroke-width": stroke * 7,
                        "stroke-linecap": "butt", class: "frame" }, svg);
      element("line", { x1: a[0], y1: -a[1], x2: b[0], y2: -b[1], stroke: colours[i % 5], "stroke-width": stroke * 4,
                        class: "picture", "data-screen": i }, svg);
    });
    element("circle", { cx: 0, cy: 0, r: stroke * 6, fill: "#c00", class: "eye" }, svg);
    // A 100 mm bar, for the scale.
    const y = -minZ - pad * 0.4, x = minX + pad * 0.4;
    element("line", { x1: x, y1: y, x2: x + 100, y2: y, stroke: "#000", "stroke-width": stroke * 2 }, svg);
    const label = element("text", { x: x + 110, y: y + stroke * 4, "font-size": stroke * 14, "font-family": "sans-serif" }, svg);
    label.textContent = "100 mm";
  }

  const vertexShader = `
    attribute vec3 position;
    uniform vec2 turn;      // cos, sin of the camera's yaw (positive looks left)
    uniform vec4 extents;   // tangents left, right, bottom, top
    void main() {
      // Eye space as Direct3D's: x right, y up, z forward.
      float x = position.x * turn.x + position.z * turn.y;
      float z = -position.x * turn.y + position.z * turn.x;
      float cx = (2.0 * x - (extents.x + extents.y) * z) / (extents.y - extents.x);
      float cy = (2.0 * position.y - (extents.z + extents.w) * z) / (extents.w - extents.z);
      float near = 1.0, far = 100000.0;
      gl_Position = vec4(cx, cy, (z * (far + near) - 2.0 * far * near) / (far - near), z);
    }`;
  const fragmentShader = `
    precision mediump float;
    uniform vec4 colour;
    void main() { gl_FragColor = colour; }`;

  const sky = [0.62, 0.80, 0.95], ground = [0.42, 0.52, 0.36];
  const radius = 20000;  // mm: far enough that the eye's offset is no parallax

  function scene() {
    const ring = [], posts = { ahead: [], fifteen: [], five: [] }, groundQuad = [];
    for (let d = 0; d < 360; d += 1) {
      const a = d * Math.PI / 180, b = (d + 1) * Math.PI / 180;
      ring.push(Math.sin(a) * radius, 0, Math.cos(a) * radius, Math.sin(b) * radius, 0, Math.cos(b) * radius);
    }
    const top = Math.tan(25 * Math.PI / 180) * radius;
    for (let d = -180; d < 180; d += 5) {
      const a = d * Math.PI / 180;
      const list = d === 0 ? posts.ahead : d % 15 === 0 ? posts.fifteen : posts.five;
      list.push(Math.sin(a) * radius, -top, Math.cos(a) * radius, Math.sin(a) * radius, top, Math.cos(a) * radius);
    }
    // The ground: a fan of triangles below the horizon, out to the ring.
    for (let d = 0; d < 360; d += 10) {
      const a = d * Math.PI / 180, b = (d + 10) * Math.PI / 180, y = -1;
      groundQuad.push(0, -radius, 0, Math.sin(a) * radius, y, Math.cos(a) * radius, Math.sin(b) * radius, y, Math.cos(b) * radius);
    }
    return { ring, posts, groundQuad };
  }

  let gl = null, program = null, buffers = null;

  function setUp(canvas) {
    gl = canvas.getContext("webgl", { antialias: false, preserveDrawingBuffer: true });
    if (!gl) return false;
    const compile = (type, source) => {
      const s = gl.createShader(type);
      gl.shaderSource(s, source);
      gl.compileShader(s);
      return s;
    };
    program = gl.createProgram();
    gl.attachShader(program, compile(gl.VERTEX_SHADER, vertexShader));
    gl.attachShader(program, compile(gl.FRAGMENT_SHADER, fragmentShader));
    gl.linkProgram(program);
    const s = scene();
    const upload = data => {
      const b = gl.createBuffer();
      gl.bindBuffer(gl.ARRAY_BUFFER, b);
      gl.bufferData(gl.ARRAY_BUFFER, new Float32Array(data), gl.STATIC_DRAW);
      return { buffer: b, count: data.length / 3 };
    };
    buffers = { ring: upload(s.ring), ahead: upload(s.posts.ahead), fifteen: upload(s.posts.fifteen),
                five: upload(s.posts.five), ground: upload(s.groundQuad) };
    return true;
  }

  // Where each screen lands on the canvas, in canvas pixels: the screens
  // left to right as in the output, each frame's millimetres as a gap in that
  // screen's own pixels (gaps[i]: pixels of frame right of screen i's place).
  function viewports(screens, gaps, canvasWidth) {
    const order = screens.map((s, i) => i).sort((a, b) => screens[a].dest[0] - screens[b].dest[0]);
    let width = 0, height = 0;
    order.forEach((i, k) => {
      width += screens[i].dest[2] - screens[i].dest[0] + (k + 1 < order.length ? gaps[i] : 0);
      height = Math.max(height, screens[i].dest[3]);
    });
    const scale = canvasWidth / Math.max(width, 1);
    let run = 0;
    const out = [];
    order.forEach((i, k) => {
      const w = screens[i].dest[2] - screens[i].dest[0];
      const x0 = Math.round(run * scale), x1 = Math.round((run + w) * scale);
      out[i] = { x: x0, y: Math.round(screens[i].dest[1] * scale), w: x1 - x0,
                 h: Math.round(screens[i].dest[3] * scale) - Math.round(screens[i].dest[1] * scale) };
      run += w + (k + 1 < order.length ? gaps[i] : 0);
    });
    return { list: out, height: Math.max(1, Math.round(height * scale)) };
  }

  function drawView(canvas, screens, gaps) {
    if (!gl && !setUp(canvas)) return null;
    const width = Math.max(200, Math.round(canvas.clientWidth * (window.devicePixelRatio || 1)) || canvas.width);
    const layout = viewports(screens, gaps, width);
    canvas.width = width;
    canvas.height = layout.height;
    gl.viewport(0, 0, canvas.width, canvas.height);
    gl.disable(gl.SCISSOR_TEST);
    gl.clearColor(0.08, 0.08, 0.08, 1);  // the frames
    gl.clear(gl.COLOR_BUFFER_BIT | gl.DEPTH_BUFFER_BIT);
    gl.useProgram(program);
    const position = gl.getAttribLocation(program, "position");
    const turn = gl.getUniformLocation(program, "turn"), extents = gl.getUniformLocation(program, "extents");
    const colour = gl.getUniformLocation(program, "colour");
    gl.enable(gl.SCISSOR_TEST);
    screens.forEach((s, i) => {
      const v = layout.list[i];
      const y = canvas.height - v.y - v.h;
      gl.viewport(v.x, y, v.w, v.h);
      gl.scissor(v.x, y, v.w, v.h);
      gl.clearColor(sky[0], sky[1], sky[2], 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      const yaw = s.yaw_degrees * Math.PI / 180;
      gl.uniform2f(turn, Math.cos(yaw), Math.sin(yaw));
      gl.uniform4f(extents, s.extents[0], s.extents[1], s.extents[2], s.extents[3]);
      const draw = (b, mode, rgba) => {
        gl.bindBuffer(gl.ARRAY_BUFFER, b.buffer);
        gl.enableVertexAttribArray(position);
        gl.vertexAttribPointer(position, 3, gl.FLOAT, false, 0, 0);
        gl.uniform4f(colour, rgba[0], rgba[1], rgba[2], 1);
        gl.drawArrays(mode, 0, b.count);
      };
      draw(buffers.ground, gl.TRIANGLES, ground);
      draw(buffers.ring, gl.LINES, [1, 1, 1]);
      draw(buffers.five, gl.LINES, [0, 0, 0]);
      draw(buffers.fifteen, gl.LINES, [0, 0, 0.75]);
      draw(buffers.ahead, gl.LINES, [0.85, 0, 0]);
    });
    canvas.dataset.viewports = JSON.stringify(layout.list);
    labelPosts(canvas.nextElementSibling, canvas, screens, layout.list);
    return layout.list;
  }

  // Every 15 degrees' azimuth written under its post, low on the ground,
  // where each camera puts it (the shader's projection of that direction).
  function labelPosts(labels, canvas, screens, list) {
    if (!labels) return;
    labels.width = canvas.width;
    labels.height = canvas.height;
    const c = labels.getContext("2d");
    c.clearRect(0, 0, labels.width, labels.height);
    c.font = `${Math.max(10, Math.round(canvas.height / 14))}px sans-serif`;
    c.textAlign = "center";
    c.fillStyle = "#fff";
    screens.forEach((s, i) => {
      const v = list[i], [l, r] = s.extents, yaw = s.yaw_degrees * Math.PI / 180;
      for (let d = -180; d < 180; d += 15) {
        const a = d * Math.PI / 180 + yaw;
        if (Math.abs(a) >= Math.PI / 2) continue;
        const x = v.x + (Math.tan(a) - l) / (r - l) * v.w;
        if (x < v.x + 8 || x > v.x + v.w - 8) continue;
        c.fillText(`${d}°`, x, v.y + v.h * 0.92);
      }
    });
  }

  return { drawAbove, drawView };
})();
