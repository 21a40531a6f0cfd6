// What load_config makes of hand-written files: every key's reading rule,
// the choice of screen array and the primary-first ordering.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config_files.h"
#include "support/message_box_watcher.h"

namespace {

constexpr double inf = std::numeric_limits<double>::infinity();

// Starts the message box watcher once for the suite, clears its record before each test and fails
// a test that left a box. The files here therefore have to load without telling the user anything,
// even when a value in them is rejected.
class ConfigReading : public testing::Test {
protected:
    static void SetUpTestSuite() { start_message_box_watcher(); }
    void SetUp() override { clear_message_boxes(); }
    void TearDown() override { EXPECT_TRUE(message_boxes().empty()) << "no case here is worth a message"; }
};

// Each case is a table with a single line, and expected names the field that line should set. A
// rejected value leaves the field at its default, so {} means that the line had no effect.
TEST_F(ConfigReading, EachScreenKeyFollowsItsReadingRule)
{
    struct Case {
        const char* line;  // the only line of one [[screen]] table
        // Fields left out have ScreenConfig's own defaults, not the numbers of fallback_screen: a
        // table that exists is a screen, however little it holds.
        ScreenConfig expected;
    } cases[] = {
        // Positions and sizes: floats truncated toward zero, whole integers taken as they are.
        {"x = 1919.9", {.x = 1919}},
        {"x = -0.5", {.x = 0}},
        {"x = -1919.9", {.x = -1919}},
        {"w = 2560", {.w = 2560}},
        {"h = 1080.0", {.h = 1080}},
        {"y = -300", {.y = -300}},
        {"x = 32767.9", {.x = 32767}},
        {"x = -32768.9", {.x = -32768}},
        // Nothing that is not finite or leaves the window coordinates after truncation.
        {"x = 32768", {}},
        {"x = -32769", {}},
        {"x = 2147483647.9", {}},
        {"w = 32767", {.w = 32767}},
        {"w = 32768", {}},
        {"w = -640", {}},
        {"h = -360", {}},
        {"x = inf", {}},
        {"x = -inf", {}},
        {"x = nan", {}},
        {"x = 1e300", {}},
        {"w = 2147483648", {}},
        {"w = -2147483649.0", {}},
        {"x = 9007199254740993", {}},  // an integer beyond 2^53 is no double
        {"x = \"5\"", {}},
        {"x = true", {}},
        {"x = [1]", {}},
        {"x = 1979-05-27", {}},
        // Crops: 32-bit integers; whole floats and booleans convert, nothing else.
        {"cropx = 10.0", {.cropx = 10}},
        {"cropx = 10.5", {}},
        {"cropx = true", {.cropx = 1}},
        {"cropx = 3000000000", {}},
        {"cropx = -32768", {.cropx = -32768}},
        {"cropx = -2147483648", {}},
        {"cropy = -7", {.cropy = -7}},
        {"cropy = 1e10", {}},
        {"cropy = \"7\"", {}},
        // Translations: doubles narrowed to floats.
        {"translatex = 0.1", {.translatex = 0.1f}},
        {"translatey = -2", {.translatey = -2.0f}},
        {"translatez = 1e300", {}},
        {"translatex = 1e38", {}},
        {"translatex = 10000", {.translatex = 10000.0f}},
        {"translatex = nan", {}},
        {"translatez = false", {}},
        // Angle and field of view: doubles.
        {"angle = 30", {.angle = 30.0}},
        {"angle = \"30\"", {}},
        {"angle = -inf", {}},
        {"angle = nan", {}},
        {"angle = 1e308", {}},
        {"angle = -360", {.angle = -360.0}},
        {"angle = 9007199254740993", {}},
        {"fov = 0.25", {.fov = 0.25}},
        {"fov = 1", {.fov = 1.0}},
        {"fov = 3.2", {}},
        {"fov = -inf", {}},
        // Keys are matched exactly; yaw_offset is never read.
        {"X = 5", {}},
        {"yaw_offset = 1.5", {}},
    };
    // Truncation comes before the range test: x = 32767.9 becomes 32767 and passes, while 32768 is
    // out of range. Crops do not truncate, so 10.5 is rejected where x would have taken 10.
    for (const Case& c : cases) {
        // Comparing whole records also shows that the line moved no other field.
        EXPECT_EQ(load_text(std::string("[[screen]]\n") + c.line + "\n"), config_of({c.expected})) << c.line;
    }
}

// The expected results follow one order of choice. A camera array is taken if it is not empty and
// holds nothing but tables; otherwise screen is tried under the same conditions, and after that
// fallback_screen is used. The switches are read whichever array was chosen.
TEST_F(ConfigReading, FilesChooseTheirScreenArrayAndSwitches)
{
    // The x value marks the source of a screen: 1 for camera, 2 for screen, and 5 for
    // fallback_screen.
    const ScreenConfig from_camera{.x = 1};
    const ScreenConfig from_screen{.x = 2};
    struct Case {
        const char* name;
        const char* text;
        // Switches not given to config_of are true, so a switch value that the reader ignores
        // shows up as true.
        Config expected;
    } cases[] = {
        {"only side_monitors_half_hz false", "side_monitors_half_hz = false\n",
         config_of({fallback_screen}, true, false, true)},
        {"switches from integers", "anti_alias_center_screen_only = 0\nside_monitors_half_hz_btb_only = 2\n",
         config_of({fallback_screen}, false, true, true)},
        {"switches ignore strings and floats",
         "anti_alias_center_screen_only = \"false\"\nside_monitors_half_hz = 0.0\n"
         "side_monitors_half_hz_btb_only = [false]\n",
         config_of({fallback_screen})},
        {"switches are read beside screens", "side_monitors_half_hz_btb_only = false\n[[screen]]\nx = 2\n",
         config_of({from_screen}, true, true, false)},
        {"camera wins over screen", "[[screen]]\nx = 2\n[[camera]]\nx = 1\n[[camera]]\nx = 1\n",
         config_of({from_camera, from_camera})},
        {"camera as a table", "[camera]\nx = 1\n[[screen]]\nx = 2\n", config_of({from_screen})},
        {"camera as a string", "camera = \"left\"\n[[screen]]\nx = 2\n", config_of({from_screen})},
        {"camera empty", "camera = []\n[[screen]]\nx = 2\n", config_of({from_screen})},
        {"camera mixed", "camera = [{x = 1}, 3]\n[[screen]]\nx = 2\n", config_of({from_screen})},
        {"screen mixed", "screen = [{x = 2}, 5]\n", config_of({fallback_screen})},
        {"screen empty", "screen = []\n", config_of({fallback_screen})},
        {"screen as a table", "[screen]\nx = 2\n", config_of({fallback_screen})},
        {"inline tables count", "screen = [{x = 2}, {x = 2}]\n", config_of({from_screen, from_screen})},
        {"key case matters", "[[Screen]]\nx = 2\nSide_monitors_half_hz = false\n", config_of({fallback_screen})},
        {"an empty table is a screen", "[[screen]]\n", config_of({ScreenConfig{}})},
        {"unknown keys are ignored", "[[screen]]\nx = 2\nzoom = 3\n[extra]\nside_monitors_half_hz = false\n",
         config_of({from_screen})},
    };
    // Integers convert to switches, 0 to false and 2 to true. A float does not: 0.0 leaves the
    // switch true, as the string "false" does.
    for (const Case& c : cases) {
        EXPECT_EQ(load_text(c.text), c.expected) << c.name;
    }
}

// The expected order is the one reached by going through the tables and putting a primary one at
// the front, any other at the end. For A, B (primary), C that gives A, then B A, then B A C. The
// flag counts as a boolean or an integer; 1.0 and "true" leave the file order.
TEST_F(ConfigReading, PrimaryScreensComeFirstInReverseFileOrder)
{
    struct Case {
        const char* text;
        std::vector<int32_t> xs;  // x of each screen, in list order
    } cases[] = {
        // A, B (primary), C (primary) give C, B, A. Four or more tables are
        // cut to three after ordering, see ConfigMessages.
        {"[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = true\n[[screen]]\nx = 3\nprimary = true\n", {3, 2, 1}},
        {"[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = true\n[[screen]]\nx = 3\n", {2, 1, 3}},
        {"[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = 1\n", {2, 1}},
        {"[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = 1.0\n", {1, 2}},
        {"[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = \"true\"\n", {1, 2}},
        {"[[screen]]\nx = 1\nprimary = false\n[[screen]]\nx = 2\nprimary = false\n", {1, 2}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> xs;
        // The loop binds to a member of the returned temporary, which keeps the whole Config alive
        // until the loop ends.
        for (const ScreenConfig& screen : load_text(c.text).screens)
            xs.push_back(screen.x);
        EXPECT_EQ(xs, c.xs) << c.text;
    }
}

// The second text holds the keys of the first in exactly reversed order.
TEST_F(ConfigReading, KeyOrderInsideATableDoesNotMatter)
{
    Config a = load_text("[[screen]]\nx = 1\nw = 2\ncropx = 3\nangle = 4\nprimary = true\nfov = 0.5\n");
    Config b = load_text("[[screen]]\nfov = 0.5\nprimary = true\nangle = 4\ncropx = 3\nw = 2\nx = 1\n");
    EXPECT_EQ(a, b);
    // Equality of the two would also hold if both loads had dropped the same key, so the values
    // are checked as well. primary has no place in the expected record; it only affects the order
    // of screens.
    EXPECT_EQ(a, config_of({{.x = 1, .w = 2, .cropx = 3, .angle = 4, .fov = 0.5}}));
}

// Every field counts, and a NaN never matches: the menu's unsaved-changes
// test therefore compares the written text, not the records.
TEST(ConfigEquality, EveryFieldCountsAndNanNeverMatches)
{
    const Config base = config_of({{.x = 1}, {.x = 2}});
    Config changed = base;
    changed.screens[1].angle = 0.5;
    EXPECT_NE(changed, base);
    // Starts again from base before each change, so that a difference left from the previous step
    // cannot make the next comparison pass.
    changed = base;
    changed.side_monitors_half_hz_btb_only = false;
    EXPECT_NE(changed, base);
    changed = base;
    // The screen that remains is equal, so here the length of the list alone has to make the
    // difference.
    changed.screens.pop_back();
    EXPECT_NE(changed, base);
    changed = base;
    changed.screens[0].translatez = std::nanf("");
    // Compared with itself, the record has equal values everywhere else, so the NaN alone can
    // cause the inequality.
    EXPECT_NE(changed, changed);
    changed = base;
    changed.screens[0].angle = -0.0;
    EXPECT_EQ(changed, base);  // numeric comparison: -0 equals 0
}

}  // namespace
