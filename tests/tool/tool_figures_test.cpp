// The checker's derived figures: the screens the plugin holds after loading a
// real file and completing the sizes, the output swap chain, the window and
// the cameras' yaw, against the plugin's own functions and known values.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <numbers>

#include "check.h"
#include "core/config.h"
#include "core/layout.h"
#include "core/projection.h"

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

struct FigureCase {
    const char* name;
    std::string toml;
    CheckOptions options;
    uint32_t output_w, output_h;
    int32_t window_x;
    std::vector<double> yaw;  // degrees, per screen, to 0.01
};

TEST(ToolFigures, KnownLayouts)
{
    const std::string centre_left_right = "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\n[[screen]]\nx = 1920\n";
    FigureCase cases[] = {
        // The side cameras turn by the centre screen's horizontal FOV,
        // 2 atan(tan(56.25 deg / 2) * 16/9) = 87.08 degrees at F 75.
        {"centre, left, right", centre_left_right, {}, 5760, 1080, -1920, {0, 87.08, -87.08}},
        // 2 atan(tan(28.125 deg) * 4/3) = 2 atan(0.712681) = 70.95: the host's
        // F over 4/3 is a plain ratio, not the horizontal FOV at 4:3.
        {"4:3", centre_left_right, {.width = 1600, .height = 1200}, 4800, 1200, -1920, {0, 70.95, -70.95}},
        // v = 67.5 deg: 2 atan(tan(33.75 deg) * 4/3) = 2 atan(0.890905) = 83.40.
        {"4:3 at F 90", centre_left_right, {.width = 1600, .height = 1200, .fov = 90}, 4800, 1200, -1920, {0, 83.40, -83.40}},
        // 2 atan(tan(28.125 deg) * 43/18) = 103.87.
        {"ultra-wide", centre_left_right, {.width = 3440, .height = 1440}, 10320, 1440, -1920, {0, 103.87, -103.87}},
        // Sizes 0, 1280, 0 at 1920x1080: 1920 + 1280 + 1920.
        {"narrow side screen", "[[screen]]\nprimary = true\n[[screen]]\nx = -1280\nw = 1280\ncropx = 640\n[[screen]]\nx = 1920\n",
         {}, 5120, 1080, -1280, {0, 87.08, -87.08}},
        // Screen 0's file size gives way to the game's; angle adds on top.
        {"angle and replaced size", "[[screen]]\nprimary = true\nw = 2560\nangle = 2\n[[screen]]\nx = -1920\nangle = 10\n",
         {}, 3840, 1080, -1920, {2, 97.08}},
        {"one screen", "side_monitors_half_hz = false\n", {.width = 2560, .height = 1440}, 2560, 1440, 0, {0}},
        {"window at the leftmost x", "[[screen]]\nprimary = true\nx = 100\n[[screen]]\nx = 2020\n[[screen]]\nx = 3940\n",
         {}, 5760, 1080, 100, {0, 87.08, -87.08}},
    };
    for (const FigureCase& c : cases) {
        SCOPED_TRACE(c.name);
        CheckReport report = check_config_file(write_file("known.toml", c.toml), c.options);
        ASSERT_NE(report.status, CheckStatus::unusable) << report.error;
        EXPECT_EQ(report.output_width, c.output_w);
        EXPECT_EQ(report.output_height, c.output_h);
        EXPECT_EQ(report.window, (PixelRect{c.window_x, 0, c.window_x + int32_t(c.output_w), int32_t(c.output_h)}));
        ASSERT_EQ(report.screens.size(), c.yaw.size());
        for (std::size_t i = 0; i < c.yaw.size(); ++i)
            EXPECT_NEAR(report.screens[i].yaw_degrees, c.yaw[i], 0.005) << "screen " << i;
    }
}

// Over a sweep of files, resolutions and FOVs: the screens are the ones that
// load_config and size completion give, and the figures are the ones the
// plugin's layout and projection functions give for them.
TEST(ToolFigures, AgreeWithThePlugin)
{
    const char* files[] = {
        "[[screen]]\nprimary = true\n[[screen]]\nx = -1920\nangle = 3.5\n[[screen]]\nx = 1920\nangle = -1\n",
        "[[camera]]\nx = 1920.7\nw = 1280\nh = 1024\ncropx = 100\ncropy = 28\n[[camera]]\nprimary = true\nw = 800\n",
        "[[screen]]\nx = 50\ntranslatex = 0.1\nfov = 0.2\n[[screen]]\nprimary = true\nx = -300\n[[screen]]\nx = 9\n"
        "[[screen]]\nx = -5000\n",
        "[[screen]]\nx = 'bad'\ncropx = 10.5\nangle = 30\n[[screen]]\nw = -5\nx = 7\n",
    };
    const CheckOptions games[] = {
        {}, {.width = 2560, .height = 1440, .fov = 60}, {.width = 3440, .height = 1440, .fov = 110}, {.width = 1280, .height = 1024, .fov = 30},
    };
    int n = 0;
    for (const char* text : files) {
        std::filesystem::path path = write_file("sweep" + std::to_string(n++) + ".toml", text);
        for (const CheckOptions& game : games) {
            SCOPED_TRACE(std::string(text) + " at " + std::to_string(game.width) + "x" + std::to_string(game.height));
            Config plugin = load_config(path, 0, 0, game.width, game.height);
            complete_screen_sizes(plugin.screens, game.width, game.height);
            CheckReport report = check_config_file(path, game);

            ASSERT_EQ(report.screens.size(), plugin.screens.size());
            float v = vertical_fov(game.fov, 1);
            int32_t offset = composition_offset(plugin.screens);
            for (std::size_t i = 0; i < plugin.screens.size(); ++i) {
                ScreenConfig expected = plugin.screens[i];
                double yaw_offset = i != 0 ? side_yaw_offset(v, plugin.screens[0].w, plugin.screens[0].h) : 0.0;
                const ScreenReport& got = report.screens[i];
                EXPECT_EQ(got.screen, expected) << "screen " << i;
                EXPECT_DOUBLE_EQ(got.yaw_offset, yaw_offset) << "screen " << i;
                EXPECT_DOUBLE_EQ(got.yaw_degrees, degrees(screen_yaw(expected.angle, yaw_offset, int32_t(i))));
                EXPECT_EQ(got.source, source_rect(expected));
                EXPECT_EQ(got.dest, dest_rect(expected, offset));
            }
            EXPECT_EQ(report.output_width, output_width(plugin.screens));
            EXPECT_EQ(report.output_height, uint32_t(plugin.screens[0].h));
            EXPECT_EQ(report.window.left, plugin.screens[leftmost_screen(plugin.screens)].x);
            EXPECT_EQ(report.window.top, 0);
            EXPECT_EQ(report.config.side_monitors_half_hz, plugin.side_monitors_half_hz);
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

}  // namespace
