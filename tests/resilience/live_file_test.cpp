// The player's file is live: edited in a text editor while the game runs
// (the simulated game changes Plugins\Wraparc.toml at a frame), it is loaded
// again within half a second; saves from the keys and the menu go into the
// text on disk, in whichever TOML form it is written, and the file is
// compared byte for byte with what it must be.
#include <gtest/gtest.h>

#include <algorithm>
#include <windows.h>

#include "resilience/resilience_runs.h"

namespace {

// Side monitors turned 45 degrees toward the driver. The keys tune the left
// screen's mount_angle first; ctrl+shift+add is a coarse step (1 degree).
const std::string rig_file = "side_monitors_half_hz = false\n\n[rig]\neye_distance = 650\n\n"
                             "[[screen]]\nprimary = true\nx = 640\nwidth_mm = 597\nheight_mm = 335.8\nbezel_mm = 10\n\n"
                             "[[screen]]\nx = 0\nmount_angle = 45\n\n[[screen]]\nx = 1280\nmount_angle = 45\n";

std::string replaced(std::string text, const std::string& what, const std::string& with)
{
    std::size_t at = text.find(what);
    EXPECT_NE(at, std::string::npos) << what;
    if (at != std::string::npos)
        text.replace(at, what.size(), with);
    return text;
}

// The player's edits, made at frame 2 after a pause of 0.6 s, so that the
// plugin (which looks twice a second) sees them at that frame's Present.
const std::vector<std::string> edits_while_driving = {
    "@2:sleep=600", "@2:config_replace=eye_distance = 650|eye_distance = 700 # measured again",
    "@2:config_append=# a note\\n"};

SimhostResult run(const std::string& name, const std::string& config, std::vector<std::string> statements)
{
    SimhostRun r;
    r.name = name;
    r.config = config;
    r.statements = std::move(statements);
    return run_simhost_pressing_keys(r);
}

int count_lines(const SimhostResult& r, const std::string& part)
{
    std::vector<std::string> lines = r.log_lines();
    return int(std::count_if(lines.begin(), lines.end(),
                             [&](const std::string& l) { return l.find(part) != std::string::npos; }));
}

// ctrl+pagedown five times, at frames 3 to 11: the rig's eye_x.
void select_sixth_value(std::vector<std::string>& statements)
{
    for (int frame = 3; frame <= 11; frame += 2) {
        std::string tap = "@";  // built piece by piece: GCC 12 warns falsely (-Wrestrict) on "@" + std::string
        tap += std::to_string(frame) + ":tap=ctrl+pagedown";
        statements.push_back(tap);
    }
}

std::string with_edits(const std::string& text)
{
    return replaced(text, "eye_distance = 650", "eye_distance = 700 # measured again") + "# a note\n";
}

TEST(LiveFile, SavesGoIntoTheTextTheEditorLeftOnDisk)
{
    struct Case {
        const char* name;
        std::vector<std::string> save;  // from frame 5
        std::string after;              // the file after the run, from the edited one
        bool edits_seen_first = true;   // false: the editor saves in the frame of the save, before a look
    } cases[] = {
        {"the calibration keys", {"@1:tap=ctrl+f9", "@5:tap=ctrl+shift+add", "@7:tap=ctrl+f11"},
         replaced(with_edits(rig_file), "x = 0\nmount_angle = 45", "x = 0\nmount_angle = 46.0")},
        // The half-rate line one step on (OFF -> BTB only), up to Save, select.
        {"the menu", {"@5:frontend=1", "@6:keys=right", "@7:keys=up", "@8:keys=select", "@9:frontend=0"},
         replaced(with_edits(rig_file), "side_monitors_half_hz = false", "side_monitors_half_hz = true")},
        {"the calibration keys in the frame of the editor's save",
         {"@1:tap=ctrl+f9", "@5:tap=ctrl+shift+add", "@7:tap=ctrl+f11",
          "@7:config_replace=eye_distance = 650|eye_distance = 700 # measured again", "@7:config_append=# a note\\n"},
         replaced(with_edits(rig_file), "x = 0\nmount_angle = 45", "x = 0\nmount_angle = 46.0"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> statements = {"frames=11"};
        if (c.edits_seen_first)
            statements.insert(statements.end(), edits_while_driving.begin(), edits_while_driving.end());
        statements.insert(statements.end(), c.save.begin(), c.save.end());
        SimhostResult r = run(c.name, rig_file, statements);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_EQ(r.config_after, c.after);
        EXPECT_EQ(count_lines(r, "Wraparc.toml changed on disk: loaded again"), 1) << r.describe();
    }
}

// Half rate switched on in the file takes the next frame; a side screen's
// new width waits for the game's Reset, said once.
TEST(LiveFile, FrameValuesTakeTheNextFrameSizesTheNextReset)
{
    const std::string file = "side_monitors_half_hz = false\nside_monitors_half_hz_btb_only = false\n"
                             "[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n[[screen]]\nx = 1280\nw = 640\n";
    SimhostResult r = run("frame-values", file,
                          {"frames=9", "@2:sleep=600", "@2:config_replace=half_hz = false|half_hz = true",
                           "@2:config_replace=w = 640|w = 320", "@6:reset=held"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    std::vector<int64_t> passes;
    for (const Json& f : r.of_type("frame"))
        passes.push_back(f["passes"].as_int());
    EXPECT_EQ(passes, (std::vector<int64_t>{3, 3, 3, 2, 2, 2, 2, 2, 2})) << "half rate from the frame after the look";
    EXPECT_EQ(target_sizes(r, 4), (std::vector<std::string>{"640x360", "640x360", "320x360"}))
        << "the right screen's targets are made again at the Reset, not before";
    EXPECT_EQ(count_lines(r, "take effect at the game's next display reset"), 1) << r.describe();
    EXPECT_EQ(r.config_after, replaced(replaced(file, "half_hz = false", "half_hz = true"), "w = 640", "w = 320"));
}

// A file broken while driving leaves the last good values in force, is said
// once and never saved over; mended, it loads again and the value tuned
// meanwhile is saved into it.
TEST(LiveFile, ABrokenFileKeepsTheLastGoodValuesAndIsNeverSavedOver)
{
    SimhostResult r = run("broken", rig_file,
                          {"frames=12", "@1:tap=ctrl+f9", "@2:sleep=600", "@2:config_file=break",
                           "@4:tap=ctrl+shift+add", "@6:tap=ctrl+f11", "@7:sleep=600", "@8:sleep=600",
                           "@8:config_replace=\\n[[[ not toml\\n|", "@10:tap=ctrl+f11"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.of_type("message_box").size(), 0u) << "no box while driving";
    EXPECT_EQ(count_lines(r, "Wraparc.toml changed but does not load: Wraparc.toml line 21: "), 1) << r.describe();
    EXPECT_EQ(count_lines(r, "Calibration: Wraparc.toml has an error on line 21"), 1) << r.describe();
    EXPECT_EQ(count_lines(r, "Wraparc.toml changed on disk: loaded again"), 1) << "once mended";
    EXPECT_EQ(r.config_after, replaced(rig_file, "x = 0\nmount_angle = 45", "x = 0\nmount_angle = 46.0"));
}

// Tuned and not saved: a reload keeps the value unless the file changed that
// same key; then the file's is in force, said, and there is nothing to save.
TEST(LiveFile, TunedValuesSurviveAReloadUnlessTheFileChangedThem)
{
    const std::vector<std::string> tuned = {"frames=8", "@1:tap=ctrl+f9", "@2:tap=ctrl+shift+add", "@4:sleep=600",
                                            "@6:tap=ctrl+f11"};
    struct Case {
        const char* name;
        std::string edit;   // at frame 4
        std::string after;  // the file after Save
        int file_won;
    } cases[] = {
        {"another key", "@4:config_replace=eye_distance = 650|eye_distance = 700",
         replaced(replaced(rig_file, "eye_distance = 650", "eye_distance = 700"), "x = 0\nmount_angle = 45",
                  "x = 0\nmount_angle = 46.0"),
         0},
        {"the same key", "@4:config_replace=x = 0\\nmount_angle = 45|x = 0\\nmount_angle = 50",
         replaced(rig_file, "x = 0\nmount_angle = 45", "x = 0\nmount_angle = 50"), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> statements = tuned;
        statements.push_back(c.edit);
        SimhostResult r = run("tuned", rig_file, statements);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.config_after, c.after);
        EXPECT_EQ(count_lines(r, "the file's values replace the unsaved ones of screen 1 mount_angle"), c.file_won)
            << r.describe();
    }
}

// Marked read-only while the game runs: the save is refused and says so,
// and the file keeps its bytes and its mark (Wine run as root would write it).
TEST(LiveFile, AReadOnlyFileIsNotReplaced)
{
    SimhostResult r = run("read-only", rig_file,
                          {"frames=8", "@1:tap=ctrl+f9", "@2:config_file=readonly", "@3:tap=ctrl+shift+add",
                           "@5:tap=ctrl+f11"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.config_after, rig_file);
    EXPECT_EQ(count_lines(r, "Calibration: Wraparc.toml is marked read-only: it is not replaced; the tuned values "
                             "stay in force"),
              1)
        << r.describe();
    DWORD attributes = GetFileAttributesA((r.folder + "\\Plugins\\Wraparc.toml").c_str());
    EXPECT_NE(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA((r.folder + "\\Plugins\\Wraparc.toml").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// The rig written in each form TOML allows: the key tuned (eye_x, the sixth
// value) is saved into the table where it is, as the file writes that table.
TEST(LiveFile, EachTomlFormIsSavedInItsOwnForm)
{
    const std::string monitors = "[[screen]]\nprimary = true\nx = 640\nwidth_mm = 597\nheight_mm = 335.8\n"
                                 "[[screen]]\nx = 0\nmount_angle = 45\n[[screen]]\nx = 1280\nmount_angle = 45\n";
    struct Case {
        const char* name;
        std::string file, after;
    } cases[] = {
        {"a [rig] header", "[rig]\neye_distance = 650\n" + monitors,
         "[rig]\neye_distance = 650\neye_x = 10.0\n" + monitors},
        {"dotted keys", "rig.eye_distance = 650\n" + monitors, "rig.eye_distance = 650\nrig.eye_x = 10.0\n" + monitors},
        {"an inline table", "rig = { eye_distance = 650 }\n" + monitors,
         "rig = { eye_distance = 650, eye_x = 10.0 }\n" + monitors},
    };
    std::vector<std::string> statements = {"frames=17", "@1:tap=ctrl+f9"};
    select_sixth_value(statements);
    statements.insert(statements.end(), {"@13:tap=ctrl+shift+add", "@15:tap=ctrl+f11"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostResult r = run("forms", c.file, statements);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.config_after, c.after) << r.describe();
    }
}

// A step that would make the rig unusable is refused: the value stays, the
// selection stays on it (the next step down acts on it), nothing else moves.
TEST(LiveFile, ACalibrationStepThatBreaksTheRigIsRefused)
{
    // eye_x 960 puts the right monitor's hinge 650 mm left of the eye: turned
    // 45 degrees, its picture is edge-on.
    const std::string file = replaced(rig_file, "eye_distance = 650", "eye_distance = 650\neye_x = 950");
    std::vector<std::string> statements = {"frames=21", "@1:tap=ctrl+f9"};
    select_sixth_value(statements);
    statements.insert(statements.end(), {"@13:tap=ctrl+shift+add", "@15:tap=ctrl+f11", "@17:tap=ctrl+shift+subtract",
                                         "@19:tap=ctrl+f11"});
    SimhostResult r = run("breaking-step", file, statements);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(count_lines(r, "Calibration: eye_x 960.0 refused: the rig would not work"), 1) << r.describe();
    EXPECT_EQ(count_lines(r, "Rig ignored"), 0) << "the cameras never fell back to plain ones";
    EXPECT_EQ(r.config_after, replaced(file, "eye_x = 950", "eye_x = 940.0")) << "the selection stayed on eye_x";
}

}  // namespace

namespace {

// A measurement no monitor can have: one log line with its line and why, the
// rig left out (the screens drawn with plain cameras), no box.
TEST(LiveFile, AMeasurementNoMonitorCanHaveIsOneLineAndTheRigIsLeftOut)
{
    SimhostResult r = run("no-monitor", replaced(rig_file, "x = 0\nmount_angle = 45", "x = 0\nmount_angle = 1e300"),
                          {"frames=3"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.of_type("message_box").size(), 0u);
    EXPECT_EQ(count_lines(r, "mount_angle"), 1) << r.describe();
    EXPECT_EQ(count_lines(r, "Wraparc.toml line 15: screen 1: \"mount_angle\" = 1e+300 lies outside -90.0 to 90.0 "
                             "degrees"),
              1)
        << r.describe();
    EXPECT_EQ(count_lines(r, "Rig: the field of view follows the monitors"), 0) << "no rig";
    for (const Json& f : r.of_type("frame"))
        EXPECT_EQ(f["passes"].as_int(), 3) << "every screen drawn";
}

}  // namespace

namespace {

// Whether the overlay's status line (the top rows) shows that colour.
bool status_in(const SimhostImage& image, Rgb8 colour)
{
    for (int y = 0; y < 60 && y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == colour)
                return true;
    return false;
}

// While the overlay is shown, a reload says so in its status line: green
// when the file loaded again, red when it does not load.
TEST(LiveFile, TheOverlaySaysWhatAReloadDid)
{
    const Rgb8 green{96, 255, 96}, red{255, 64, 64};
    struct Case {
        const char* name;
        std::string edit;
        bool loaded;
    } cases[] = {
        {"loaded again", "@2:config_replace=eye_distance = 650|eye_distance = 700", true},
        {"does not load", "@2:config_file=break", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostResult r = run("overlay-status", rig_file, {"frames=4", "@1:tap=ctrl+f9", "@2:sleep=600", c.edit});
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(status_in(r.image, green), c.loaded);
        EXPECT_EQ(status_in(r.image, red), !c.loaded);
    }
}

}  // namespace
