// The checker's warnings as one table: a file's text and every warning it
// must give, in order, or none. Each row names the line, the screen and the
// key, and a part of the text that says what the plugin does instead.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/check.h"
#include "core/check_report.h"

namespace {

struct Expected {
    int32_t line;
    int32_t screen;
    std::string key;
    std::string text;  // a part of the warning's text
};

struct WarningCase {
    const char* name;
    std::string toml;
    std::vector<Expected> expected;
};

// One screen: lines 1 and 2, the case's key on line 3.
std::string centre(const std::string& key_line)
{
    return "[[screen]]\nprimary = true\n" + key_line + "\n";
}

// The centre screen and a 1280-wide left screen that tile a 3200x1080 output;
// the side screen's x on line 4, the case's key on line 6.
std::string with_side(const std::string& key_line, const std::string& side_x = "-1280")
{
    return "[[screen]]\nprimary = true\n[[screen]]\nx = " + side_x + "\nw = 1280\n" + key_line + "\n";
}

// A rig of the centre and a left monitor; the case's key on line 9, the left
// screen's.
std::string rig_with(const std::string& key_line)
{
    return "[rig]\neye_distance = 650\n[[screen]]\nprimary = true\nwidth_mm = 597\nheight_mm = 336\n[[screen]]\n"
           "x = -1920\n" + key_line + "\n";
}

const std::string three_screens = "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\n[[screen]]\nx = 1920\n";

std::vector<WarningCase> cases()
{
    return {
        // Clean files.
        {"three screens", three_screens, {}},
        {"integer angle", centre("angle = 30"), {}},
        {"whole float crop", with_side("cropx = 10.0"), {}},
        {"crop at the right edge", with_side("cropx = 640"), {}},
        {"w of the game's width", centre("w = 1920"), {}},
        {"w of 0 means the game's", centre("w = 0"), {}},
        {"only a switch", "side_monitors_half_hz = false\n", {}},

        // A wrong type: the key's default.
        {"angle string", centre("angle = \"ten\""), {{3, 0, "angle", "is a string, not a number; the plugin uses 0"}}},
        {"fov date", centre("fov = 1979-05-27"), {{3, 0, "fov", "is a date, not a number"}}},
        {"crop string", with_side("cropx = \"a\""), {{6, 1, "cropx", "is a string, not an integer; the plugin uses 0"}}},
        {"primary float", "[[screen]]\nprimary = 1.0\n", {{2, 0, "primary", "is a float, not a boolean; the plugin uses false"}}},
        {"switch string", "side_monitors_half_hz = \"no\"\n",
         {{1, -1, "side_monitors_half_hz", "is a string, not a boolean; the plugin uses true"}}},
        // Accepted, but converted.
        {"primary integer", "[[screen]]\nprimary = 1\n", {{2, 0, "primary", "is an integer, not a boolean; the plugin reads it as true"}}},
        {"switch integer", "anti_alias_center_screen_only = 0\n",
         {{1, -1, "anti_alias_center_screen_only", "the plugin reads it as false"}}},
        {"crop boolean", with_side("cropx = true"), {{6, 1, "cropx", "is a boolean, not an integer; the plugin reads it as 1"}}},
        {"fractional x", centre("x = 1919.9"), {{3, 0, "x", "not a whole number; the plugin truncates it to 1919"}}},
        {"x of -0.5", centre("x = -0.5"), {{3, 0, "x", "truncates it to 0"}}},

        // A number out of range.
        {"x beyond 32 bits", centre("x = 3e9"), {{3, 0, "x", "out of the 32-bit integer range; the plugin uses 0"}}},
        {"x infinite", centre("x = inf"), {{3, 0, "x", "out of the 32-bit integer range"}}},
        {"angle beyond 2^53", centre("angle = 9007199254740993"), {{3, 0, "angle", "integer too large"}}},
        {"crop beyond 32 bits", with_side("cropx = 3000000000"), {{6, 1, "cropx", "out of the 32-bit integer range; the plugin uses 0"}}},
        {"translation beyond single precision", centre("translatex = 1e300"),
         {{3, 0, "translatex", "out of the single-precision range; the plugin uses 0"}}},
        {"translation far away", centre("translatex = 1e38"), {{3, 0, "translatex", "lies outside -10000.0 to 10000.0; the plugin uses 0"}}},
        {"angle huge", centre("angle = 1e308"), {{3, 0, "angle", "lies outside -360.0 to 360.0 degrees; the plugin uses 0"}}},
        {"negative side width", with_side("h = -360"), {{6, 1, "h", "\"h\" = -360 is negative; the plugin uses 0"}}},
        {"side x off every monitor", with_side("", "-2147483648"),
         {{1, 0, "x", "columns 1920 to 3199, rows 0 to 1079 of the output next to screen 0 are covered by no screen"},
          {4, 1, "x", "lies outside the window coordinates -32768 to 32767; the plugin uses 0"},
          {4, 1, "x", "overlaps screen 0"}}},
        {"angle nan", centre("angle = nan"), {{3, 0, "angle", "not a finite number"}}},
        {"fov in degrees", centre("fov = 10.0"), {{3, 0, "fov", "reaches half a turn or more"}}},

        // A non-whole crop.
        {"crop of 10.5", with_side("cropx = 10.5"), {{6, 1, "cropx", "is not a whole number; the plugin uses 0"}}},

        // Unknown keys.
        {"unknown screen key", centre("X = 5"), {{3, 0, "X", "unknown key \"X\" is ignored; did you mean \"x\"?"}}},
        {"unknown top-level key", "screens = 1\n", {{1, -1, "screens", "did you mean \"screen\"?"}}},

        // The screen array.
        {"camera wins over screen", "[[camera]]\n[[screen]]\nx = 5\n",
         {{2, -1, "screen", "\"screen\" is ignored because \"camera\" holds an array of tables"}}},
        {"camera string", "camera = \"left\"\n[[screen]]\n", {{1, -1, "camera", "is a string, not an array of tables"}}},
        {"single screen table", "[screen]\nx = 0\n",
         {{0, -1, "", "no usable screen array: the plugin uses one screen of the game's resolution (1920x1080 here)"},
          {1, -1, "screen", "write [[screen]] headers"}}},
        {"table and integer", "screen = [{x = 0}, 5]\n",
         {{0, -1, "", "no usable screen array"}, {1, -1, "screen", "holds an integer (5, line 1)"}}},
        {"empty array", "screen = []\n", {{0, -1, "", "no usable screen array"}, {1, -1, "screen", "is an empty array"}}},
        {"five screens", three_screens + "[[screen]]\nx = -3840\n[[screen]]\nx = 3840\n", {}},
        {"more than five", three_screens + "[[screen]]\nx = -3840\n[[screen]]\nx = 3840\n[[screen]]\nx = 5760\n",
         {{11, 5, "", "more than five screens: the plugin drops this one"}}},

        // Primary flags.
        {"no primary", "[[screen]]\n[[screen]]\nx = -1920\n", {{1, 0, "primary", "no table sets \"primary = true\""}}},
        {"two primaries", "[[screen]]\nprimary = true\n[[screen]]\nprimary = true\nx = -1920\n",
         // The second becomes screen 0, so the first lies right of it while looking left.
         {{1, 1, "x", "lies right of screen 0 but its camera looks left"},
          {3, 0, "primary", "2 tables set \"primary = true\" (lines 1, 3)"}}},

        // Screen 0's size.
        {"w replaced", centre("w = 2560"), {{3, 0, "w", "\"w\" = 2560 is replaced by the game's width 1920"}}},
        {"h replaced", centre("h = 1440"), {{3, 0, "h", "\"h\" = 1440 is replaced by the game's height 1080"}}},

        // Crop rectangles outside the rendered image.
        {"crop past the right edge", with_side("cropx = 641"),
         {{6, 1, "cropx", "the crop rectangle (641, 0)-(1921, 1080) reaches outside the rendered image of 1920 pixels; the plugin uses 0"}}},
        {"crop above the top", with_side("cropy = -1"), {{6, 1, "cropy", "reaches outside the rendered image of 1080 pixels"}}},
        // A side screen wider than the centre is drawn at its own size; its crop
        // then moves within its own width.
        {"side wider than the centre", "[[screen]]\nprimary = true\n[[screen]]\nx = -2000\nw = 2000\n", {}},
        {"crop past a wide side's edge", "[[screen]]\nprimary = true\n[[screen]]\nx = -2000\nw = 2000\ncropx = 1\n",
         {{6, 1, "cropx", "the crop rectangle (1, 0)-(2001, 1080) reaches outside the rendered image of 2000 pixels"}}},
        {"crop on the centre screen", centre("cropx = 1"), {{3, 0, "cropx", "reaches outside the rendered"}}},

        // Render scales outside a quarter to one, or not a number.
        {"render scale below a quarter", with_side("render_scale = 0.2"),
         {{6, 1, "render_scale", "\"render_scale\" = 0.2 lies outside 0.25 to 1.0; the plugin uses 1"}}},
        {"render scale above one", with_side("render_scale = 2"), {{6, 1, "render_scale", "lies outside 0.25 to 1.0"}}},
        {"render scale a string", with_side("render_scale = 'half'"),
         {{6, 1, "render_scale", "is a string, not a number; the plugin uses 1"}}},
        {"render scale on the centre", centre("render_scale = 0.5"),
         {{3, 0, "render_scale", "\"render_scale\" = 0.5: the centre screen is drawn at the game's resolution"}}},
        {"scale filter point", with_side("scale_filter = 'Point'"), {}},
        {"scale filter unknown", with_side("scale_filter = 'bicubic'"),
         {{6, 1, "scale_filter", "\"scale_filter\" = 'bicubic' is neither \"linear\" nor \"point\"; the plugin uses \"linear\""}}},
        {"scale filter a number", with_side("scale_filter = 1"),
         {{6, 1, "scale_filter", "\"scale_filter\" = 1 is an integer, not a string; the plugin uses \"linear\""}}},
        {"render scales at the ends", with_side("render_scale = 0.25") + "[[screen]]\nx = 1920\nrender_scale = 1\n", {}},

        // Overlaps and gaps in the composed output.
        {"overlap", with_side("", "-1200"),
         {{1, 0, "x", "columns 3120 to 3199, rows 0 to 1079 of the output next to screen 0 are covered by no screen"},
          {4, 1, "x", "overlaps screen 0 in the output over columns 1200 to 1279, rows 0 to 1079"}}},
        {"gap", with_side("", "-1300"),
         {{1, 0, "x", "lands at (1300, 0)-(3220, 1080), outside the 3200x1080 output"},
          {1, 0, "x", "columns 1280 to 1299, rows 0 to 1079 of the output next to screen 0 and screen 1"}}},
        // The output is as high as the lowest screen's bottom; off the monitors nothing is amiss.
        {"side screen lowered", with_side("y = 10"), {}},
        {"portrait side screen", with_side("h = 2276\ny = 0"), {}},
        {"side screen raised", with_side("y = -10"),
         {{6, 1, "y", "the screen (rows -10 to 1069) reaches above the output's top row; the plugin uses 0"}}},
        {"side screen below the window coordinates", with_side("y = 32000"),
         {{6, 1, "y", "the screen (rows 32000 to 33079) reaches below row 32767; the plugin uses 0"}}},
        {"side screen on the wrong side", with_side("", "1920"), {{4, 1, "x", "lies right of screen 0 but its camera looks left"}}},

        // A measurement no monitor can have: said with its line, and the rig left out for it.
        {"mount beyond a right angle", rig_with("mount_angle = 1e300"),
         {{0, -1, "rig", "the rig is ignored: mount_angle = 1e+300 on line 9 lies outside -90.0 to 90.0 degrees"},
          {9, 1, "mount_angle", "\"mount_angle\" = 1e+300 lies outside -90.0 to 90.0 degrees: no monitor turned so "
                                "far faces the eye; the rig is left out"}}},
        {"mount not a number", rig_with("mount_angle = nan"),
         {{0, -1, "rig", "the rig is ignored: mount_angle = nan on line 9 is not a finite number"},
          {9, 1, "mount_angle", "is not a finite number; the rig is left out"}}},
        // Negative: turned away from the driver; its camera rightly looks the other way.
        {"a monitor turned away from the driver", rig_with("mount_angle = -30"), {}},

        // Head tracking: it needs a rig, and an address other machines reach is said.
        {"head tracking on a rig", "[head_tracking]\nudp_port = 4242\n" + rig_with(""), {}},
        {"head tracking without a rig", "[head_tracking]\nudp_port = 4242\n" + three_screens,
         {{0, -1, "udp_port", "head tracking needs a rig"}}},
        {"head tracking off without a rig", "[head_tracking]\nudp_port = 0\n" + three_screens, {}},
        {"head tracking listening to the network", "[head_tracking]\nudp_port = 4242\nlisten = \"0.0.0.0\"\n" + rig_with(""),
         {{3, -1, "listen", "other machines on the network can move the view"}}},
        {"head tracking's unusable values", "[head_tracking]\nudp_port = 99999\nsign_y = 0\n" + three_screens,
         {{2, -1, "udp_port", "the plugin uses 0 (head tracking off)"}, {3, -1, "sign_y", "1 or -1"}}},

        // Whole files.
        {"empty file", "", {{0, -1, "", "the file holds no key: the plugin shows \"Wraparc.toml is empty"}}},
        {"only comments", "# nothing\n\n", {{0, -1, "", "the file holds no key"}}},
        // Non-ASCII text goes through the plugin's guard; lines stay right.
        {"non-ASCII comment", "# f\xc3\xbcr links \xd0\x96\n[[screen]]\nprimary = true\nangle = \"x\"\n",
         {{4, 0, "angle", "is a string"}}},
    };
}

TEST(ToolWarnings, Table)
{
    for (const WarningCase& c : cases()) {
        SCOPED_TRACE(c.name);
        CheckReport report = check_config_text(c.toml, CheckOptions{});
        ASSERT_NE(report.status, CheckStatus::unusable) << report.error;
        std::string got;
        for (const Warning& w : report.warnings)
            got += "  " + warning_line(w) + " [" + w.key + "]\n";
        ASSERT_EQ(report.warnings.size(), c.expected.size()) << got;
        for (std::size_t i = 0; i < c.expected.size(); ++i) {
            const Expected& e = c.expected[i];
            const Warning& w = report.warnings[i];
            EXPECT_EQ(w.line, e.line) << got;
            EXPECT_EQ(w.screen, e.screen) << got;
            EXPECT_EQ(w.key, e.key) << got;
            EXPECT_NE(w.text.find(e.text), std::string::npos) << "wanted \"" << e.text << "\" in\n" << got;
        }
        EXPECT_EQ(exit_status(report), c.expected.empty() ? 0 : 1);
    }
}

// Warnings that depend on the game's resolution and field of view.
TEST(ToolWarnings, DependOnTheGame)
{
    std::string file = centre("w = 2560\nh = 1440");
    EXPECT_TRUE(check_config_text(file, CheckOptions{.width = 2560, .height = 1440}).warnings.empty());
    EXPECT_EQ(check_config_text(file, CheckOptions{}).warnings.size(), 2u);

    // fov adds radians to the vertical FOV; 1.5 passes at F 75 (56.25 + 85.9
    // degrees) but not at F 170 (127.5 + 85.9).
    std::string wide = centre("fov = 1.5");
    EXPECT_TRUE(check_config_text(wide, CheckOptions{}).warnings.empty());
    CheckReport at_170 = check_config_text(wide, CheckOptions{.fov = 170});
    ASSERT_EQ(at_170.warnings.size(), 1u);
    EXPECT_EQ(at_170.warnings[0].key, "fov");
}

TEST(ToolWarnings, ParseErrorMakesTheFileUnusable)
{
    struct Case {
        std::string toml;
        int32_t line;
        std::string description;  // a part of toml++'s text
    } cases[] = {
        {"[[screen]]\nx = 1\nx = 2\n", 3, "x"},
        {"[[screen]]\nprimary = true\nangle = [1,\n", 3, "end-of-file"},
        {"x = 'unterminated\n", 1, "string"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.toml);
        CheckReport report = check_config_text(c.toml, CheckOptions{});
        EXPECT_EQ(report.status, CheckStatus::unusable);
        EXPECT_EQ(exit_status(report), 2);
        EXPECT_EQ(report.error_line, c.line) << report.error;
        EXPECT_GT(report.error_column, 0);
        EXPECT_NE(report.error.find(c.description), std::string::npos) << report.error;
        // What the plugin then uses: its default screen.
        ASSERT_EQ(report.screens.size(), 1u);
        EXPECT_EQ(report.screens[0].screen.w, 1920);
        EXPECT_EQ(report.output_width, 1920u);
    }
}

}  // namespace
