// The planner's form: one fieldset per monitor, left to right, built for the
// count asked or from a player's file, and read back into the numbers the
// core takes. Values only: nothing here computes a rig.
"use strict";

const WraparcForm = (() => {
  const $ = id => document.getElementById(id);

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

  // The plan the core reads: eye, in-game FOV, then each monitor in the
  // file's order; file: an opened file's screens ({ order, xs }), or null.
  function plan(eye, file) {
    const at = positions(monitors.length);
    const centre = monitors[at.indexOf(0)];
    const shapes = monitors.map(m => measured(m.same ? centre : m));
    const xs = [];
    let x = 0;
    shapes.forEach((s, k) => { xs[k] = x; x += s.w; });
    // The centre monitor is the desktop's primary one, at x 0; those left of it have negative x.
    const centreX = xs[at.indexOf(0)];
    xs.forEach((v, k) => { xs[k] = v - centreX; });
    const order = file ? file.order : fileOrder(monitors.length);
    const values = [eye.distance, eye.x, eye.y, eye.fov];
    order.forEach(k => {
      const s = shapes[k], m = monitors[k];
      const px = file ? file.xs[file.order.indexOf(k)] : xs[k];
      values.push(px, s.w, s.h, s.widthMm, s.heightMm, s.bezel, at[k] === 0 || m.facing ? NaN : m.mount);
    });
    monitors.forEach((m, k) => {
      const note = $(`m${k}-sizes`);
      if (note) note.textContent = `Picture ${shapes[k].widthMm} × ${shapes[k].heightMm} mm, screen ${shapes[k].w} × ${shapes[k].h} pixels`;
    });
    return { values, shapes, order };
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

  // Shows the inputs each monitor's choices ask for.
  function showChosenInputs() {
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

  function forgetFile() { placesOfFile = null; }

  return { setCount, readForm, plan, fillFromFile, forgetFile, showChosenInputs };
})();
