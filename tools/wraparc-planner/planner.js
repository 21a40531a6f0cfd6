// The planner's form and its glue to the core (wraparc-core.js): the monitors
// as the player enters them become a plan of numbers; the core answers with
// the checker's report, the rig's geometry and the file's bytes.
"use strict";

(() => {
  const $ = id => document.getElementById(id);
  let core = null;
  let maxScreens = 3;
  let opened = null;       // { name, values, report } of a player's file
  let addRig = false;      // the opened plain file gets the rig on its next save
  let lastAnswer = null;   // what the page shows now, for the tests and the downloads

  // Monitors left to right; the centre is the middle one (left of the middle
  // for an even count), the file lists the centre, then the sides nearest first.
  let placesOfFile = null;  // an opened file's screens left to right, as places from its centre
  function positions(count) {
    if (placesOfFile && placesOfFile.length === count) return placesOfFile;
    const left = Math.floor((count - 1) / 2);
    return Array.from({ length: count }, (_, k) => k - left);
  }
  function fileOrder(count) {
    const at = positions(count);
    return at.map((p, k) => k).sort((a, b) => {
      const pa = at[a], pb = at[b];
      return Math.abs(pa) - Math.abs(pb) || pa - pb;
    });
  }
  function monitorName(position) {
    if (position === 0) return "Centre monitor";
    const side = position < 0 ? "Left" : "Right";
    return Math.abs(position) === 1 ? `${side} monitor` : `Outer ${side.toLowerCase()} monitor`;
  }

  const defaults = { sizeBy: "diagonal", diagonal: 27, aspect: "16:9", widthMm: 597.7, heightMm: 336.2, bezel: 10,
                     resW: 1920, resH: 1080, portrait: false, facing: false, mount: 60, same: true };
  let monitors = [];  // left to right: the form's state of each

  function field(id, label, attrs) {
    const p = document.createElement("p");
    p.className = "row";
    const l = document.createElement("label");
    l.htmlFor = id;
    l.textContent = label;
    const input = document.createElement("input");
    input.id = id;
    Object.entries(attrs).forEach(([k, v]) => input.setAttribute(k, v));
    p.append(l, input);
    return p;
  }

  function choice(name, legend, options, checked) {
    const fs = document.createElement("fieldset");
    fs.className = "choice";
    const lg = document.createElement("legend");
    lg.textContent = legend;
    fs.appendChild(lg);
    options.forEach(([value, text]) => {
      const l = document.createElement("label");
      const input = document.createElement("input");
      input.type = "radio";
      input.name = name;
      input.value = value;
      input.checked = value === checked;
      l.append(input, " " + text);
      fs.appendChild(l);
    });
    return fs;
  }

  function number(attrs) { return Object.assign({ type: "number", inputmode: "decimal", step: "any" }, attrs); }

  // One monitor's fieldset; ids carry its place from the left.
  function monitorFields(k, m, position) {
    const fs = document.createElement("fieldset");
    fs.className = "monitor";
    fs.dataset.index = k;
    const lg = document.createElement("legend");
    lg.textContent = monitorName(position);
    fs.appendChild(lg);
    const id = name => `m${k}-${name}`;
    if (position !== 0) {
      const p = document.createElement("p");
      p.className = "row";
      const l = document.createElement("label");
      l.htmlFor = id("same");
      l.textContent = "Same monitor as the centre";
      const c = document.createElement("input");
      c.type = "checkbox";
      c.id = id("same");
      c.checked = m.same;
      p.append(l, c);
      fs.appendChild(p);
    }
    const own = document.createElement("div");
    own.className = "own";
    own.hidden = position !== 0 && m.same;
    own.appendChild(choice(id("size-by"), "Size given by", [["diagonal", "diagonal and aspect"], ["mm", "millimetres"]], m.sizeBy));
    const diag = document.createElement("div");
    diag.className = "by-diagonal";
    diag.hidden = m.sizeBy !== "diagonal";
    diag.append(field(id("diagonal"), "Diagonal (inches)", number({ min: 1, value: m.diagonal })),
                field(id("aspect"), "Aspect (width:height)", { type: "text", value: m.aspect, spellcheck: "false" }));
    const mm = document.createElement("div");
    mm.className = "by-mm";
    mm.hidden = m.sizeBy !== "mm";
    mm.append(field(id("width-mm"), "Picture width (mm)", number({ min: 1, value: m.widthMm })),
              field(id("height-mm"), "Picture height (mm)", number({ min: 1, value: m.heightMm })));
    own.append(diag, mm,
               field(id("bezel"), "Frame at a neighbour (mm)", number({ min: 0, value: m.bezel })),
               field(id("res-w"), "Resolution across (pixels)", number({ min: 1, max: 16384, step: 1, inputmode: "numeric", value: m.resW })),
               field(id("res-h"), "Resolution down (pixels)", number({ min: 1, max: 16384, step: 1, inputmode: "numeric", value: m.resH })),
               choice(id("orientation"), "Orientation", [["landscape", "landscape"], ["portrait", "portrait"]],
                      m.portrait ? "portrait" : "landscape"));
    const sizes = document.createElement("p");
    sizes.className = "hint";
    sizes.id = id("sizes");
    own.appendChild(sizes);
    fs.appendChild(own);
    if (position !== 0) {
      fs.appendChild(choice(id("mount-by"), "Mounted", [["facing", "facing the eye"], ["angle", "at an angle"]],
                            m.facing ? "facing" : "angle"));
      const angle = field(id("mount"), "Turned toward you (degrees)", number({ value: m.mount }));
      angle.classList.add("mount-angle");
      angle.hidden = m.facing;
      fs.appendChild(angle);
    }
    return fs;
  }

  function buildMonitors() {
    const box = $("monitors");
    box.textContent = "";
    const at = positions(monitors.length);
    monitors.forEach((m, k) => box.appendChild(monitorFields(k, m, at[k])));
  }

  function setCount(count) {
    const centre = monitors[positions(monitors.length).indexOf(0)] || defaults;
    const next = positions(count).map(p => p === 0 ? Object.assign({}, centre) : Object.assign({}, defaults, { same: true }));
    monitors = next;
    buildMonitors();
  }

  // The form's values into monitors[]; invalid inputs marked, and null returned.
  function readForm() {
    let ok = true;
    const value = (id, test) => {
      const e = $(id);
      if (!e) return NaN;
      const v = e.value.trim() === "" ? NaN : Number(e.value);
      const good = Number.isFinite(v) && (!test || test(v));
      e.setAttribute("aria-invalid", good ? "false" : "true");
      if (!good) ok = false;
      return v;
    };
    const radio = name => (document.querySelector(`input[name="${name}"]:checked`) || {}).value;
    monitors.forEach((m, k) => {
      const id = name => `m${k}-${name}`;
      const same = $(id("same"));
      m.same = same ? same.checked : false;
      if (!m.same) {
        m.sizeBy = radio(id("size-by"));
        if (m.sizeBy === "diagonal") {
          m.diagonal = value(id("diagonal"), v => v > 0);
          const aspect = $(id("aspect"));
          const parts = aspect.value.split(/[:x/]/).map(Number);
          const good = parts.length === 2 && parts.every(v => Number.isFinite(v) && v > 0);
          aspect.setAttribute("aria-invalid", good ? "false" : "true");
          if (!good) ok = false;
          m.aspect = aspect.value;
        } else {
          m.widthMm = value(id("width-mm"));
          m.heightMm = value(id("height-mm"));
        }
        m.bezel = value(id("bezel"));
        m.resW = value(id("res-w"), v => Number.isInteger(v) && v >= 1 && v <= 16384);
        m.resH = value(id("res-h"), v => Number.isInteger(v) && v >= 1 && v <= 16384);
        m.portrait = radio(id("orientation")) === "portrait";
      }
      if ($(id("mount"))) {
        m.facing = radio(id("mount-by")) === "facing";
        if (!m.facing) m.mount = value(id("mount"));
      }
    });
    const eye = { distance: value("eye-distance"), x: value("eye-x"), y: value("eye-y"), fov: value("fov", v => v > 0 && v < 180) };
    return ok ? eye : null;
  }

  // A monitor's picture in millimetres and its screen in pixels, as mounted.
  function measured(m) {
    let w = m.widthMm, h = m.heightMm;
    if (m.sizeBy === "diagonal") {
      const [aw, ah] = m.aspect.split(/[:x/]/).map(Number);
      const inches = m.diagonal / Math.hypot(aw, ah);
      // To a tenth of a millimetre: what a player could measure.
      w = Math.round(inches * aw * 254) / 10;
      h = Math.round(inches * ah * 254) / 10;
    }
    const portrait = m.portrait;
    const long = [Math.max(m.resW, m.resH), Math.min(m.resW, m.resH)];
    const res = portrait ? [long[1], long[0]] : [m.resW, m.resH];
    const mm = portrait ? [Math.min(w, h), Math.max(w, h)] : [w, h];
    return { widthMm: mm[0], heightMm: mm[1], bezel: m.bezel, w: res[0], h: res[1] };
  }

  // The plan the core reads: eye, in-game FOV, then each monitor in the file's order.
  function planValues(eye) {
    const at = positions(monitors.length);
    const centre = monitors[at.indexOf(0)];
    const shapes = monitors.map(m => measured(m.same ? centre : m));
    const xs = [];
    let x = 0;
    shapes.forEach((s, k) => { xs[k] = x; x += s.w; });
    // The centre monitor is the desktop's primary one, at x 0; those left of it have negative x.
    const centreX = xs[at.indexOf(0)];
    xs.forEach((v, k) => { xs[k] = v - centreX; });
    const order = opened ? opened.order : fileOrder(monitors.length);
    const values = [eye.distance, eye.x, eye.y, eye.fov];
    order.forEach(k => {
      const s = shapes[k], m = monitors[k];
      const px = opened ? opened.values.screens[opened.order.indexOf(k)].x : xs[k];
      values.push(px, s.w, s.h, s.widthMm, s.heightMm, s.bezel, at[k] === 0 || m.facing ? NaN : m.mount);
    });
    monitors.forEach((m, k) => {
      const note = $(`m${k}-sizes`);
      if (note) note.textContent = `Picture ${shapes[k].widthMm} × ${shapes[k].heightMm} mm, screen ${shapes[k].w} × ${shapes[k].h} pixels`;
    });
    return { values, shapes, order };
  }

  function call(name, values, ...rest) {
    const bytes = values.length * 8;
    const p = core._malloc(bytes);
    core.HEAPF64.set(values, p / 8);
    try {
      return JSON.parse(core.UTF8ToString(core[`_${name}`](p, values.length, ...rest)));
    } finally {
      core._free(p);
    }
  }

  function fileBytes() {
    const p = core._planner_file_data(), n = core._planner_file_size();
    return core.HEAPU8.slice(p, p + n);
  }

  function list(id, lines, empty) {
    const ul = $(id);
    ul.textContent = "";
    if (lines.length === 0 && empty) {
      const li = document.createElement("li");
      li.className = "none";
      li.textContent = empty;
      ul.appendChild(li);
    }
    lines.forEach(text => {
      const li = document.createElement("li");
      li.textContent = text;
      ul.appendChild(li);
    });
  }

  function figuresTable(report, monitorsOfRig) {
    const body = $("figures").tBodies[0];
    body.textContent = "";
    $("figures").hidden = !monitorsOfRig;
    if (!monitorsOfRig) return;
    monitorsOfRig.forEach((m, i) => {
      const f = m.figures;
      const tr = document.createElement("tr");
      tr.dataset.screen = i;
      const cells = [`screen ${i} (${m.side})`, `${f.left} to ${f.right}`, `${f.down} to ${f.up}`, f.yaw,
                     i === 0 ? "" : f.mount + (m.facing ? " (facing the eye)" : ""), f.plane_mm];
      const keys = ["screen", "across", "up", "yaw", "mount", "plane"];
      cells.forEach((text, c) => {
        const td = document.createElement(c === 0 ? "th" : "td");
        if (c === 0) td.scope = "row";
        td.dataset.figure = keys[c];
        td.textContent = text;
        tr.appendChild(td);
      });
      body.appendChild(tr);
    });
  }

  function show(answer, shapes, order) {
    lastAnswer = answer;
    const report = answer.report;
    const rig = report.rig;
    const plain = answer.plain;
    $("report-text").textContent = report.text;
    list("warnings", report.status === 2 ? ["error: " + report.error, ...report.warnings] : report.warnings, "No warnings.");
    list("rig-lines", rig ? rig.lines : []);
    list("plain-lines", plain ? plain.lines : [], opened && rig ? "The file describes its own rig." : "");
    figuresTable(report, rig && rig.on ? rig.monitors : null);
    const fov = $("fov-line");
    const parts = [];
    if (rig && rig.on) parts.push(`With the rig the plugin widens the game's view to in-game FOV ${rig.widened_fov} by itself.`);
    if (plain) parts.push(`Without a rig, in-game FOV ${plain.exact_fov} makes the centre picture exact.`);
    fov.textContent = parts.join(" ");
    fov.dataset.widened = rig && rig.on ? rig.widened_fov : "";
    fov.dataset.exact = plain ? plain.exact_fov : "";
    // Frames: each monitor's own, in its own pixels (pixels per mm across).
    const bezelOf = i => shapes && order ? shapes[order[i]].bezel : 0;
    const pitch = i => shapes && order ? shapes[order[i]].w / shapes[order[i]].widthMm : 0;
    const cameras = rig && rig.on ? report.screens : plain && !rig ? plain.screens : report.screens;
    const gaps = cameras.map((s, i) => {
      const right = cameras.map((t, j) => j).filter(j => cameras[j].dest[0] >= s.dest[2])
        .sort((a, b) => cameras[a].dest[0] - cameras[b].dest[0])[0];
      if (right === undefined || !shapes) return 0;
      return bezelOf(i) * pitch(i) + bezelOf(right) * pitch(right);
    });
    const pictures = rig && rig.on ? rig.monitors : plain ? plain.monitors : null;
    WraparcView.drawAbove($("above"), pictures, cameras, cameras.map((s, i) => bezelOf(i)));
    if (cameras.length > 0 && cameras.every(s => s.extents.every(Number.isFinite)))
      WraparcView.drawView($("view"), cameras, gaps.map(g => Number.isFinite(g) ? g : 0));
    const text = new TextDecoder().decode(fileBytes());
    $("file-text").textContent = text;
    document.body.dataset.updated = String(Number(document.body.dataset.updated || 0) + 1);
  }

  function refused(why) {
    lastAnswer = null;
    list("warnings", [why]);
    $("download").disabled = true;
    document.body.dataset.updated = String(Number(document.body.dataset.updated || 0) + 1);
  }

  function update() {
    const eye = readForm();
    if (!eye) {
      $("file-state").textContent = "Fix the marked values: each wants a number (resolutions whole pixels, 1 to 16384).";
      $("download").disabled = true;
      return;
    }
    const { values, shapes, order } = planValues(eye);
    $("download").disabled = false;
    if (!opened) {
      const answer = call("planner_plan", values);
      if (answer.refused) return refused(answer.refused);
      $("file-state").textContent = "A new file for the monitors above.";
      return show(answer, shapes, order);
    }
    const described = opened.report.rig !== null;
    const answer = call("planner_edit", values, described || addRig ? 1 : 0);
    if (answer.refused) return refused(`The file cannot be saved: ${answer.refused}`);
    if (!described && !addRig) {
      const seams = call("planner_seams", values);
      answer.plain = seams.refused ? null : seams;
    }
    $("file-state").textContent = described || addRig
      ? `${opened.name}, changed in place: only the values you change are written, where they stand; comments, ` +
        "order and keys the plugin does not use stay as they are."
      : `${opened.name} has no rig: below, what its plain side cameras get wrong on the monitors above. ` +
        "\"Add the rig to this file\" writes the monitors into it.";
    show(answer, shapes, order);
  }

  let pending = false;
  function schedule() {
    if (pending) return;
    pending = true;
    requestAnimationFrame(() => { pending = false; update(); });
  }

  // The form filled from a player's file: its screens left to right by x,
  // their measurements where the file has them.
  function fillFromFile(values, width, height) {
    const screens = values.screens;
    const order = screens.map((s, i) => i).sort((a, b) => screens[a].x - screens[b].x || a - b);
    const centreAt = order.indexOf(0);
    const centre = screens[0];
    monitors = order.map(i => {
      const s = screens[i];
      const w = i === 0 ? width : s.w || width, h = i === 0 ? height : s.h || height;
      const widthMm = s.width_mm ?? centre.width_mm ?? defaults.widthMm;
      const heightMm = s.height_mm ?? centre.height_mm ?? defaults.heightMm;
      const bezel = s.bezel_mm ?? centre.bezel_mm ?? (values.eye_distance === null ? defaults.bezel : 0);
      const same = i !== 0 && s.width_mm === null && s.height_mm === null && s.bezel_mm === null && w === width && h === height;
      return Object.assign({}, defaults, { sizeBy: "mm", widthMm, heightMm, bezel, resW: w, resH: h, portrait: false,
                                           same, facing: s.mount_angle === null && values.eye_distance !== null,
                                           mount: s.mount_angle ?? defaults.mount });
    });
    // The page's places left to right: the centre where the file puts it.
    placesOfFile = order.map((i, k) => k - centreAt);
    if (values.eye_distance !== null) $("eye-distance").value = values.eye_distance;
    $("eye-x").value = values.eye_x ?? 0;
    $("eye-y").value = values.eye_y ?? 0;
    $("count").value = String(screens.length);
    buildMonitors();
    // The page's monitor of each file screen, in the file's order.
    return screens.map((s, f) => order.indexOf(f));
  }

  function openFile(name, bytes) {
    const p = core._malloc(bytes.length || 1);
    core.HEAPU8.set(bytes, p);
    let answer;
    try {
      answer = JSON.parse(core.UTF8ToString(core._planner_open(p, bytes.length, 0, 0, Number($("fov").value) || 75)));
    } finally {
      core._free(p);
    }
    addRig = false;
    if (answer.report.status === 2 || answer.values.refusal) {
      opened = null;
      placesOfFile = null;
      list("warnings", ["error: " + answer.report.error, ...answer.report.warnings]);
      $("file-state").textContent = `${name} cannot be used: ${answer.report.error || answer.values.refusal}`;
      $("report-text").textContent = answer.report.text;
      $("file-text").textContent = new TextDecoder().decode(bytes);
      document.body.dataset.updated = String(Number(document.body.dataset.updated || 0) + 1);
      return;
    }
    const order = fillFromFile(answer.values, answer.width, answer.height);
    opened = { name, values: answer.values, report: answer.report, order };
    $("count").disabled = true;
    $("file-actions").hidden = false;
    $("add-rig").hidden = answer.report.rig !== null;
    $("download").textContent = "Save Wraparc.toml";
    update();
  }

  function closeFile() {
    opened = null;
    addRig = false;
    placesOfFile = null;
    $("count").disabled = false;
    $("file-actions").hidden = true;
    $("download").textContent = "Download Wraparc.toml";
    $("open").value = "";
    setCount(Number($("count").value));
    update();
  }

  function download() {
    const blob = new Blob([fileBytes()], { type: "application/toml" });
    const a = document.createElement("a");
    a.href = URL.createObjectURL(blob);
    a.download = "Wraparc.toml";
    document.body.appendChild(a);
    a.click();
    a.remove();
    setTimeout(() => URL.revokeObjectURL(a.href), 10000);
  }

  function start(module) {
    core = module;
    maxScreens = core._planner_max_screens();
    $("version").textContent = "Wraparc " + core.UTF8ToString(core._planner_version());
    const count = $("count");
    for (let n = 1; n <= maxScreens; ++n) {
      const o = document.createElement("option");
      o.value = String(n);
      o.textContent = String(n);
      count.appendChild(o);
    }
    count.value = String(Math.min(3, maxScreens));
    setCount(Number(count.value));
    count.addEventListener("change", () => { setCount(Number(count.value)); schedule(); });
    $("plan").addEventListener("input", event => {
      if (event.target.type === "radio" || event.target.type === "checkbox") {
        // Show the inputs the choice asks for.
        document.querySelectorAll("fieldset.monitor").forEach(m => {
          const k = m.dataset.index;
          const by = (m.querySelector(`input[name="m${k}-size-by"]:checked`) || {}).value;
          m.querySelector(".by-diagonal").hidden = by !== "diagonal";
          m.querySelector(".by-mm").hidden = by !== "mm";
          const same = m.querySelector(`#m${k}-same`);
          m.querySelector(".own").hidden = !!(same && same.checked);
          const mount = m.querySelector(".mount-angle");
          if (mount) mount.hidden = (m.querySelector(`input[name="m${k}-mount-by"]:checked`) || {}).value === "facing";
        });
      }
      schedule();
    });
    $("plan").addEventListener("submit", event => event.preventDefault());
    $("download").addEventListener("click", download);
    $("open").addEventListener("change", async () => {
      const file = $("open").files[0];
      if (file) openFile(file.name, new Uint8Array(await file.arrayBuffer()));
    });
    $("add-rig").addEventListener("click", () => {
      addRig = true;
      $("add-rig").hidden = true;
      update();
    });
    $("close-file").addEventListener("click", closeFile);
    window.addEventListener("resize", schedule);
    update();
    document.body.dataset.ready = "true";
  }

  // For the tests: what the page shows, as data.
  window.wraparcPlanner = {
    answer: () => lastAnswer,
    openBytes: (name, bytes) => openFile(name, Uint8Array.from(bytes)),
    fileBytes: () => Array.from(fileBytes()),
  };

  WraparcCore().then(start, error => {
    $("version").textContent = "the module did not load: " + error;
  });
})();
