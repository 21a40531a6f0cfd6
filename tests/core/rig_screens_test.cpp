// The rig keys as the file gives them, and the rig applied to resolved
// screens: when rig mode is on, which side a screen is on, the frustum of a
// cropped screen's target, the yaw with angle, and the widened host view.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>

#include "core/config.h"
#include "core/layout.h"

namespace {

// Config keys and the expected values here are in degrees, the solved yaws in radians: multiply to
// get radians, divide to get degrees.
constexpr double degree = std::numbers::pi / 180.0;

// The centre alone has sizes. Screen 1 has no mount angle, so it is solved to face the eye; screen
// 2 has a fixed one. The two sides thus cover both ways a yaw is found.
const char* three_screens = R"(
[rig]
eye_distance = 650
eye_x = 0

[[screen]]
primary = true
x = 1920
width_mm = 597
height_mm = 335.8
bezel_mm = 10

[[screen]]
x = 0

[[screen]]
x = 3840
mount_angle = 45
)";

// Drops the diagnostics; tests that check them call read_config_text themselves.
Config read(const std::string& text)
{
    return read_config_text(text, 0, 0, 1920, 1080).config;
}

// Starts from an empty result each time, so no earlier solution can be reused. The test of that
// reuse keeps one ResolvedScreens and calls resolve_screens on it directly.
ResolvedScreens resolved(const Config& config, float fov = 75.0f)
{
    ResolvedScreens out;
    resolve_screens(config, 1920, 1080, fov, 1, out);
    return out;
}

TEST(RigKeys, ReadIntoTheRecordNumbersOnly)
{
    Config config = read(std::string(three_screens) + "eye_y = \"up\"\n");
    EXPECT_EQ(config.rig.eye_distance, 650.0) << "an integer reads as a number";
    EXPECT_EQ(config.rig.eye_x, 0.0);
    EXPECT_EQ(config.rig.eye_y, std::nullopt) << "a string is left out";
    ASSERT_EQ(config.screens.size(), 3u);
    EXPECT_EQ(config.screens[0].monitor.height_mm, 335.8);
    // The centre's sizes are filled in only when the screens are resolved; the record keeps what
    // the file says, so saving does not write sizes the player never gave.
    EXPECT_EQ(config.screens[1].monitor, MonitorKeys{}) << "a side without sizes has none of its own";
    EXPECT_EQ(config.screens[2].monitor.mount_angle, 45.0);
    EXPECT_EQ(read("rig = 5\n[[screen]]\n").rig, RigKeys{}) << "a [rig] that is not a table";
}

TEST(RigKeys, UnusableValuesAreDiagnosticsAndLeftOut)
{
    const struct {
        const char* line;  // in the centre's table, on line 5
        const char* key;
        const char* reason;
    } cases[] = {
        {"width_mm = -597", "width_mm", "is not a positive number of millimetres"},
        {"height_mm = 0", "height_mm", "is not a positive number of millimetres"},
        {"bezel_mm = -1", "bezel_mm", "is negative"},
        {"mount_angle = nan", "mount_angle", "is not a finite number"},
        {"width_mm = \"597\"", "width_mm", "is a string, not a number"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        LoadedConfig loaded =
            read_config_text(std::string("[rig]\neye_distance = 650\n[[screen]]\nprimary = true\n") + c.line + "\n",
                             0, 0, 1920, 1080);
        // The bad value is dropped, not swapped for a default, although the diagnostic's kind is
        // `replaced`.
        EXPECT_EQ(loaded.config.screens[0].monitor, MonitorKeys{});
        ASSERT_EQ(loaded.diagnostics.size(), 1u);
        const Diagnostic& d = loaded.diagnostics[0];
        EXPECT_EQ(d.kind, DiagnosticKind::replaced) << "logged by the plugin";
        EXPECT_EQ(d.line, 5);
        EXPECT_EQ(d.screen, 0);
        EXPECT_EQ(d.key, c.key);
        EXPECT_NE(d.text.find(c.reason), std::string::npos) << d.text;
    }
}

TEST(RigKeys, SavingInPlaceKeepsThem)
{
    LoadedConfig loaded = read_config_text(three_screens, 0, 0, 1920, 1080);
    // The message is evaluated only when the assertion fails, so diagnostics[0] is not read from
    // an empty list.
    ASSERT_TRUE(loaded.diagnostics.empty()) << loaded.diagnostics[0].text;
    Config now = loaded.config;
    now.side_monitors_half_hz = false;
    // The writer gets the source text with the config before and after; only side_monitors_half_hz
    // differs between the two, so the rig keys must come through untouched.
    std::optional<std::string> text = edited_config_text(loaded.source, loaded.config, now);
    ASSERT_TRUE(text);
    LoadedConfig again = read_config_text(*text, 0, 0, 1920, 1080);
    EXPECT_EQ(again.config.rig, loaded.config.rig);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(again.config.screens[i].monitor, loaded.config.screens[i].monitor) << "screen " << i;
    EXPECT_FALSE(again.config.side_monitors_half_hz);
}

TEST(RigScreens, RigModeNeedsTheEyeDistanceAndTheCentresSizes)
{
    // A file with no rig keys is off without an error, while an incomplete or unsolvable rig is
    // off with a reason. A third screen on one side has all the needed keys, yet still turns the
    // mode off here.
    const struct {
        const char* name;
        std::string text;
        bool on;
        const char* error;  // part of the reason, when there is one
    } cases[] = {
        {"no rig keys: as without a rig", "[[screen]]\nx = 0\n[[screen]]\nx = -1920\n", false, ""},
        {"the worked rig", three_screens, true, ""},
        {"no eye distance", "[[screen]]\nwidth_mm = 597\nheight_mm = 335.8\n", false, "eye_distance"},
        {"no centre height", "[rig]\neye_distance = 650\n[[screen]]\nwidth_mm = 597\n", false, "height_mm"},
        {"zero eye distance", "[rig]\neye_distance = 0\n[[screen]]\nwidth_mm = 597\nheight_mm = 336\n", false,
         "eye_distance"},
        {"two screens on the left",
         "[rig]\neye_distance = 650\n[[screen]]\nprimary = true\nx = 0\nwidth_mm = 597\nheight_mm = 336\n"
         "[[screen]]\nx = -1\n[[screen]]\nx = -2\n",
         true, ""},
        {"three screens on the left",
         "[rig]\neye_distance = 650\n[[screen]]\nprimary = true\nx = 0\nwidth_mm = 597\nheight_mm = 336\n"
         "[[screen]]\nx = -1\n[[screen]]\nx = -2\n[[screen]]\nx = -3\n",
         false, "a third screen on the left"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ResolvedScreens r = resolved(read(c.text));
        EXPECT_EQ(r.rig.on, c.on);
        EXPECT_NE(r.rig.error.find(c.error), std::string::npos) << r.rig.error;
        // Needed beside the search above: find("") succeeds on any text, so only this line catches
        // an unexpected error.
        EXPECT_EQ(r.rig.error.empty(), std::string(c.error).empty());
        // Some cases have a single screen and so no side yaw to read. The bound of 1.0 only tells
        // a turned side from the 0 that rig mode leaves.
        if (!r.rig.on && r.screens.size() > 1) {
            EXPECT_GT(r.yaw_offset[1], 1.0) << "without rig mode the side screens turn as today";
        }
    }
}

TEST(RigScreens, SidesFollowXAndTheCentresSizesCarryOver)
{
    ResolvedScreens r = resolved(read(three_screens));
    ASSERT_TRUE(r.rig.on) << r.rig.error;
    // Screen 1 (x 0) faces the eye from the left: turned 2 atan((597/2 + 10) / 650) = 50.78 degrees.
    EXPECT_NEAR(r.rig.geometry[1].yaw / degree, 50.78, 0.01);
    EXPECT_NEAR(r.rig.geometry[2].yaw / degree, -45.0, 1e-9) << "screen 2 is on the right, mounted at 45";
    // The hinge is 597/2 + 10 = 308.5 mm right and 650 mm ahead. At 45 degrees the plane lies
    // (308.5 + 650) * 0.7071 = 677.8 mm away, and the picture runs from -231.5 to 365.5 mm along
    // it: -0.3415 and 0.5393.
    EXPECT_NEAR(r.rig.geometry[2].extents.left, -0.3415, 1e-4);
    EXPECT_NEAR(r.rig.geometry[2].extents.right, 0.5393, 1e-4);
    EXPECT_EQ(r.yaw_offset[1], 0.0) << "rig mode leaves the plain yaw unused";

    // The same screens with screen 1 moved right of the centre, screen 2 left.
    Config swapped = read(three_screens);
    // Only x moves. Screen 2 keeps its mount_angle of 45, so its yaw changes sign but not size:
    // the side comes from x, not from the order in the file.
    std::swap(swapped.screens[1].x, swapped.screens[2].x);
    ResolvedScreens s = resolved(swapped);
    ASSERT_TRUE(s.rig.on);
    EXPECT_NEAR(s.rig.geometry[1].yaw / degree, -50.78, 0.01);
    EXPECT_NEAR(s.rig.geometry[2].yaw / degree, 45.0, 1e-9);
}

TEST(RigScreens, YawAddsAngleOutwardAndTheFovKeyIsUnused)
{
    Config config = read(three_screens);
    for (ScreenConfig& screen : config.screens) {
        screen.angle = 2.0;
        screen.fov = 0.3;
    }
    ResolvedScreens r = resolved(config);
    ASSERT_TRUE(r.rig.on);
    EXPECT_NEAR(rig_screen_yaw(r.rig, r.screens, 0), 2.0 * degree, 1e-6) << "the centre turns left, as today";
    // 50.78 is rounded and may be off by 0.005 degrees, about 9e-5 radians, so the tolerance is
    // wider than for the exact 45.
    EXPECT_NEAR(rig_screen_yaw(r.rig, r.screens, 1), (50.78 + 2.0) * degree, 2e-4) << "further left";
    EXPECT_NEAR(rig_screen_yaw(r.rig, r.screens, 2), (-45.0 - 2.0) * degree, 1e-6) << "further right";
    ResolvedScreens plain = resolved(read(three_screens));
    EXPECT_EQ(r.rig.target[1].left, plain.rig.target[1].left) << "fov does not size a rig's picture";
    // The right picture turns outward by the full 2 degrees; 1.9 leaves slack for rounding.
    EXPECT_GT(r.rig.extent.right, plain.rig.extent.right + 1.9 * degree) << "angle widens the rig's extent";
}

// A screen's target is its own size and all of it is shown: it holds
// exactly its monitor's picture, whatever its size, crop or scale.
TEST(RigScreens, EachTargetIsItsMonitorsPicture)
{
    Config config = read(three_screens);
    // Screen 1 gets a width and crop of its own, screen 2 a render scale; none of these may reach
    // the frustum, so the sides are compared exactly.
    config.screens[1].w = 960;
    config.screens[1].cropx = 480;
    config.screens[2].render_scale = 0.5;
    ResolvedScreens r = resolved(config);
    ASSERT_TRUE(r.rig.on);
    for (std::size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const FrustumExtents& picture = r.rig.geometry[i].extents;
        const FrustumExtents& target = r.rig.target[i];
        EXPECT_EQ(target.left, picture.left);
        EXPECT_EQ(target.right, picture.right);
        EXPECT_EQ(target.bottom, picture.bottom);
        EXPECT_EQ(target.top, picture.top);
    }
}

TEST(RigScreens, SolvedAgainOnlyWhenTheScreensOrKeysChange)
{
    Config config = read(three_screens);
    ResolvedScreens r;
    resolve_screens(config, 1920, 1080, 75.0f, 1, r);
    // The flag serves as a marker: solving again clears it, so it stays set just as long as the
    // old solution is kept.
    r.rig.reported = true;
    resolve_screens(config, 1920, 1080, 60.0f, 3, r);
    EXPECT_TRUE(r.rig.reported) << "a new FOV or game mode leaves the solution";
    config.rig.eye_distance = 700.0;
    resolve_screens(config, 1920, 1080, 60.0f, 3, r);
    EXPECT_FALSE(r.rig.reported);
    // Half the picture, 597/2 = 298.5 mm, over the new distance; the frame is not part of the
    // extents.
    EXPECT_NEAR(r.rig.geometry[0].extents.right, 298.5 / 700.0, 1e-12);
}

TEST(RigScreens, WidenedHostViewHoldsTheWholeRigBelow180)
{
    // The host's F for half-angles across and up at 16:9: tan(v / 2) = max(tan(across) * 9 / 16, tan(up)).
    auto f = [](double t) { return 4.0 / 3.0 * 2.0 * std::atan(t) / degree; };
    // In the first case the width decides: tan 60 * 9/16 = 0.974 exceeds tan 10 = 0.176, giving
    // about 118. In the second the height does, giving 40 * 8/3 = 106.7. At 89 the formula would
    // give about 235, and at 100 the tangent is negative, so both must end at the cap of 179.
    const struct {
        double across, up, expected;
    } cases[] = {
        {60.0, 10.0, f(std::tan(60.0 * degree) * 9 / 16)},
        {20.0, 40.0, f(std::tan(40.0 * degree))},
        {89.0, 10.0, 179.0},
        {100.0, 10.0, 179.0},
    };
    for (const auto& c : cases) {
        // The extent is lopsided, with the full angle on the left and at the top and half of it
        // opposite. The host's view is symmetric, so the farther side must decide; averaging the
        // two sides would give too small a view.
        RigExtent extent{-c.across * degree, c.across * 0.5 * degree, -c.up * 0.5 * degree, c.up * degree};
        EXPECT_NEAR(covering_host_fov(extent, 1920, 1080), c.expected, 1e-9) << c.across << " " << c.up;
    }
}

}  // namespace
