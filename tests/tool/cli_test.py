#!/usr/bin/env python3
"""wraparc-config's command line: exit statuses, the JSON report, the SVG
picture and the angle command, run as a player runs it: the native binary on
real files, and the Windows .exe under Wine giving the same output.

usage: cli_test.py NATIVE_TOOL WINDOWS_EXE SOURCE_ROOT
"""
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

NATIVE, EXE, ROOT = sys.argv[1:4]
SVG = "{http://www.w3.org/2000/svg}"
EXAMPLE = os.path.join(ROOT, "docs", "Wraparc.example.toml")

CLEAN = "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\n[[screen]]\nx = 1920\n"
WARNINGS = "[[screen]]\nprimary = true\nw = 2560\n[[screen]]\nx = -1900\ncropx = 10.5\nfoo = 1\n"
BROKEN = "[[screen]]\nprimary = true\nangle = [1,\n"


def run(*args, tool=NATIVE):
    command = ["wine", tool] if tool == EXE else [tool]
    result = subprocess.run([*command, *args], capture_output=True, text=True, timeout=120)
    return result.returncode, result.stdout.replace("\r\n", "\n"), result.stderr


class Files(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="wraparc_cli_")

    def tearDown(self):
        shutil.rmtree(self.dir, ignore_errors=True)

    def file(self, name, text):
        path = os.path.join(self.dir, name)
        with open(path, "w", newline="\n") as f:
            f.write(text)
        return path


class ExitStatus(Files):
    def test_statuses(self):
        cases = [
            ("clean file", ["check", self.file("clean.toml", CLEAN)], 0),
            ("the example file", ["check", EXAMPLE], 0),
            ("warnings", ["check", self.file("warn.toml", WARNINGS)], 1),
            ("a resolution that replaces w", ["check", self.file("res.toml", CLEAN), "--resolution", "2560x1440"], 1),
            ("parse error", ["check", self.file("broken.toml", BROKEN)], 2),
            ("missing file", ["check", os.path.join(self.dir, "none.toml")], 2),
            ("a folder", ["check", self.dir], 2),
            ("no file", ["check"], 2),
            ("bad resolution", ["check", EXAMPLE, "--resolution", "1920"], 2),
            ("bad fov", ["check", EXAMPLE, "--fov", "abc"], 2),
            ("unknown option", ["check", EXAMPLE, "--colour"], 2),
            ("unknown command", ["verify", EXAMPLE], 2),
            ("help", ["help"], 0),
        ]
        for name, args, status in cases:
            with self.subTest(name):
                code, out, err = run(*args)
                self.assertEqual(code, status, out + err)

    def test_parse_error_has_message_and_position(self):
        code, out, _ = run("check", self.file("broken.toml", BROKEN))
        self.assertEqual(code, 2)
        self.assertIn("error: line 3, column 13: Error while parsing array", out)
        self.assertIn("falls back to", out)

    def test_every_warning_is_one_line(self):
        code, out, _ = run("check", self.file("warn.toml", WARNINGS))
        warnings = [line for line in out.splitlines() if line.startswith("warning: ")]
        self.assertEqual(len(warnings), 5, out)
        self.assertIn('warning: line 3: screen 0: "w" = 2560 is replaced', out)
        self.assertIn('warning: line 6: screen 1: "cropx" = 10.5 is not a whole number', out)
        self.assertIn('warning: line 7: screen 1: unknown key "foo"', out)


    def test_calibration_keys_in_force_and_unknown_names(self):
        keys = CLEAN + '[calibration]\ntoggle = "Alt+F5"\nsave = "Ctrl+F13"\n'
        code, out, _ = run("check", self.file("keys.toml", keys))
        self.assertEqual(code, 1, out)
        self.assertIn("calibration keys: toggle Alt+F5, next Ctrl+PageDown, previous Ctrl+PageUp, "
                      "increase Ctrl+Add, decrease Ctrl+Subtract, increase_coarse Ctrl+Shift+Add, "
                      "decrease_coarse Ctrl+Shift+Subtract, save Ctrl+F11, undo Ctrl+F8, recentre Ctrl+F7\n", out)
        self.assertIn("warning: line 9: \"save\" = 'Ctrl+F13' names a key the plugin does not know; "
                      "the plugin uses Ctrl+F11", out)
        _, jout, _ = run("check", self.file("keys.toml", keys), "--json")
        self.assertEqual(json.loads(jout)["calibration_keys"]["toggle"], "Alt+F5")


class Json(Files):
    def test_same_report_as_text(self):
        for text in (CLEAN, WARNINGS, BROKEN):
            path = self.file("f.toml", text)
            code, out, _ = run("check", path, "--fov", "90")
            jcode, jout, _ = run("check", path, "--fov", "90", "--json")
            report = json.loads(jout)
            self.assertEqual(code, jcode)
            self.assertEqual(report["status"], code)
            self.assertEqual(report["fov"], 90)
            lines = [line for line in out.splitlines() if line.startswith("warning: ")]
            self.assertEqual(len(lines), len(report["warnings"]))
            for line, w in zip(lines, report["warnings"]):
                self.assertTrue(line.endswith(w["text"]), (line, w))
                if w["line"]:
                    self.assertIn(f"line {w['line']}: ", line)
            for screen in report["screens"]:
                self.assertIn(f"screen {screen['index']} ", out)
                self.assertIn(f"x {screen['x']}, y {screen['y']}, w {screen['w']}, h {screen['h']}", out)
            if report["output"]:
                self.assertIn(f"output swap chain: {report['output']['width']}x{report['output']['height']}", out)

    def test_figures(self):
        _, out, _ = run("check", self.file("clean.toml", CLEAN), "--json")
        report = json.loads(out)
        self.assertEqual(report["output"], {"width": 5760, "height": 1080})
        self.assertEqual(report["window"], {"x": -1920, "y": 0, "width": 5760, "height": 1080})
        yaws = [round(s["yaw_degrees"], 2) for s in report["screens"]]
        self.assertEqual(yaws, [0.0, 87.08, -87.08])

    def test_rendered_sizes_and_pixel_cost(self):
        text = ("[[screen]]\nprimary = true\n[[screen]]\nx = -1920\nrender_scale = 0.5\n"
                "[[screen]]\nx = 1920\nrender_scale = 0.5\nscale_filter = \"point\"\n")
        code, out, _ = run("check", self.file("scaled.toml", text))
        self.assertEqual(code, 0, out)
        self.assertIn("rendered size of screen 0: 1920x1080 (render scale 1)\n", out)
        self.assertIn("rendered size of screen 1: 960x540 (render scale 0.5, stretched with linear filtering)\n", out)
        self.assertIn("rendered size of screen 2: 960x540 (render scale 0.5, stretched with point filtering)\n", out)
        self.assertIn("pixels rendered per frame: 3110400 of 6220800 at full scale (50.0 %)\n", out)
        _, out, _ = run("check", self.file("scaled.toml", text), "--json")
        report = json.loads(out)
        self.assertEqual([s["rendered"] for s in report["screens"]],
                         [{"width": 1920, "height": 1080}, {"width": 960, "height": 540}, {"width": 960, "height": 540}])
        self.assertEqual(report["pixels"], {"rendered": 3110400, "full_scale": 6220800})
        self.assertEqual([s["scale_filter"] for s in report["screens"]], ["linear", "linear", "point"])

    def test_unreadable_file(self):
        code, out, _ = run("check", os.path.join(self.dir, "none.toml"), "--json")
        report = json.loads(out)
        self.assertEqual((code, report["status"], report["screens"], report["output"]), (2, 2, [], None))
        self.assertIn("no such file", report["error"]["text"])


class Picture(Files):
    def picture(self, text, *options):
        svg = os.path.join(self.dir, "layout.svg")
        if os.path.exists(svg):
            os.remove(svg)
        code, out, err = run("check", self.file("p.toml", text), "--picture", svg, *options)
        self.assertLess(code, 2, out + err)
        _, jout, _ = run("check", self.file("p.toml", text), "--json", *options)
        return ET.parse(svg).getroot(), json.loads(jout)

    def rects(self, root, cls):
        return [r for r in root.iter(SVG + "rect") if r.get("class") == cls]

    def test_one_rectangle_per_screen(self):
        one = "[[screen]]\nprimary = true\n"
        two = one + "[[screen]]\nx = -1280\nw = 1280\ncropx = 640\n"
        for text, count in ((one, 1), (two, 2), (CLEAN, 3), (CLEAN + "[[screen]]\nx = 3840\n", 4),
                            (CLEAN + "[[screen]]\nx = 3840\n[[screen]]\nx = -3840\n[[screen]]\nx = 5760\n", 5)):
            with self.subTest(count=count):
                root, report = self.picture(text)
                self.assertEqual(root.tag, SVG + "svg")
                screens = self.rects(root, "screen")
                self.assertEqual(len(screens), count)
                self.assertEqual(sorted(int(r.get("data-index")) for r in screens), list(range(count)))
                self.assertEqual(len(self.rects(root, "crop")), count)
                self.assertEqual(len(self.rects(root, "output")), 1)
                self.assertEqual(len([p for p in root.iter(SVG + "path") if p.get("class") == "camera"]), count)
                labels = " ".join(t.text or "" for t in root.iter(SVG + "text"))
                for s in report["screens"]:
                    self.assertIn(f"screen {s['index']}", labels)
                    self.assertIn(f"{s['yaw_degrees']:+.2f}\u00b0", labels)

    def test_rectangles_lie_where_the_screens_land(self):
        root, report = self.picture(CLEAN)
        output = self.rects(root, "output")[0]
        scale = float(output.get("width")) / report["output"]["width"]
        for r in self.rects(root, "screen"):
            dest = report["screens"][int(r.get("data-index"))]["dest"]
            self.assertAlmostEqual(float(r.get("x")) - float(output.get("x")), dest[0] * scale, delta=0.1)
            self.assertAlmostEqual(float(r.get("width")), (dest[2] - dest[0]) * scale, delta=0.1)

    def test_each_target_drawn_at_its_own_size_and_shown_whole(self):
        text = ("[[screen]]\nprimary = true\n[[screen]]\nx = -1280\nw = 1280\nh = 1024\ncropx = 640\ncropy = 28\n"
                "render_scale = 0.5\n")
        root, _ = self.picture(text, "--resolution", "1920x1080")
        rendered = {r.get("data-index"): r for r in self.rects(root, "rendered")}
        crop = [r for r in self.rects(root, "crop") if r.get("data-index") == "1"][0]
        image = rendered["1"]
        scale = float(rendered["0"].get("width")) / 1920
        self.assertAlmostEqual(float(image.get("width")), 1280 * scale, delta=0.1)
        self.assertAlmostEqual(float(image.get("height")), 1024 * scale, delta=0.1)
        self.assertAlmostEqual(float(crop.get("x")), float(image.get("x")), delta=0.1)
        self.assertAlmostEqual(float(crop.get("width")), float(image.get("width")), delta=0.1)
        self.assertIn("640x512 for 1280x1024", ET.tostring(root, encoding="unicode"))


class Angle(Files):
    def test_worked_case_and_written_file(self):
        # The case worked by hand in tool_angle_test.cpp.
        path = os.path.join(self.dir, "angle.toml")
        code, out, err = run("angle", "--width", "600", "--bezel", "15", "--distance", "600", "--write", path)
        self.assertEqual(code, 0, err)
        self.assertIn("angle = 3.7185", out)
        self.assertIn("side cameras' total yaw: 90.80 degrees", out)
        code, out, _ = run("check", path, "--json")
        self.assertEqual(code, 0, out)
        report = json.loads(out)
        self.assertEqual([s["angle"] for s in report["screens"]], [0, 3.7185, 3.7185])
        self.assertEqual([s["x"] for s in report["screens"]], [0, -1920, 1920])
        self.assertEqual((report["window"]["x"], report["centre_x"]), (-1920, 0))

    def test_bad_arguments(self):
        for args in (["--width", "600", "--bezel", "15"], ["--width", "0", "--bezel", "1", "--distance", "600"],
                     ["--width", "wide", "--bezel", "1", "--distance", "600"], ["file.toml"]):
            with self.subTest(args=args):
                self.assertEqual(run("angle", *args)[0], 2)


MONITORS = ["--width", "597", "--height", "335.8", "--bezel", "10", "--distance", "650"]


# A player's own file: a byte-order mark, CRLF, comments, a key the plugin
# does not know and a fourth screen.
PLAYER_FILE = (b"\xef\xbb\xbf# my rig\r\nside_monitors_half_hz = false\r\ndriver = \"me\"\r\n\r\n[[screen]]\r\n"
               b"primary = true\r\n[[screen]]\r\nx = -1920\r\n[[screen]]\r\nx = 1920\r\n"
               b"[[screen]]\r\nx = 3840 # a fourth\r\n")


class Backups(Files):
    """--write never loses a file: each run keeps what was there under a
    backup name no earlier backup holds, and says which."""

    def bytes_file(self, name, data):
        path = os.path.join(self.dir, name)
        with open(path, "wb") as f:
            f.write(data)
        return path

    def read(self, path):
        with open(path, "rb") as f:
            return f.read()

    def test_two_writes_keep_the_players_file_and_the_first_written(self):
        writes = {
            "rig": (["rig", *MONITORS[:4], "--bezel", "10", "--distance", "650"],
                    ["rig", *MONITORS[:4], "--bezel", "12", "--distance", "650"]),
            "angle": (["angle", "--width", "600", "--bezel", "15", "--distance", "600"],
                      ["angle", "--width", "600", "--bezel", "12", "--distance", "600"]),
        }
        for command, (first, second) in writes.items():
            for tool in (NATIVE, EXE):
                with self.subTest(command=command, tool=os.path.basename(tool)):
                    path = self.bytes_file(command + os.path.basename(tool) + ".toml", PLAYER_FILE)
                    code, out, err = run(*first, "--write", path, tool=tool)
                    self.assertEqual(code, 0, err)
                    self.assertIn(os.path.basename(path) + ".bak)", out)
                    written = self.read(path)
                    code, out, err = run(*second, "--write", path, tool=tool)
                    self.assertEqual(code, 0, err)
                    self.assertIn(".bak.1)", out)
                    self.assertEqual(self.read(path + ".bak"), PLAYER_FILE, "the player's own, byte for byte")
                    self.assertEqual(self.read(path + ".bak.1"), written, "the first run's file")
                    self.assertNotEqual(self.read(path), written, "the second run's file")

    def test_a_file_that_is_no_toml_is_left_alone_unless_forced(self):
        notes = b"my notes: [[not toml\n"
        for tool in (NATIVE, EXE):
            with self.subTest(tool=os.path.basename(tool)):
                path = self.bytes_file("notes" + os.path.basename(tool) + ".txt", notes)
                code, out, err = run("rig", *MONITORS, "--write", path, tool=tool)
                self.assertEqual(code, 2, out)
                self.assertIn("does not load as TOML (line 1", err)
                self.assertIn("--force", err)
                self.assertEqual(self.read(path), notes)
                self.assertFalse(os.path.exists(path + ".bak"))
                code, out, err = run("rig", *MONITORS, "--write", path, "--force", tool=tool)
                self.assertEqual(code, 0, err)
                self.assertEqual(self.read(path + ".bak"), notes)

    def test_a_read_only_file_is_not_replaced(self):
        path = self.bytes_file("read-only.toml", PLAYER_FILE)
        os.chmod(path, 0o444)
        code, out, err = run("rig", *MONITORS, "--write", path)
        self.assertEqual(code, 2, out)
        self.assertIn("is marked read-only: not replaced", err)
        self.assertEqual(self.read(path), PLAYER_FILE)
        self.assertFalse(os.path.exists(path + ".bak"))
        os.chmod(path, 0o644)



class Rig(Files):
    def test_written_rig_gives_the_worked_frustums_and_keeps_the_old_file(self):
        path = self.file("rig.toml", "# the player's own\n")
        code, out, err = run("rig", *MONITORS, "--mount", "60", "--write", path)
        self.assertEqual(code, 0, err)
        with open(path + ".bak") as f:
            self.assertEqual(f.read(), "# the player's own\n")
        code, out, _ = run("check", path, "--json")
        self.assertEqual(code, 0, out)
        rig = json.loads(out)["rig"]
        self.assertTrue(rig["on"])
        # Worked by hand: the centre's tangents 0.4592 and 0.2583; a side turned
        # 60 degrees -0.6732 / +0.3349 across, 0.2835 up, its plane 592.2 mm away.
        expected = [(-0.4592, 0.4592, 0.2583, 650.0), (-0.3349, 0.6732, 0.2835, 592.2),
                    (-0.6732, 0.3349, 0.2835, 592.2)]
        for screen, (left, right, up, plane) in zip(rig["screens"], expected):
            with self.subTest(screen=screen["index"]):
                for key, tangent in (("left", left), ("right", right), ("up", up), ("down", -up)):
                    self.assertAlmostEqual(screen[key], math.degrees(math.atan(tangent)), delta=0.01)
                self.assertAlmostEqual(screen["plane_mm"], plane, delta=0.1)
        self.assertLess(rig["widened_fov"], 180)

    def test_five_monitors_written_with_the_centre_at_x_0(self):
        # Each outer monitor turned 45 degrees from its inner neighbour's plane:
        # 90 from the centre's; the window from the outer left monitor on.
        path = self.file("rig5.toml", "")
        code, out, err = run("rig", *MONITORS, "--mount", "45", "--screens", "5", "--write", path)
        self.assertEqual(code, 0, err)
        self.assertIn("rig screen 3 (outer left)", out)
        self.assertIn("monitor turned 45.00 degrees from screen 1's plane", out)
        code, out, _ = run("check", path, "--json")
        self.assertEqual(code, 0, out)
        report = json.loads(out)
        self.assertEqual([s["x"] for s in report["screens"]], [0, -1920, 1920, -3840, 3840])
        self.assertEqual(report["window"], {"x": -3840, "y": 0, "width": 9600, "height": 1080})
        self.assertEqual([round(s["yaw"], 4) for s in report["rig"]["screens"]], [0, 45, -45, 90, -90])
        self.assertEqual([round(s["mount"], 4) for s in report["rig"]["screens"][1:]], [45] * 4)
        code, out, _ = run("check", path)
        self.assertIn("window on a desktop whose primary monitor is the centre one at x 0: from x -3840 to 5760, "
                      "over every monitor", out)
        self.assertEqual(run("rig", *MONITORS, "--screens", "4")[0], 2)

    def test_a_centre_off_x_0_is_said(self):
        text = "[[screen]]\nprimary = true\nx = 1920\n[[screen]]\nx = 0\n[[screen]]\nx = 3840\n"
        code, out, _ = run("check", self.file("old.toml", text))
        self.assertEqual(code, 0, out)
        self.assertIn("the file puts the centre screen at x 1920, so the window lands 1920 px right of the "
                      "monitors; give the centre screen x 0 and the screens left of it negative x", out)

    def test_plain_file_with_measured_monitors(self):
        # At the exact in-game FOV the side camera's edge looks 24.67 degrees off
        # its 49.33-degree axis; the facing monitor's picture starts at 26.11
        # degrees: (1 - tan(23.22) / tan(24.67)) * 960 = 63.1 px of the world
        # that the frames hide.
        code, out, err = run("check", self.file("plain.toml", CLEAN), *MONITORS, "--fov", "38.62")
        self.assertEqual(code, 0, err)
        self.assertIn("in-game FOV 38.62 makes the centre picture physically exact", out)
        seams = re.findall(r"seam of screen 0 and screen (\d) .* off by ([0-9.]+) px: it shows", out)
        self.assertEqual(sorted(s[0] for s in seams), ["1", "2"])
        for _, px in seams:
            self.assertAlmostEqual(float(px), 63.1, delta=0.3)

    def test_warnings_of_a_rig_file(self):
        text = ("[rig]\neye_distance = -650\n\n[[screen]]\nprimary = true\nwidth_mm = 597\nheight_mm = 335.8\n"
                "[[screen]]\nx = -1920\nfov = 0.1\n")
        code, out, _ = run("check", self.file("bad.toml", text))
        self.assertEqual(code, 1, out)
        self.assertRegex(out, r"warning: line 2: \"eye_distance\" = -650 is not a positive number")
        self.assertIn("the rig is ignored: eye_distance", out)
        code, out, _ = run("check", self.file("fov.toml", text.replace("-650", "650")))
        self.assertEqual(code, 1, out)
        self.assertIn("warning: line 10: screen 1: \"fov\" is not used with a rig", out)

    def test_picture_draws_the_monitors_to_scale(self):
        path = self.file("rig.toml", "")
        run("rig", *MONITORS, "--mount", "45", "--write", path)
        svg = os.path.join(self.dir, "rig.svg")
        code, out, err = run("check", path, "--picture", svg)
        self.assertEqual(code, 0, out + err)
        lines = list(ET.parse(svg).getroot().iter(SVG + "line"))
        length = lambda l: math.dist((float(l.get("x1")), float(l.get("y1"))), (float(l.get("x2")), float(l.get("y2"))))
        monitors = [l for l in lines if l.get("class") == "monitor"]
        frames = [l for l in lines if l.get("class") == "frame"]
        self.assertEqual(len(monitors), 3)
        self.assertEqual(len(frames), 4)
        for m in monitors:
            self.assertAlmostEqual(length(m) / length(frames[0]), 59.7, delta=0.6)
        # Five: each side monitor's frames at its hinge, and its mount angle drawn there.
        run("rig", *MONITORS, "--mount", "30", "--screens", "5", "--write", path)
        code, out, err = run("check", path, "--picture", svg)
        self.assertEqual(code, 0, out + err)
        root = ET.parse(svg).getroot()
        lines = list(root.iter(SVG + "line"))
        self.assertEqual(len([l for l in lines if l.get("class") == "monitor"]), 5)
        self.assertEqual(len([l for l in lines if l.get("class") == "frame"]), 8)
        self.assertEqual(len([p for p in root.iter(SVG + "path") if p.get("class") == "mount"]), 4)
        labels = [t.text for t in root.iter(SVG + "text") if t.get("class") == "mount-label"]
        self.assertEqual(sorted(labels), sorted(["30.0\u00b0 from 0", "30.0\u00b0 from 0", "30.0\u00b0 from 1",
                                                 "30.0\u00b0 from 2"]))


@unittest.skipUnless(shutil.which("wine"), "Wine is not installed")
class WindowsExe(Files):
    def test_same_output_as_native(self):
        cases = [["check", self.file("clean.toml", CLEAN)], ["check", self.file("warn.toml", WARNINGS), "--json"],
                 ["check", self.file("broken.toml", BROKEN)], ["check", EXAMPLE, "--resolution", "2560x1440"],
                 ["angle", "--width", "600", "--bezel", "15", "--distance", "600"],
                 ["rig", *MONITORS, "--mount", "60"]]
        for args in cases:
            with self.subTest(args=args):
                native = run(*args)
                result = subprocess.run(["wine", EXE, *args], capture_output=True, text=True, timeout=120)
                self.assertEqual(result.returncode, native[0], result.stderr)
                self.assertEqual(result.stdout.replace("\r\n", "\n"), native[1])


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
