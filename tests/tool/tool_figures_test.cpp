// The checker's derived figures: the screens the plugin holds after loading a
// real file and completing the sizes, the output swap chain, the window and
// the cameras' yaw, against values worked by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "core/check.h"
#include "core/layout.h"
#include "core/rig_check.h"
#include "core/rig_screens.h"

// Readable gtest failures.
void PrintTo(const PixelRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

namespace {

std::filesystem::path write_file(const std::string& name, const std::string& text)
{
    std::filesystem::path dir = std::filesystem::temp_directory_path() / "wraparc_tool_figures";
    std::filesystem::create_directories(dir);
    std::filesystem::path path = dir / name;
    std::ofstream(path, std::ios::binary) << text;
    return path;
}

double degrees(double radians)
{
    return radians * 180.0 / std::numbers::pi;
}

struct ScreenFigures {
    PixelRect source, dest;
    double yaw;  // degrees, to 0.01
};

struct FigureCase {
    const char* name;
    std::string toml;
    CheckOptions options;
    uint32_t output_w, output_h;
    int32_t window_x;
    std::vector<ScreenFigures> screens;
};

// Worked by hand from the file: which tables become which screens, the sizes
// they take, the parts they show and where those land (the leftmost screen at
// column 0), and each camera's yaw: the side screens turn by screen 0's
// horizontal FOV, 2 atan(tan(v / 2) w0 / h0) with v = F / (4/3), plus angle;
// negated for screen 2.
TEST(ToolFigures, KnownLayouts)
{
    const std::string centre_left_right = "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\n[[screen]]\nx = 1920\n";
    const PixelRect hd{0, 0, 1920, 1080};
    // Screen 0 at x 0 between screens at -1920 and 1920, all of the game's size w x h.
    auto centre_left_right_at = [](int32_t w, int32_t h, double side_yaw) {
        return std::vector<ScreenFigures>{{{0, 0, w, h}, {1920, 0, 1920 + w, h}, 0},
                                          {{0, 0, w, h}, {0, 0, w, h}, side_yaw},
                                          {{0, 0, w, h}, {3840, 0, 3840 + w, h}, -side_yaw}};
    };
    FigureCase cases[] = {
        // 2 atan(tan(56.25 deg / 2) 16/9) = 87.08 at F 75.
        {"centre, left, right", centre_left_right, {}, 5760, 1080, -1920, centre_left_right_at(1920, 1080, 87.08)},
        // 2 atan(tan(28.125 deg) 4/3) = 2 atan(0.712681) = 70.95: the host's
        // F over 4/3 is a plain ratio, not the horizontal FOV at 4:3.
        {"4:3", centre_left_right, {.width = 1600, .height = 1200}, 4800, 1200, -1920,
         centre_left_right_at(1600, 1200, 70.95)},
        // v = 67.5 deg: 2 atan(tan(33.75 deg) 4/3) = 2 atan(0.890905) = 83.40.
        {"4:3 at F 90", centre_left_right, {.width = 1600, .height = 1200, .fov = 90}, 4800, 1200, -1920,
         centre_left_right_at(1600, 1200, 83.40)},
        // 2 atan(tan(28.125 deg) 43/18) = 103.87.
        {"ultra-wide", centre_left_right, {.width = 3440, .height = 1440}, 10320, 1440, -1920,
         centre_left_right_at(3440, 1440, 103.87)},
        // Sizes 0, 1280, 0 at 1920x1080: 1920 + 1280 + 1920; the side screen's
        // target is its own 1280 columns, all of them shown (the crop moves its camera).
        {"narrow side screen", "[[screen]]\nprimary = true\n[[screen]]\nx = -1280\nw = 1280\ncropx = 640\n[[screen]]\nx = 1920\n",
         {}, 5120, 1080, -1280,
         {{hd, {1280, 0, 3200, 1080}, 0}, {{0, 0, 1280, 1080}, {0, 0, 1280, 1080}, 87.08},
          {hd, {3200, 0, 5120, 1080}, -87.08}}},
        // Screen 0's file size gives way to the game's; angle adds on top.
        {"angle and replaced size", "[[screen]]\nprimary = true\nw = 2560\nangle = 2\n[[screen]]\nx = -1920\nangle = 10\n",
         {}, 3840, 1080, -1920, {{hd, {1920, 0, 3840, 1080}, 2}, {hd, hd, 97.08}}},
        // 87.08 + 3.5 and -(87.08 - 1).
        {"angles on both sides",
         "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\nangle = 3.5\n[[screen]]\nx = 1920\nangle = -1\n",
         {}, 5760, 1080, -1920, {{hd, {1920, 0, 3840, 1080}, 0}, {hd, hd, 90.58}, {hd, {3840, 0, 5760, 1080}, -86.08}}},
        {"one screen", "side_monitors_half_hz = false\n", {.width = 2560, .height = 1440}, 2560, 1440, 0,
         {{{0, 0, 2560, 1440}, {0, 0, 2560, 1440}, 0}}},
        {"window at the leftmost x", "[[screen]]\nprimary = true\nx = 100\n[[screen]]\nx = 2020\n[[screen]]\nx = 3940\n",
         {}, 5760, 1080, 100, {{hd, hd, 0}, {hd, {1920, 0, 3840, 1080}, 87.08}, {hd, {3840, 0, 5760, 1080}, -87.08}}},
        // Camera tables; the primary goes first and takes the game's size
        // whatever its w; x 1920.7 truncates; v = 45 deg: 2 atan(tan(22.5) 16/9) = 72.73.
        {"camera tables, a fractional x and a crop",
         "[[camera]]\nx = 1920.7\nw = 1280\nh = 1024\ncropx = 100\ncropy = 28\n[[camera]]\nprimary = true\nw = 800\n",
         {.width = 2560, .height = 1440, .fov = 60}, 3840, 1440, 0,
         {{{0, 0, 2560, 1440}, {0, 0, 2560, 1440}, 0}, {{0, 0, 1280, 1024}, {1920, 0, 3200, 1024}, 72.73}}},
        // The primary first, then the file's order; the sixth table is
        // dropped. v = 82.5 deg: 2 atan(tan(41.25) 43/18) = 128.97; screens
        // 3 and 4 turn by two of those fields.
        {"six tables, the primary second",
         "[[screen]]\nx = 50\ntranslatex = 0.1\nfov = 0.2\n[[screen]]\nprimary = true\nx = -300\n[[screen]]\nx = 9\n"
         "[[screen]]\nx = -5000\n[[screen]]\nx = 7000\n[[screen]]\nx = -9000\n",
         {.width = 3440, .height = 1440, .fov = 110}, 17200, 1440, -5000,
         {{{0, 0, 3440, 1440}, {4700, 0, 8140, 1440}, 0},
          {{0, 0, 3440, 1440}, {5050, 0, 8490, 1440}, 128.97},
          {{0, 0, 3440, 1440}, {5009, 0, 8449, 1440}, -128.97},
          {{0, 0, 3440, 1440}, {0, 0, 3440, 1440}, 257.93},
          {{0, 0, 3440, 1440}, {12000, 0, 15440, 1440}, -257.93}}},
        // x 'bad' and cropx 10.5 read as 0; w -5 is kept, h 0 takes 1024;
        // screen 0's angle is its whole yaw. v = 22.5 deg: 2 atan(tan(11.25) 5/4) = 27.93.
        // The negative width is dropped too: the side screen takes the game's.
        {"values the reader drops, a negative width",
         "[[screen]]\nx = 'bad'\ncropx = 10.5\nangle = 30\n[[screen]]\nw = -5\nx = 7\n",
         {.width = 1280, .height = 1024, .fov = 30}, 2560, 1024, 0,
         {{{0, 0, 1280, 1024}, {0, 0, 1280, 1024}, 30}, {{0, 0, 1280, 1024}, {7, 0, 1287, 1024}, 27.93}}},
        // F = 0: no side yaw (the plugin skips the update, v would be 0 too); angle alone.
        {"F 0", centre_left_right + "angle = 5\n", {.fov = 0}, 5760, 1080, -1920,
         {{hd, {1920, 0, 3840, 1080}, 0}, {hd, hd, 0}, {hd, {3840, 0, 5760, 1080}, -5}}},
        // Game mode 3's fixed v = 0.4 rad: 2 atan(tan(0.2) 16/9) = 39.64.
        {"game mode 3", centre_left_right, {.game_mode = 3}, 5760, 1080, -1920, centre_left_right_at(1920, 1080, 39.64)},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckReport report = check_config_file(write_file("known.toml", c.toml), c.options);
        ASSERT_NE(report.status, CheckStatus::unusable) << report.error;
        EXPECT_EQ(report.output_width, c.output_w);
        EXPECT_EQ(report.output_height, c.output_h);
        EXPECT_EQ(report.window, (PixelRect{c.window_x, 0, c.window_x + int32_t(c.output_w), int32_t(c.output_h)}));
        ASSERT_EQ(report.screens.size(), c.screens.size());
        for (std::size_t i = 0; i < c.screens.size(); ++i) {
            EXPECT_EQ(report.screens[i].source, c.screens[i].source) << "screen " << i;
            EXPECT_EQ(report.screens[i].dest, c.screens[i].dest) << "screen " << i;
            EXPECT_NEAR(report.screens[i].yaw_degrees, c.screens[i].yaw, 0.005) << "screen " << i;
        }
    }
}

// Where the centre picture ends, the side picture begins: the side camera's
// left edge is the centre camera's right edge, whatever the game.
TEST(ToolFigures, SidePicturesJoinTheCentreOne)
{
    for (const CheckOptions& game : {CheckOptions{}, CheckOptions{.width = 2560, .height = 1080, .fov = 100}}) {
        CheckReport report = check_config_text("[[screen]]\nprimary = true\n[[screen]]\nx = -1920\n", game);
        ASSERT_EQ(report.screens.size(), 2u);
        double half_width = std::atan(std::tan(report.screens[0].vertical_fov_degrees * std::numbers::pi / 360.0) *
                                      game.width / game.height);
        EXPECT_NEAR(report.screens[1].yaw_degrees - degrees(half_width), degrees(half_width), 1e-4);
    }
}

// A rig's figures as the checker prints them, from the plugin's own
// functions, against values worked by hand: pictures 597 x 335.8 mm, frames
// 10 mm, the eye 650 mm away, the game at 1920x1080. A right picture turned
// by t about its hinge (308.5, 650) has its outer edge at (308.5 + 607 cos t,
// 650 - 607 sin t); the game's F holding azimuth a at 16:9 is
// 4/3 * 2 atan(tan(a) * 9/16), at most 179, and F holds atan(tan(3/8 F) * 16/9).
TEST(ToolFigures, ARigsViewAndWhatTheGamesViewHolds)
{
    struct Case {
        double mount;
        double spans, widened, holds;  // degrees
        bool beyond;                   // the rig spans more than the view holds
    } cases[] = {
        {45, 73.3384, 165.2915, 73.3384, false},
        {90, 82.0650, 179.0, 76.6495, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mount);
        Measurements m;
        m.width_mm = 597, m.height_mm = 335.8, m.bezel_mm = 10, m.distance_mm = 650, m.mount_angle = c.mount;
        CheckReport report = check_config_text(rig_config_text(m, 1920, 1080), CheckOptions{});
        ASSERT_TRUE(report.rig.on) << report.rig.error;
        EXPECT_NEAR(degrees(report.rig.extent.right), c.spans, 1e-3);
        EXPECT_NEAR(-degrees(report.rig.extent.left), c.spans, 1e-3);
        EXPECT_NEAR(report.rig.widened_fov, c.widened, 1e-3);
        EXPECT_NEAR(degrees(held_view(report.rig.widened_fov, 1920, 1080).across), c.holds, 1e-3);
        std::string text = rig_text(report);
        char holds[64];
        std::snprintf(holds, sizeof holds, "which holds -%.2f to %.2f degrees across", c.holds, c.holds);
        EXPECT_NE(text.find(holds), std::string::npos) << text;
        EXPECT_EQ(text.find("what lies beyond it may be missing") != std::string::npos, c.beyond) << text;
    }
}

}  // namespace
