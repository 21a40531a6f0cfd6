// The work a frame does, counted in pixels by the simulated game (every
// Clear, StretchRect and Present on the device), and the pictures that work
// gives: no clear of targets never shown, side screens left out by half rate
// not copied again unless code under our Present hook may draw into the
// output, and a native triple-screen game's picture from the same scene.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr double screen_pixels = double(width) * height;

std::string three_screens(bool half_rate, const std::string& side_keys = "")
{
    return std::string("side_monitors_half_hz = ") + (half_rate ? "true" : "false") +
           "\nside_monitors_half_hz_btb_only = false\n[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n" +
           side_keys + "[[screen]]\nx = 1280\n" + side_keys;
}

struct WorkCase {
    const char* name;
    std::string config;  // empty: the native triple-screen game, no plugin
    std::string overlay;
    // Per frame after the first, in screens' pixels: the colour cleared
    // (with as much depth), the pixels copied, and presented.
    double cleared, copied_even, copied_odd, presented;
    std::string hook = "e9";  // how the overlay hooks (simhost's overlay_hook)
    double copied_first = 3;  // the first frame fills the whole output
};

TEST(FrameWork, PixelsTouchedPerFrame)
{
    const WorkCase cases[] = {
        // The plugin clears each drawn screen's targets, and nothing at
        // Present; the game's clear of its own target at the start of its
        // frame (never shown) does not reach the device.
        {"three screens", three_screens(false), "none", 3, 3, 3, 3},
        // Half rate: one side screen drawn and copied per frame.
        {"half rate", three_screens(true), "none", 2, 2, 2, 3},
        // Hooked over us an overlay draws into the centre's target: no change.
        {"half rate, overlay over the plugin", three_screens(true), "after", 2, 2, 2, 3},
        // Under us it may draw into the output: every screen copied.
        {"half rate, overlay under the plugin", three_screens(true), "before", 2, 3, 3, 3},
        {"half rate, hot-patching overlay under the plugin", three_screens(true), "before", 2, 3, 3, 3,
         "hot_patch"},
        {"half rate, overlay in the method table under the plugin", three_screens(true), "before", 2, 3, 3, 3,
         "slot"},
        {"half rate, overlay in the method table over the plugin", three_screens(true), "after", 2, 2, 2, 3,
         "slot"},
        // Side screens at half scale: a quarter of their pixels cleared; their
        // places filled by quads, the centre alone copied.
        {"sides at render_scale 0.5", three_screens(false, "render_scale = 0.5\n"), "none", 1 + 0.5, 1, 1, 3, "e9", 1},
        {"native triple-screen game", "", "none", 3, 3, 3, 3},
    };
    for (const WorkCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.hook == "hot_patch" && on_vulkan_d3d9()) {
            std::printf("not on this d3d9: %s (its Present has no hot-patch point)\n", c.name);
            continue;
        }
        SimhostRun run;
        run.name = "work";
        run.with_plugin = !c.config.empty();
        run.config = c.config;
        run.statements = {"frames=5", "capture=0", "count_pixels=1", "overlay=" + c.overlay, "overlay_hook=" + c.hook};
        if (c.config.empty()) {
            run.statements.push_back("plugin=0");
            run.statements.push_back("reference=3");
        }
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        std::vector<Json> frames = r.of_type("pixels");
        ASSERT_EQ(frames.size(), 5u);
        EXPECT_EQ(frames[0]["copied"].number, c.copied_first * screen_pixels);
        for (size_t f = 1; f < frames.size(); ++f) {
            SCOPED_TRACE("frame " + std::to_string(f));
            EXPECT_EQ(frames[f]["clear_colour"].number, c.cleared * screen_pixels);
            EXPECT_EQ(frames[f]["clear_depth"].number, c.cleared * screen_pixels);
            EXPECT_EQ(frames[f]["copied"].number, (f % 2 ? c.copied_odd : c.copied_even) * screen_pixels);
            EXPECT_EQ(frames[f]["presented"].number, c.presented * screen_pixels);
            EXPECT_EQ(frames[f]["presents"].as_int(), 1);
        }
    }
}

int differing_pixels(const SimhostImage& a, const SimhostImage& b, int skip_right_of = 0, int skip_below = 0)
{
    int differing = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x)
            if (!(x < skip_right_of && y < skip_below) && !(a.at(x, y) == b.at(x, y)))
                ++differing;
    return differing;
}

// The side screens' parts kept from the frame they were drawn in are the
// same as copied again: the picture of a half-rate run whose output is
// copied whole every frame (an overlay under us) equals one that is not,
// but for the overlay's box.
TEST(FrameWork, HalfRatePictureIsTheSameWithoutTheCopies)
{
    SimhostResult runs[2];
    const char* overlays[] = {"none", "before"};
    for (int i = 0; i < 2; ++i) {
        SimhostRun run;
        run.name = std::string("kept_") + overlays[i];
        run.config = three_screens(true);
        run.statements = {"frames=6", "@1:yaw=10", "@2:yaw=20", "@3:yaw=30", "@4:yaw=40", "@5:yaw=50",
                          std::string("overlay=") + overlays[i]};
        runs[i] = run_simhost(run);
        ASSERT_TRUE(runs[i].ok()) << runs[i].describe();
    }
    ASSERT_EQ(runs[0].image.width, 3 * width);
    ASSERT_EQ(runs[1].image.width, 3 * width);
    // The Vulkan-based d3d9 on lavapipe rounds a few pixels (8 of 691,200,
    // sky gradients and an edge) otherwise when an overlay is loaded at start.
    int allowed = on_vulkan_d3d9() ? 16 : 0;
    EXPECT_LE(differing_pixels(runs[0].image, runs[1].image, 64, 32), allowed) << runs[0].folder << "\n" << runs[1].folder;
}

// The plugin's three screens show what a native triple-screen game draws of
// the same scene: each screen's camera turned by the centre's field of view,
// the HUD on the centre. The two compute the same matrices apart, so a few
// edge pixels may round the other way.
TEST(FrameWork, PictureMatchesTheNativeTripleScreenGame)
{
    SimhostRun plugin, native;
    plugin.name = "as_plugin";
    plugin.config = three_screens(false);
    plugin.statements = {"frames=3"};
    native.name = "as_native";
    native.with_plugin = false;
    native.statements = {"frames=3", "plugin=0", "reference=3"};
    SimhostResult a = run_simhost(plugin), b = run_simhost(native);
    ASSERT_TRUE(a.ok()) << a.describe();
    ASSERT_TRUE(b.ok()) << b.describe();
    ASSERT_EQ(a.image.width, b.image.width);
    ASSERT_EQ(a.image.height, b.image.height);
    EXPECT_LT(differing_pixels(a.image, b.image), a.image.width * a.image.height / 500) << a.folder << "\n" << b.folder;
}

}  // namespace
