// The planner's glue to the core (wraparc-core.js): the form's plan of
// numbers goes in; the checker's report, the rig's geometry and the file's
// bytes come out and are shown; a player's file is opened and saved.
"use strict";

(() => {
  const $ = id => document.getElementById(id);
  let core = null;
  let maxScreens = 3;
  let opened = null;       // a player's file: { name, values, report, order, handle, bytes }
  let addRig = false;      // the opened plain file gets the rig on its next save
  let lastAnswer = null;   // what the page shows now, for the tests and the downloads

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
    if (cameras.length > 0 && cameras.every(s => s.extents.every(Number.isFinite)) &&
        !WraparcView.drawView($("view"), cameras, gaps.map(g => Number.isFinite(g) ? g : 0)))
      $("view-note").textContent = "This browser gives the page no WebGL: the monitors' views cannot be drawn.";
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
    const eye = WraparcForm.readForm();
    if (!eye) {
      $("file-state").textContent = "Fix the marked values: each wants a number (resolutions whole pixels, 1 to 16384).";
      $("download").disabled = true;
      return;
    }
    const file = opened ? { order: opened.order, xs: opened.values.screens.map(screen => screen.x) } : null;
    const { values, shapes, order } = WraparcForm.plan(eye, file);
    $("download").disabled = false;
    if (!opened) {
      const answer = call("planner_plan", values);
      if (answer.refused) return refused(answer.refused);
      // As the checker's rig command: measurements that make no rig give no file.
      const rig = answer.report.rig;
      const made = rig && rig.on;
      $("download").disabled = !made;
      $("file-state").textContent = made ? "A new file for the monitors above."
                                         : `These measurements make no rig: ${rig ? rig.error : "no monitors"}`;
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

  function openFile(name, bytes, handle = null) {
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
      WraparcForm.forgetFile();
      list("warnings", ["error: " + answer.report.error, ...answer.report.warnings]);
      $("file-state").textContent = `${name} cannot be used: ${answer.report.error || answer.values.refusal}`;
      $("report-text").textContent = answer.report.text;
      $("file-text").textContent = new TextDecoder().decode(bytes);
      document.body.dataset.updated = String(Number(document.body.dataset.updated || 0) + 1);
      return;
    }
    const order = WraparcForm.fillFromFile(answer.values, answer.width, answer.height);
    opened = { name, values: answer.values, report: answer.report, order, handle, bytes };
    $("count").disabled = true;
    $("file-actions").hidden = false;
    $("add-rig").hidden = answer.report.rig !== null;
    $("download").textContent = "Save Wraparc.toml";
    update();
  }

  function closeFile() {
    opened = null;
    addRig = false;
    WraparcForm.forgetFile();
    $("count").disabled = false;
    $("file-actions").hidden = true;
    $("download").textContent = "Download Wraparc.toml";
    $("open").value = "";
    WraparcForm.setCount(Number($("count").value));
    update();
  }

  const sameBytes = (a, b) => a.length === b.length && a.every((v, i) => v === b[i]);

  // Where the browser lets the page write the file it opened (File System
  // Access), Save writes the changed text back into it; only while the file
  // is as it was opened, so a change made meanwhile (the plugin's Save, an
  // editor) is not overwritten.
  async function saveInPlace() {
    const now = new Uint8Array(await (await opened.handle.getFile()).arrayBuffer());
    if (!sameBytes(now, opened.bytes)) {
      $("file-state").textContent = `${opened.name} changed on disk since it was opened: nothing was written. ` +
        "Open it again to change it as it is now.";
      return;
    }
    const bytes = fileBytes();
    const writable = await opened.handle.createWritable();
    await writable.write(bytes);
    await writable.close();
    opened.bytes = bytes;
    $("file-state").textContent = `Saved into ${opened.name}.`;
  }

  async function save() {
    if (!opened || !opened.handle) return download();
    try {
      await saveInPlace();
    } catch (error) {
      $("file-state").textContent = `${opened.name} could not be written (${error.message}): nothing changed in it. ` +
        "The page gives it to you as a download instead.";
      download();
    }
  }

  // Chooses the file through File System Access where there is one, so that
  // Save can write into it; the file input otherwise.
  async function choose(event) {
    if (!window.showOpenFilePicker) return;
    event.preventDefault();
    let handle;
    try {
      [handle] = await window.showOpenFilePicker({
        types: [{ description: "Wraparc.toml", accept: { "text/plain": [".toml"] } }] });
    } catch (error) {
      return;  // the player closed the picker
    }
    const file = await handle.getFile();
    openFile(file.name, new Uint8Array(await file.arrayBuffer()), handle);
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
    WraparcForm.setCount(Number(count.value));
    count.addEventListener("change", () => { WraparcForm.setCount(Number(count.value)); schedule(); });
    $("plan").addEventListener("input", event => {
      if (event.target.type === "radio" || event.target.type === "checkbox") WraparcForm.showChosenInputs();
      schedule();
    });
    $("plan").addEventListener("submit", event => event.preventDefault());
    $("download").addEventListener("click", save);
    $("open").addEventListener("click", choose);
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
