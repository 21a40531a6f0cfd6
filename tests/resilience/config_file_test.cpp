// The user's file through the real plugin in the simulated game, as a hostile
// or unlucky user would have it: files the parser must refuse, values no
// screen can use, a full disk, a file held open, and Save from the menu on
// each. Every run must reach its last frame with the picture right for what
// is usable, and leave the file as it was, or edited exactly where Save
// changed a value.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr int frames = 11;

// Three 640x360 screens (left, centre, right), each with its own extra lines.
std::string three_screens(const std::string& centre, const std::string& left = "", const std::string& right = "")
{
    return "side_monitors_half_hz = false\n"
           "[[screen]]\nprimary = true\nx = 640\n" + centre +
           "[[screen]]\nx = 0\n" + left +
           "[[screen]]\nx = 1280\n" + right;
}

std::string repeated(const std::string& part, int times, const std::string& between)
{
    std::string text;
    for (int i = 0; i < times; ++i)
        text += (i == 0 ? "" : between) + part;
    return text;
}

std::string crlf(std::string text)
{
    std::string out;
    for (char c : text)
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    return out;
}

// A file tuned by hand: comments, keys the plugin does not know, a fourth screen.
const std::string hand_tuned = crlf(
    "# Three 640x360 screens, tuned by hand\n"
    "side_monitors_half_hz = false  # smooth sides\n"
    "driver = \"me\"\n"
    "\n"
    "[[screen]]\n"
    "primary = true   # centre\n"
    "x = 640\nw = 640\nh = 360\n"
    "mirror = false\n"
    "\n"
    "[[screen]]\n"
    "# left\n"
    "x = 0\nw = 640\nh = 360\nangle = 0.0\n"
    "\n"
    "[[screen]]\n"
    "x = 1280\nw = 640\nh = 360\n"
    "\n"
    "[[screen]]\n"
    "x = 1920   # a fourth and a fifth, turned beyond the sides\n"
    "\n"
    "[[screen]]\n"
    "x = 2560\n"
    "\n"
    "[[screen]]\n"
    "x = 3200   # a sixth, for later\n");

// The menu: the half-rate line one step on (OFF -> BTB only), the anti-aliasing
// line flipped, then Save; the front-end closes before the last frames.
const std::vector<std::string> save_from_menu = {"@2:frontend=1", "@3:keys=right", "@4:keys=down", "@5:keys=right",
                                                 "@6:keys=down",  "@7:keys=down",  "@8:keys=select",
                                                 "@9:frontend=0"};

enum class After { same, exact, absent };

struct Box {
    std::string caption;
    std::string text;  // a part of it
};

struct FileCase {
    const char* name;
    std::string config{};
    std::vector<std::string> statements{};
    std::vector<Box> boxes{};          // in order
    std::vector<std::string> notices{};  // a part of each text told over the picture, in order
    std::vector<std::string> logs{};   // a part of each configuration log line, in order
    bool three_screens_shown = true; // otherwise one screen of the game's size
    bool five_screens_shown = false;  // and screens 3 and 4 right of them, turned two screens left and right
    After after = After::same;
    std::string file_after{};          // for After::exact
    std::string save_entry{};          // a part of the Save entry's text while the menu shows
    bool empty_file = false;         // a file of 0 bytes
    std::vector<std::string> folders{};
};

std::vector<FileCase> cases()
{
    std::string parse_error = "Parse error";
    return {
        {.name = "dotted key of 75,000 parts",
         .config = repeated("k", 75000, ".") + " = 1\n",
         .statements = save_from_menu,
         .boxes = {{parse_error, "a key has more than 64 parts"}},
         .three_screens_shown = false,
         .save_entry = "Wraparc.toml has an error on line 1: fix it, and it loads again"},
        {.name = "table header of 100,000 parts",
         .config = three_screens("") + "[" + repeated("k", 100000, ".") + "]\n",
         .boxes = {{parse_error, "a key has more than 64 parts"}},
         .three_screens_shown = false},
        {.name = "the deepest file accepted: a 64-part header, 64 inline tables in it, each under a 64-part key",
         .config = [] {
             std::string text = "[" + repeated("k", 64, ".") + "]\na = ";
             for (int i = 0; i < 63; ++i)
                 text += "{" + repeated("k", 64, ".").append(" = ");  // no "{" + string&&: GCC 12 warns falsely
             return text + "1" + std::string(63, '}') + "\n";
         }(),
         .three_screens_shown = false},
        {.name = "8 MB of screen tables",
         .config = repeated("[[screen]]\nx = 0\n", 500000, ""),
         .boxes = {{parse_error, "larger than 1 MiB"}},
         .three_screens_shown = false},
        {.name = "a typo, then Save",
         .config = three_screens("", "angle = 3.5x\n"),
         .statements = save_from_menu,
         .boxes = {{parse_error, "Failed to parse Wraparc.toml: "}},
         .three_screens_shown = false,
         .save_entry = "Wraparc.toml has an error on line 7: fix it, and it loads again"},
        {.name = "Save keeps comments, unknown keys and a sixth screen",
         .config = hand_tuned,
         .statements = save_from_menu,
         .boxes = {{"Error", "Wraparc.toml defines 6 screens; only the first five are used."}},
         .five_screens_shown = true,
         .after = After::exact,
         .file_after = [] {
             std::string text = hand_tuned;
             text.replace(text.find("side_monitors_half_hz = false"), 29, "side_monitors_half_hz = true");
             text.insert(text.find("\r\n\r\n[[screen]]") + 2, "anti_alias_center_screen_only = false\r\n");
             return text;
         }(),
         .save_entry = "Save the current config to Wraparc.toml"},
        {.name = "first start on a full disk",
         .boxes = {{"Error", "Could not write Wraparc.toml"}},
         .three_screens_shown = false,
         .after = After::absent,
         // Where the plugin writes first: a folder in the way fails every write.
         .folders = {"Plugins\\Wraparc.toml.tmp"}},
        {.name = "a file of 0 bytes",
         .boxes = {},
         .three_screens_shown = false,
         .after = After::exact,
         .file_after = default_file_640x360,
         .empty_file = true},
        {.name = "Save while another program holds the file",
         .config = three_screens(""),
         .statements = [] {
             std::vector<std::string> s = save_from_menu;
             s.push_back("@1:config_file=hold");
             return s;
         }(),
         // The game runs: no box inside its menu call, the notice instead.
         .notices = {"Could not write Wraparc.toml"}},
        {.name = "nan angle, a side screen of 32-bit extremes, a negative height",
         .config = "side_monitors_half_hz = false\n[[screen]]\nprimary = true\nx = 640\nangle = nan\n"
                   "[[screen]]\nx = -2147483648\nw = 2147483647\n[[screen]]\nx = 1280\nh = -360\n",
         .logs = {"screen 0: \"angle\" = nan is not a finite number; the plugin uses 0",
                  "screen 1: \"x\" = -2147483648 lies outside the window coordinates -32768 to 32767; the plugin uses 0",
                  "screen 1: \"w\" = 2147483647 is larger than the window coordinates allow (32767); the plugin uses 0",
                  "screen 2: \"h\" = -360 is negative; the plugin uses 0"}},
        {.name = "crop past the target, huge angle and translation, negative width, a field of view past 180",
         .config = three_screens("translatex = 1e38\n", "cropx = 600\nfov = 2.5\n", "angle = 1e308\nw = -640\n"),
         .logs = {"screen 0: \"translatex\" = 1e+38 lies outside -10000.0 to 10000.0; the plugin uses 0",
                  "screen 2: \"w\" = -640 is negative; the plugin uses 0",
                  "screen 2: \"angle\" = 1e+308 lies outside -360.0 to 360.0 degrees; the plugin uses 0",
                  "screen 1: \"cropx\" = 600: the crop rectangle (600, 0)-(1240, 360) reaches outside the rendered "
                  "image of 640 pixels; the plugin uses 0",
                  "screen 1: \"fov\" = 2.5 makes a vertical field of view of 199 degrees; the plugin uses 0"}},
    };
}

std::vector<std::string> config_logs(const SimhostResult& r)
{
    std::vector<std::string> lines;
    for (const std::string& line : r.log_lines()) {
        // What was told over the picture is notices()'.
        if (line.find("Wraparc.toml") != std::string::npos && line.find(" (shown over the picture): ") == std::string::npos)
            lines.push_back(line);
    }
    return lines;
}

// The Save entry's text as last drawn, the entry after "Licenses".
std::string save_entry_text(const SimhostResult& r)
{
    std::string text;
    bool after_licenses = false;
    for (const Json& call : r.of_type("igame")) {
        if (call["op"].string != "draw_text")
            continue;
        if (after_licenses)
            text = call["text"].string;
        after_licenses = call["text"].string == "Licenses";
    }
    return text;
}

TEST(ConfigFile, HostileAndUnluckyFiles)
{
    for (const FileCase& c : cases()) {
        SCOPED_TRACE(c.name);
        SimhostRun run;
        run.name = "config-file";
        run.config = c.config;
        run.empty_config = c.empty_file;
        run.folders = c.folders;
        run.statements = {"frames=" + std::to_string(frames)};
        run.statements.insert(run.statements.end(), c.statements.begin(), c.statements.end());
        SimhostResult r = run_simhost(run);

        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_EQ(r.of_type("frame").size(), std::size_t(frames));

        std::vector<Json> boxes = r.of_type("message_box");
        ASSERT_EQ(boxes.size(), c.boxes.size()) << r.describe();
        for (std::size_t i = 0; i < boxes.size(); ++i) {
            EXPECT_EQ(boxes[i]["caption"].string, c.boxes[i].caption);
            EXPECT_NE(boxes[i]["text"].string.find(c.boxes[i].text), std::string::npos) << boxes[i]["text"].string;
        }
        std::vector<std::string> told = notices(r);
        ASSERT_EQ(told.size(), c.notices.size()) << r.describe();
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_NE(told[i].find(c.notices[i]), std::string::npos) << told[i];
        if (!c.notices.empty()) {
            EXPECT_TRUE(notice_shown(r.image, 640, 1280)) << "over the centre screen: " << r.folder;
        }
        std::vector<std::string> logs = config_logs(r);
        ASSERT_EQ(logs.size(), c.logs.size()) << r.describe();
        for (std::size_t i = 0; i < logs.size(); ++i)
            EXPECT_NE(logs[i].find(c.logs[i]), std::string::npos) << logs[i];
        if (!c.save_entry.empty()) {
            EXPECT_NE(save_entry_text(r).find(c.save_entry), std::string::npos) << save_entry_text(r);
        }

        switch (c.after) {
        case After::same:
            EXPECT_TRUE(r.config_after == c.config) << "the file must stay byte for byte";
            break;
        case After::exact:
            EXPECT_EQ(r.config_after, c.file_after);
            break;
        case After::absent:
            EXPECT_FALSE(r.config_exists_after);
            break;
        }
        // Never a temporary file left behind, nor anything but what was there.
        std::vector<std::string> files = {"Wraparc.dll", "Wraparc.log"};
        if (r.config_exists_after)
            files.push_back("Wraparc.toml");
        files.insert(files.end(), c.folders.begin(), c.folders.end());
        for (std::string& f : files)
            f = f.substr(f.rfind('\\') + 1);
        std::sort(files.begin(), files.end());
        EXPECT_EQ(r.plugin_files_after, files);

        std::vector<ShownScreen> five = three_side_by_side(640);
        five.insert(five.end(), {{1920, 640, -2}, {2560, 640, 2}});
        std::vector<ShownScreen> shown = c.five_screens_shown    ? five
                                         : c.three_screens_shown ? three_side_by_side(640)
                                                                 : std::vector<ShownScreen>{{0, 640, 0}};
        EXPECT_TRUE(picture_right(r, shown, 640, 360, 75.0, false));
    }
}

}  // namespace
