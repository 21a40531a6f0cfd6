// The rig planner's page in Debian's chromium (headless, WebGL on SwiftShader),
// opened from disk as a player opens it, against the native checker and the
// plugin's editor on the same core.
//   node planner_test.mjs BUILD_DIR SOURCE_DIR [TEST_NAME...]
import assert from "node:assert/strict";
import { spawnSync } from "node:child_process";
import fs from "node:fs";
import http from "node:http";
import { createRequire } from "node:module";
import os from "node:os";
import path from "node:path";
import zlib from "node:zlib";

const [build, root, ...only] = process.argv.slice(2);
if (!fs.existsSync(path.join(build, "planner-test", "node_modules", "puppeteer-core", "package.json"))) {
  console.log("planner_test: skipped: puppeteer-core is not installed (npm could not fetch it: " +
              path.join(build, "planner-test", "npm.log") + ")");
  process.exit(77);
}
const require = createRequire(path.join(build, "planner-test", "package.json"));
const puppeteer = require("puppeteer-core");
const checker = path.join(build, "wraparc-config");
const reference = path.join(build, "native", "planner_edit_reference");
const pageDir = path.join(build, "wraparc-planner");
const pageUrl = "file://" + path.join(pageDir, "index.html");
const work = fs.mkdtempSync(path.join(os.tmpdir(), "wraparc_planner_"));

function run(program, args) {
  const r = spawnSync(program, args, { encoding: "buffer", timeout: 60000 });
  return { status: r.status, stdout: r.stdout.toString("utf8"), bytes: r.stdout, stderr: r.stderr.toString("utf8") };
}

// ---- the page ----

let browser;
async function openPage(width = 1280, height = 720, script = null, url = pageUrl) {
  const page = await browser.newPage();
  if (script) await page.evaluateOnNewDocument(script);
  const errors = [];
  page.on("pageerror", e => errors.push(e.message));
  page.on("console", m => { if (m.type() === "error") errors.push(m.text()); });
  page.errors = errors;
  await page.setViewport({ width, height });
  const downloads = fs.mkdtempSync(path.join(work, "downloads_"));
  const cdp = await page.createCDPSession();
  await cdp.send("Browser.setDownloadBehavior", { behavior: "allow", downloadPath: downloads });
  page.downloads = downloads;
  await page.goto(url);
  await page.waitForSelector("body[data-ready=true]", { timeout: 30000 });
  return page;
}

const updates = page => page.evaluate(() => Number(document.body.dataset.updated || 0));

// Sets inputs by id (radios by name=value) and waits for the page to redraw.
async function enter(page, values) {
  const before = await updates(page);
  await page.evaluate(values => {
    for (const [key, value] of Object.entries(values)) {
      const radio = key.includes("=");
      const e = radio ? document.querySelector(`input[name="${key.split("=")[0]}"][value="${key.split("=")[1]}"]`)
                      : document.getElementById(key);
      if (!e) throw new Error("no input " + key);
      if (e.type === "checkbox" || radio) e.checked = value;
      else e.value = String(value);
      e.dispatchEvent(new Event(e.tagName === "SELECT" ? "change" : "input", { bubbles: true }));
    }
  }, values);
  await page.waitForFunction(b => Number(document.body.dataset.updated || 0) > b, { timeout: 10000 }, before);
}

const texts = (page, selector) => page.$$eval(selector, list => list.map(e => e.textContent));

async function figures(page) {
  return page.evaluate(() => ({
    rig: [...document.querySelectorAll("#rig-lines li")].map(e => e.textContent),
    plain: [...document.querySelectorAll("#plain-lines li")].map(e => e.textContent),
    warnings: [...document.querySelectorAll("#warnings li:not(.none)")].map(e => e.textContent),
    widened: document.getElementById("fov-line").dataset.widened,
    exact: document.getElementById("fov-line").dataset.exact,
    table: [...document.querySelectorAll("#figures tbody tr")].map(tr =>
      Object.fromEntries([...tr.children].map(td => [td.dataset.figure, td.textContent]))),
  }));
}

// The three alike monitors of a rig, entered as a player does: the centre by
// millimetres, the sides "same as the centre".
async function enterRig(page, rig) {
  const values = {
    "eye-distance": rig.distance, "eye-x": 0, "eye-y": 0, "fov": rig.fov ?? 75,
    "m1-size-by=mm": true, "m1-width-mm": rig.width, "m1-height-mm": rig.height, "m1-bezel": rig.bezel,
    "m1-res-w": rig.resolution[0], "m1-res-h": rig.resolution[1],
    [`m1-orientation=${rig.portrait ? "portrait" : "landscape"}`]: true,
  };
  for (const k of [0, 2]) {
    values[`m${k}-same`] = true;
    values[`m${k}-mount-by=${rig.mount === undefined ? "facing" : "angle"}`] = true;
    if (rig.mount !== undefined) values[`m${k}-mount`] = rig.mount;
  }
  await enter(page, values);
}

async function download(page, button = "#download") {
  // The browser writes each download under the same name: the folder is emptied first.
  for (const f of fs.readdirSync(page.downloads)) fs.rmSync(path.join(page.downloads, f));
  await page.click(button);
  for (let i = 0; i < 100; ++i) {
    const fresh = fs.readdirSync(page.downloads).filter(f => !f.endsWith(".crdownload"));
    if (fresh.length) return fs.readFileSync(path.join(page.downloads, fresh[0]));
    await new Promise(r => setTimeout(r, 50));
  }
  throw new Error("no download: " + fs.readdirSync(page.downloads).join(", "));
}

// ---- the checker ----

// The rigs, all alike monitors with the eye centred: the page's sizes as the
// checker takes them (a portrait monitor: its picture and pixels upright).
const rigs = [
  { name: "60 degrees", width: 597, height: 336, bezel: 10, distance: 650, mount: 60, resolution: [1920, 1080] },
  { name: "facing the eye", width: 597.7, height: 336.2, bezel: 12, distance: 700, resolution: [2560, 1440] },
  { name: "45 degrees, thin frames", width: 698, height: 393, bezel: 3.5, distance: 800, mount: 45, resolution: [3840, 2160] },
  { name: "flat, no frames", width: 520, height: 293, bezel: 0, distance: 500, mount: 0, resolution: [1920, 1080] },
  { name: "portrait, facing", width: 597.7, height: 336.2, bezel: 10, distance: 600, portrait: true, resolution: [1920, 1080] },
  { name: "close and steep", width: 597, height: 336, bezel: 25, distance: 400, mount: 75, resolution: [1920, 1080], fov: 60 },
];

function upright(rig) {
  return rig.portrait ? { width: rig.height, height: rig.width, resolution: [rig.resolution[1], rig.resolution[0]] }
                      : { width: rig.width, height: rig.height, resolution: rig.resolution };
}

function measurementArgs(rig) {
  const u = upright(rig);
  return ["--width", String(u.width), "--height", String(u.height), "--bezel", String(rig.bezel),
          "--distance", String(rig.distance), ...(rig.mount === undefined ? [] : ["--mount", String(rig.mount)]),
          "--resolution", `${u.resolution[0]}x${u.resolution[1]}`];
}

function lines(text) {
  return text.split("\n").filter(l => l.length > 0);
}

// A plain file of the same screens: centre, left, right.
function plainFile(rig) {
  const [w, h] = upright(rig).resolution;
  const file = path.join(work, `plain-${w}x${h}.toml`);
  fs.writeFileSync(file, `[[screen]]\nprimary = true\nx = ${w}\nw = ${w}\nh = ${h}\n\n[[screen]]\nx = 0\nw = ${w}\nh = ${h}\n\n` +
                         `[[screen]]\nx = ${2 * w}\nw = ${w}\nh = ${h}\n`);
  return file;
}

const rigLine = /^rig screen (\d) \((\w+)\): frustum (\S+) to (\S+) degrees across, (\S+) to (\S+) up; yaw (\S+)(?:, monitor turned (\S+) degrees[^,]*)?, picture plane (\S+) mm from the eye$/;

// ---- the tests ----

const tests = {};

tests.figures_match_the_checker = async () => {
  const page = await openPage();
  for (const rig of rigs) {
    await enterRig(page, rig);
    const shown = await figures(page);
    const told = run(checker, ["rig", ...measurementArgs(rig)]);
    assert.equal(told.status, 0, told.stderr);
    assert.deepEqual(shown.rig, lines(told.stdout), `${rig.name}: the rig's lines`);
    assert.deepEqual(shown.warnings, [], `${rig.name}: warnings`);
    const screens = lines(told.stdout).map(l => rigLine.exec(l)).filter(Boolean);
    assert.equal(screens.length, 3, rig.name);
    assert.equal(shown.table.length, 3, rig.name);
    screens.forEach((m, i) => {
      const row = shown.table[i];
      assert.equal(row.screen, `screen ${m[1]} (${m[2]})`, rig.name);
      assert.equal(row.across, `${m[3]} to ${m[4]}`, `${rig.name}: screen ${i} across`);
      assert.equal(row.up, `${m[5]} to ${m[6]}`, `${rig.name}: screen ${i} up`);
      assert.equal(row.yaw, m[7], `${rig.name}: screen ${i} yaw`);
      if (i !== 0) assert.ok(row.mount.startsWith(m[8]), `${rig.name}: screen ${i} mount ${row.mount} vs ${m[8]}`);
      assert.equal(row.plane, m[9], `${rig.name}: screen ${i} plane`);
    });
    const widened = /widened to in-game FOV ([^,\s]+), which holds/.exec(told.stdout)[1];
    assert.equal(shown.widened, widened, `${rig.name}: widened FOV`);
    // The plain cameras at the page's in-game FOV, as check FILE --width ... tells them.
    const plain = run(checker, ["check", plainFile(rig), ...measurementArgs(rig), "--fov", String(rig.fov ?? 75)]);
    const measuredLines = lines(plain.stdout).filter(l => /^(measured monitors|in-game FOV|seam of)/.test(l));
    assert.equal(measuredLines.length, 4, plain.stdout);
    assert.deepEqual(shown.plain, measuredLines, `${rig.name}: the plain cameras' lines`);
    assert.equal(shown.exact, /^in-game FOV (\S+) makes/m.exec(plain.stdout)[1], `${rig.name}: exact FOV`);
  }
  assert.deepEqual(page.errors, []);
};

tests.downloaded_file_is_the_checkers_and_checks_clean = async () => {
  const page = await openPage();
  for (const rig of rigs.slice(0, 3)) {
    await enterRig(page, rig);
    const bytes = await download(page);
    const written = path.join(work, "written.toml");
    const told = run(checker, ["rig", ...measurementArgs(rig), "--write", written]);
    assert.equal(told.status, 0, told.stderr);
    // The Windows checker's line ends: the plugin's own.
    const expected = fs.readFileSync(written, "utf8").replaceAll("\n", "\r\n");
    assert.equal(bytes.toString("utf8"), expected, `${rig.name}: the downloaded file`);
    const file = path.join(work, "downloaded.toml");
    fs.writeFileSync(file, bytes);
    const check = run(checker, ["check", file, "--resolution", measurementArgs(rig).at(-1)]);
    assert.equal(check.status, 0, check.stdout);
    assert.match(check.stdout, /^no warnings$/m);
    const shown = await figures(page);
    assert.deepEqual(lines(check.stdout).filter(l => l.startsWith("rig")), shown.rig, `${rig.name}: same frusta`);
  }
};

tests.monitor_count_and_sizes_of_their_own = async () => {
  const page = await openPage();
  const max = Number(/max_screens = (\d+);/.exec(fs.readFileSync(path.join(root, "src/core/config_record.h"), "utf8"))[1]);
  assert.equal((await texts(page, "#count option")).length, max, "monitors up to the plugin's maximum");
  // Two monitors, the right one of its own size and resolution, turned 30 degrees, by diagonal.
  await enter(page, { count: 2 });
  await enter(page, { "m1-same": false, "m1-size-by=diagonal": true, "m1-diagonal": 24, "m1-aspect": "16:10",
                      "m1-res-w": 1680, "m1-res-h": 1050, "m1-bezel": 8, "m1-mount-by=angle": true, "m1-mount": 30,
                      "eye-distance": 620, "eye-x": 15, "eye-y": -20 });
  const bytes = await download(page);
  const text = bytes.toString("utf8");
  // 24" at 16:10 is 516.9 x 323.1 mm.
  assert.match(text, /\[rig\]\r\neye_distance = 620\r\neye_x = 15\r\neye_y = -20\r\n/);
  assert.match(text, /x = 1920\r\ny = 0\r\nw = 1680\r\nh = 1050\r\nwidth_mm = 516.9\r\nheight_mm = 323.1\r\nbezel_mm = 8\r\nmount_angle = 30\r\n/);
  const file = path.join(work, "two.toml");
  fs.writeFileSync(file, bytes);
  const check = run(checker, ["check", file]);
  const shown = await figures(page);
  assert.deepEqual(lines(check.stdout).filter(l => l.startsWith("rig")), shown.rig);
  assert.equal(shown.table.length, 2);
  assert.equal(check.status, 0, check.stdout);
  assert.deepEqual(shown.warnings, []);
  // A value that makes no rig: the checker's warning, word for word.
  await enter(page, { "m1-mount": 179 });
  const broken = path.join(work, "broken.toml");
  fs.writeFileSync(broken, fs.readFileSync(file, "utf8").replace("mount_angle = 30", "mount_angle = 179"));
  const told = run(checker, ["check", broken]);
  assert.equal(told.status, 1);
  const warned = lines(told.stdout).filter(l => l.startsWith("warning: "));
  assert.ok(warned.length > 0);
  assert.deepEqual((await figures(page)).warnings, warned);
  // As the rig command, no file for measurements that make no rig.
  const refusal = run(checker, ["rig", "--width", "597", "--height", "336", "--bezel", "10", "--distance", "0"]);
  assert.equal(refusal.status, 2);
  await enter(page, { "m1-mount": 30, "eye-distance": 0 });
  assert.ok(await page.$eval("#download", b => b.disabled));
  const said = await page.$eval("#file-state", e => e.textContent);
  assert.ok(refusal.stderr.includes(said.replace("These measurements make no rig: ", "these measurements make no rig: ")),
            `${said} / ${refusal.stderr}`);
  await enter(page, { "eye-distance": 620 });
  assert.ok(await page.$eval("#download", b => !b.disabled));
  // As many monitors as the plugin takes, two or more a side, each by its own diagonal.
  if (max >= 5) {
    await enter(page, { count: max });
    await enter(page, { "m0-same": false, "m0-diagonal": 24, "m0-mount": 40, "m4-same": false, "m4-diagonal": 24,
                        "m4-mount": 40, "m1-mount": 55, "m3-mount": 55 });
    const five = path.join(work, "five.toml");
    fs.writeFileSync(five, await download(page));
    const told5 = run(checker, ["check", five]);
    assert.equal(told5.status, 0, told5.stdout);
    const shown5 = await figures(page);
    assert.equal(shown5.table.length, max);
    assert.deepEqual(lines(told5.stdout).filter(l => l.startsWith("rig")), shown5.rig);
    assert.match(fs.readFileSync(five, "utf8"), /^# Five monitors measured/);
  }
  assert.deepEqual(page.errors, []);
};

// A player's files in each form the plugin reads; the page changes values as
// a player would, and the text it saves must be the plugin's Save's, byte for byte.
const playerFiles = [
  {
    name: "tables with comments and CRLF",
    text: "# my rig\r\nside_monitors_half_hz = false  # full rate\r\n\r\n[rig]\r\neye_distance = 650 # measured 2024\r\n\r\n" +
          "[[screen]]\r\nprimary = true\r\nx = 1920\r\nw = 1920\r\nh = 1080\r\nwidth_mm = 597\r\nheight_mm = 336\r\nbezel_mm = 10\r\n" +
          "\r\n# left\r\n[[screen]]\r\nx = 0\r\nmount_angle = 60\r\n\r\n[[screen]]   # right\r\nx = 3840\r\nmount_angle = 60\r\n" +
          "unknown_key = \"kept\"\r\n",
    change: { "eye-distance": 700, "m0-mount": 52.5 },
    expect: ["eye_distance=700", "screen1.mount_angle=52.5"],
  },
  {
    name: "the game's resolution: the centre's size where the file gives it",
    text: "[rig]\neye_distance = 650\n\n[[screen]]\nprimary = true\nw = 1920\nh = 1080\nwidth_mm = 597\nheight_mm = 336\n\n" +
          "[[screen]]\nx = -1920\n\n[[screen]]\nx = 1920\n",
    change: { "m1-res-w": 2560, "m1-res-h": 1440 },
    expect: ["screen0.w=2560", "screen0.h=1440"],
  },
  {
    name: "the old [[camera]] tables, a side facing the eye",
    text: "[rig]\neye_distance = 650\n\n[[camera]]\nprimary = true\nwidth_mm = 597\nheight_mm = 336\n\n[[camera]]\nx = -1920\n" +
          "\n[[camera]]\nx = 1920\nmount_angle = 45\n",
    change: { "m1-bezel": 11.5, "m2-mount": 40 },
    expect: ["screen0.bezel_mm=11.5", "screen2.mount_angle=40"],
  },
  {
    name: "dotted rig keys",
    text: "rig.eye_distance = 650\nrig.eye_x = 5\n\n[[screen]]\nprimary = true\nwidth_mm = 597 # visible\nheight_mm = 336\n\n" +
          "[[screen]]\nx = -1920\n\n[[screen]]\nx = 1920\n",
    // A number whose shortest form has an exponent: the module finds it without to_chars.
    change: { "eye-y": 12, "eye-x": 1.5e-7 },
    expect: ["eye_y=12", "eye_x=1.5e-7"],
  },
  {
    name: "a key holding a table: no place for its value",
    text: "[rig]\neye_distance = 650\n\n[[screen]]\nprimary = true\nwidth_mm = 597\nheight_mm = 336\n\n[[screen]]\nx = -1920\n" +
          "mount_angle = { degrees = 60 }\n\n[[screen]]\nx = 1920\n",
    change: { "m0-mount-by=angle": true, "m0-mount": 30 },
    expect: ["screen1.mount_angle=30"],
    refused: true,
  },
  {
    name: "inline tables",
    text: "screen = [ { primary = true, width_mm = 597, height_mm = 336 }, { x = -1920 }, { x = 1920 } ]\n\n[rig]\neye_distance = 650\n",
    change: { "m0-mount-by=angle": true, "m0-mount": 30 },
    expect: ["screen1.mount_angle=30"],
  },
];

async function openFile(page, name, text) {
  const file = path.join(work, name);
  fs.writeFileSync(file, text);
  const before = await updates(page);
  const input = await page.$("#open");
  await input.uploadFile(file);
  await page.waitForFunction(b => Number(document.body.dataset.updated || 0) > b, { timeout: 10000 }, before);
  return file;
}

tests.players_file_saved_as_the_plugins_editor_saves_it = async () => {
  for (const player of playerFiles) {
    const page = await openPage();
    const file = await openFile(page, "Wraparc.toml", player.text);
    // Unchanged, the file is given back as it is.
    assert.equal(Buffer.from(await page.evaluate(() => wraparcPlanner.fileBytes())).toString("utf8"), player.text, player.name);
    await enter(page, player.change);
    const expected = run(reference, [file, "1920", "1080", ...player.expect]);
    assert.equal(expected.status === 3, !!player.refused, `${player.name}: ${expected.stdout}`);
    if (expected.status === 3) {
      assert.ok(await page.$eval("#download", b => b.disabled), `${player.name}: saving is refused`);
      const why = expected.stdout.trim().replace(/^refused: /, "");
      assert.deepEqual((await figures(page)).warnings, [`The file cannot be saved: ${why}`], player.name);
    } else {
      assert.equal(expected.status, 0, expected.stderr);
      const saved = await download(page);
      assert.equal(saved.toString("utf8"), expected.stdout, player.name);
      assert.ok(saved.equals(expected.bytes), `${player.name}: byte for byte`);
    }
    assert.deepEqual(page.errors, [], player.name);
    await page.close();
  }
};

// File System Access as Chromium offers it to a page, standing in for the
// player's disk: the file's bytes and what the page writes into it.
function fakeDisk() {
  window.disk = { bytes: null, writes: 0 };
  window.showOpenFilePicker = async () => [{
    name: "Wraparc.toml",
    getFile: async () => new File([window.disk.bytes], "Wraparc.toml"),
    createWritable: async () => {
      const parts = [];
      return {
        write: async data => { parts.push(data); },
        close: async () => {
          window.disk.bytes = new Uint8Array(await new Blob(parts).arrayBuffer());
          window.disk.writes += 1;
        },
      };
    },
  }];
}

tests.players_file_written_back_where_the_browser_lets_the_page = async () => {
  const player = playerFiles[0];
  const page = await openPage(1280, 720, fakeDisk);
  await page.evaluate(text => { window.disk.bytes = new TextEncoder().encode(text); }, player.text);
  let before = await updates(page);
  await page.click("label.button");  // the Open button
  await page.waitForFunction(b => Number(document.body.dataset.updated || 0) > b, {}, before);
  await enter(page, player.change);
  await page.click("#download");
  await page.waitForFunction(() => window.disk.writes === 1);
  const file = path.join(work, "disk.toml");
  fs.writeFileSync(file, player.text);
  const expected = run(reference, [file, "1920", "1080", ...player.expect]);
  const written = Buffer.from(await page.evaluate(() => Array.from(window.disk.bytes)));
  assert.ok(written.equals(expected.bytes), written.toString("utf8"));
  assert.match(await page.$eval("#file-state", e => e.textContent), /^Saved into Wraparc.toml/);
  // Changed on disk meanwhile (the plugin saved, say): the page writes nothing over it.
  await page.evaluate(() => { window.disk.bytes = new TextEncoder().encode("# changed by the plugin\n"); });
  await enter(page, { "eye-distance": 710 });
  await page.click("#download");
  await page.waitForFunction(() => /changed on disk/.test(document.getElementById("file-state").textContent));
  assert.equal(await page.evaluate(() => new TextDecoder().decode(window.disk.bytes)), "# changed by the plugin\n");
  assert.equal(await page.evaluate(() => window.disk.writes), 1);
  assert.deepEqual(page.errors, []);
};

tests.plain_file_shows_its_seams_and_takes_the_rig = async () => {
  const page = await openPage();
  const text = "# no rig yet\nside_monitors_half_hz = true\n\n[[screen]]\nprimary = true\n\n[[screen]]\nx = -1920\nangle = 2.5\n\n" +
               "[[screen]]\nx = 1920\nangle = 2.5 # frames\n";
  const file = await openFile(page, "Wraparc.toml", text);
  await enter(page, { "m1-width-mm": 597, "m1-height-mm": 336, "m1-bezel": 12, "eye-distance": 640, "fov": 70 });
  const shown = await figures(page);
  const told = run(checker, ["check", file, "--width", "597", "--height", "336", "--bezel", "12", "--distance", "640",
                             "--mount", "60", "--fov", "70"]);
  const measuredLines = lines(told.stdout).filter(l => /^(measured monitors|in-game FOV|seam of)/.test(l));
  assert.equal(measuredLines.length, 4, told.stdout);
  assert.deepEqual(shown.plain, measuredLines);
  assert.deepEqual(shown.rig, []);
  // Offered the rig, the file takes the monitors' keys where they belong.
  assert.ok(await page.$eval("#add-rig", b => !b.hidden));
  const before = await updates(page);
  await page.click("#add-rig");
  await page.waitForFunction(b => Number(document.body.dataset.updated || 0) > b, {}, before);
  const saved = await download(page);
  const expected = run(reference, [file, "1920", "1080", "eye_distance=640", "screen0.width_mm=597", "screen0.height_mm=336",
                                   "screen0.bezel_mm=12", "screen1.mount_angle=60", "screen2.mount_angle=60"]);
  assert.equal(expected.status, 0, expected.stderr);
  assert.ok(saved.equals(expected.bytes), saved.toString("utf8"));
  const checked = path.join(work, "with-rig.toml");
  fs.writeFileSync(checked, saved);
  const check = run(checker, ["check", checked]);
  assert.deepEqual(lines(check.stdout).filter(l => l.startsWith("rig")), (await figures(page)).rig);
  assert.deepEqual(page.errors, []);
};

// PNG from the screenshot: 8-bit RGB(A), non-interlaced, as chromium writes it.
function decodePng(buffer) {
  let at = 8, width = 0, height = 0, channels = 4;
  const data = [];
  while (at < buffer.length) {
    const length = buffer.readUInt32BE(at), type = buffer.toString("ascii", at + 4, at + 8);
    const body = buffer.subarray(at + 8, at + 8 + length);
    if (type === "IHDR") {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      assert.equal(body[8], 8);
      channels = body[9] === 6 ? 4 : 3;
    } else if (type === "IDAT") data.push(body);
    at += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels, pixels = Buffer.alloc(stride * height);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)], line = raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1));
    for (let x = 0; x < stride; ++x) {
      const a = x >= channels ? pixels[y * stride + x - channels] : 0, b = y > 0 ? pixels[(y - 1) * stride + x] : 0;
      const c = x >= channels && y > 0 ? pixels[(y - 1) * stride + x - channels] : 0;
      const p = a + b - c, pa = Math.abs(p - a), pb = Math.abs(p - b), pc = Math.abs(p - c);
      const predictor = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      pixels[y * stride + x] = (line[x] + predictor) & 255;
    }
  }
  return { width, height, pixel: (x, y) => [...pixels.subarray((y * width + x) * channels, (y * width + x) * channels + 3)] };
}

tests.posts_stand_where_the_geometry_puts_them = async () => {
  const page = await openPage();
  for (const rig of [rigs[0], rigs[1], rigs[5]]) {
    await enterRig(page, rig);
    const file = path.join(work, "view.toml");
    fs.writeFileSync(file, await download(page));
    const report = JSON.parse(run(checker, ["check", file, "--json"]).stdout);
    const canvas = await page.$("#view");
    const size = await page.$eval("#view", c => [c.width, c.height, JSON.parse(c.dataset.viewports)]);
    const png = await canvas.screenshot();
    fs.writeFileSync(path.join(work, `view-${rig.name}.png`), png);
    const shot = decodePng(png);
    assert.deepEqual([shot.width, shot.height], size.slice(0, 2), "the canvas is shown at its own pixels");
    const viewports = size[2];
    report.screens.forEach((screen, i) => {
      const v = viewports[i];
      const frustum = report.rig.screens[i];
      const left = Math.tan(frustum.left * Math.PI / 180), right = Math.tan(frustum.right * Math.PI / 180);
      const yaw = screen.yaw_degrees * Math.PI / 180;
      // Where each post should be: the column of its azimuth in this screen's
      // camera; a one-pixel line at column c lights the pixel c falls in.
      const expected = [];
      for (let a = -180; a < 180; a += 5) {
        const angle = a * Math.PI / 180 + yaw;
        if (Math.abs(angle) >= Math.PI / 2) continue;
        const column = v.x + (Math.tan(angle) - left) / (right - left) * v.w - 0.5;
        if (column > v.x - 1 && column < v.x + v.w) expected.push({ a, column });
      }
      // A row in the sky: the posts are the dark runs on it.
      const row = v.y + Math.round(v.h * 0.3);
      const sky = shot.pixel(v.x + Math.floor(v.w / 2), v.y + 1);
      const found = [];
      let start = -1;
      for (let x = v.x; x <= v.x + v.w; ++x) {
        const p = x < v.x + v.w ? shot.pixel(x, row) : sky;
        const post = Math.abs(p[0] - sky[0]) + Math.abs(p[1] - sky[1]) + Math.abs(p[2] - sky[2]) > 120;
        if (post && start < 0) start = x;
        if (!post && start >= 0) { found.push((start + x - 1) / 2); start = -1; }
      }
      const inside = expected.filter(e => e.column >= v.x + 1 && e.column <= v.x + v.w - 2);
      assert.ok(inside.length >= 4, `${rig.name}: screen ${i} shows posts`);
      const where = `${rig.name}: screen ${i}: posts at ${found} for ${expected.map(e => e.column.toFixed(1))}`;
      for (const e of inside)
        assert.ok(found.some(f => Math.abs(f - e.column) <= 1), `${where}: none within 1 px of the post at ${e.a} degrees`);
      for (const f of found)
        assert.ok(expected.some(e => Math.abs(f - e.column) <= 1), `${where}: a post at column ${f} where none should be`);
    });
  }
  assert.deepEqual(page.errors, []);
};

// Any static host: the folder served as plain files over HTTP gives the same page.
tests.served_from_a_static_host = async () => {
  const types = { ".html": "text/html", ".css": "text/css", ".js": "text/javascript" };
  const server = http.createServer((request, response) => {
    const file = path.join(pageDir, path.basename(new URL(request.url, "http://host").pathname) || "index.html");
    if (!fs.existsSync(file)) { response.writeHead(404); response.end(); return; }
    response.writeHead(200, { "Content-Type": types[path.extname(file)] || "application/octet-stream" });
    response.end(fs.readFileSync(file));
  });
  await new Promise(resolve => server.listen(0, "127.0.0.1", resolve));
  try {
    // One page at a time: a tab in the background gets no animation frames, so it would not redraw.
    const served = await openPage(1280, 720, null, `http://127.0.0.1:${server.address().port}/index.html`);
    await enterRig(served, rigs[2]);
    const shown = await figures(served);
    assert.deepEqual(served.errors, []);
    await served.close();
    const local = await openPage();
    await enterRig(local, rigs[2]);
    assert.deepEqual(shown, await figures(local));
    assert.equal(shown.table.length, 3);
    await local.close();
  } finally {
    server.close();
  }
};

tests.labelled_keyboard_operable_and_light = async () => {
  for (const [width, height] of [[1280, 720], [390, 844]]) {
    const page = await openPage(width, height);
    const unlabelled = await page.$$eval("input, select, button", list => list
      .filter(e => !(e.labels && e.labels.length) && !e.getAttribute("aria-label") && !(e.tagName === "BUTTON" && e.textContent.trim()))
      .map(e => e.id || e.outerHTML));
    assert.deepEqual(unlabelled, [], "every input has a label");
    // Tab reaches every visible input and button, in order, from the top.
    const reachable = await page.$$eval("input, select, button", list => list
      .filter(e => e.offsetParent !== null || e.id === "open").filter(e => !e.disabled).map(e => e.id || e.name + "=" + e.value));
    const seen = new Set();
    await page.focus("#count");
    for (let i = 0; i < reachable.length * 2 + 10; ++i) {
      seen.add(await page.evaluate(() => document.activeElement.id || document.activeElement.name + "=" + document.activeElement.value));
      await page.keyboard.press("Tab");
    }
    const radiosByName = new Set();
    for (const id of reachable) {
      if (id.includes("=")) { radiosByName.add(id.split("=")[0]); continue; }
      assert.ok(seen.has(id), `${width}px: Tab reaches ${id}`);
    }
    for (const name of radiosByName)
      assert.ok([...seen].some(s => s.startsWith(name + "=")), `${width}px: Tab reaches the choice ${name}`);
    // Typed from the keyboard: the figures follow.
    await page.focus("#eye-distance");
    await page.keyboard.down("Control"); await page.keyboard.press("a"); await page.keyboard.up("Control");
    await page.keyboard.type("720");
    // Each key redraws; the last one's figures say 720.
    await page.waitForFunction(() => /^rig: the eye 720 mm/.test(document.querySelector("#rig-lines li").textContent));
    // Nothing wider than the window.
    const overflow = await page.evaluate(() => document.documentElement.scrollWidth);
    assert.ok(overflow <= width, `${width}px: the page is ${overflow}px wide`);
    assert.deepEqual(page.errors, []);
    await page.close();
  }
  const bytes = fs.readdirSync(pageDir).reduce((sum, f) => sum + fs.statSync(path.join(pageDir, f)).size, 0);
  console.log(`planner_test: the page is ${bytes} bytes`);
  assert.ok(bytes < 1000000, `the page is ${bytes} bytes`);
};

// ---- run ----

// As root (the CI) chromium's sandbox cannot start; SwiftShader gives WebGL without a GPU.
browser = await puppeteer.launch({
  executablePath: "/usr/lib/chromium/chromium",
  headless: true,
  args: ["--no-sandbox", "--use-angle=swiftshader", "--enable-unsafe-swiftshader", "--disable-dev-shm-usage"],
});
let failed = 0;
try {
  for (const [name, test] of Object.entries(tests)) {
    if (only.length && !only.includes(name)) continue;
    const start = Date.now();
    try {
      await test();
      console.log(`ok   ${name} (${Date.now() - start} ms)`);
    } catch (error) {
      ++failed;
      console.log(`FAIL ${name}: ${error.stack || error}`);
    }
  }
} finally {
  await browser.close();
  if (!failed) fs.rmSync(work, { recursive: true, force: true });
}
console.log(failed ? `planner_test: ${failed} failed (files in ${work})` : "planner_test: all passed");
process.exit(failed ? 1 : 0);
