// Three screens side by side in the simulated game: the pictures join at the
// seams, each monitor gets its own image where the configuration puts it,
// the window is placed once over all of them, and what the game draws after
// its scene lands on the centre screen only.
#include <gtest/gtest.h>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr double fov = 75.0;
constexpr int post_row = 170;    // above the horizon at 180: posts against the sky
constexpr int marker_row = 145;  // markers stand taller than the posts

double hfov() { return horizontal_fov(fov, width, height); }

// Centre at 640, screen 1 at 0, screen 2 at 1280: the picture holds all three.
const SimhostResult& at_rest()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "seams";
        run.config = config_text(side_by_side(0, width));
        run.statements = {"frames=3", edge_markers(hfov())};
        return run_simhost(run);
    }();
    return result;
}

class ThreeScreens : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.ok()) << r.describe(); }
    const SimhostResult& r = at_rest();
};

TEST_F(ThreeScreens, EveryPostStandsWhereItsScreensCameraPutsIt)
{
    ASSERT_EQ(r.image.width, 3 * width);
    ASSERT_EQ(r.image.height, height);
    // Screen 1 (left of the centre) shows what lies left of the game's heading.
    const ShownImage images[] = {{0, width, 0, 0, look_azimuth(1, 0, hfov())},
                                 {width, width, 0, 0, look_azimuth(0, 0, hfov())},
                                 {2 * width, width, 0, 0, look_azimuth(2, 0, hfov())}};
    for (const ShownImage& shown : images)
        expect_posts_where_the_camera_puts_them(r.image, shown, post_row, fov, width, height);
    EXPECT_LT(images[0].look, -80.0);
    EXPECT_GT(images[2].look, 80.0);
}

TEST_F(ThreeScreens, PostsRunInAzimuthOrderAcrossBothSeamsWithoutRepeats)
{
    // Left to right the posts' azimuths only grow; a post cut by a seam shows
    // as two runs that touch there.
    std::vector<ColourRun> runs = colour_runs(r.image, post_row, is_post);
    ASSERT_GE(runs.size(), 20u);
    auto azimuth = [](const ColourRun& run) {
        int k = post_of(run.colour);
        return k * 10 > 180 ? k * 10 - 360 : k * 10;
    };
    for (size_t i = 1; i < runs.size(); ++i) {
        if (runs[i].colour == runs[i - 1].colour && runs[i].first == runs[i - 1].last + 1) {
            bool at_seam = runs[i].first == width || runs[i].first == 2 * width;
            EXPECT_TRUE(at_seam) << "a post split away from the seams at column " << runs[i].first;
            continue;
        }
        EXPECT_GT(azimuth(runs[i]), azimuth(runs[i - 1])) << "at column " << runs[i].first;
    }
}

TEST_F(ThreeScreens, MarkersAtTheCentresHalfFovStandOnBothEdgesOfEachSeam)
{
    std::vector<ColourRun> markers = colour_runs(r.image, marker_row, [](Rgb8 c) { return is(c, marker_color); });
    ASSERT_EQ(markers.size(), 2u) << "one marker across each seam, not one per image";
    for (int i = 0; i < 2; ++i) {
        double seam = (i + 1) * width - 0.5;  // between the last column of one image and the first of the next
        SCOPED_TRACE("seam at column " + std::to_string((i + 1) * width));
        EXPECT_LE(markers[size_t(i)].first, (i + 1) * width - 2) << "the marker reaches into the left image";
        EXPECT_GE(markers[size_t(i)].last, (i + 1) * width + 1) << "and into the right one";
        EXPECT_NEAR(markers[size_t(i)].centre(), seam, 1.0);
    }
}

TEST_F(ThreeScreens, HorizonIsOneRowAcrossBothSeams)
{
    int centre = horizon_row(r.image, width + 5, width + 40);
    ASSERT_GT(centre, height / 3);
    for (int seam : {width, 2 * width}) {
        EXPECT_NEAR(horizon_row(r.image, seam - 40, seam - 5), centre, 1) << "left of the seam at " << seam;
        EXPECT_NEAR(horizon_row(r.image, seam + 5, seam + 40), centre, 1) << "right of the seam at " << seam;
    }
}

TEST_F(ThreeScreens, HudDrawnAfterTheSceneLandsOnTheCentreScreenOnly)
{
    int y = (hud_top + hud_bottom) / 2;
    for (int x = hud_left; x < hud_right; x += 8) {
        EXPECT_TRUE(is(r.image.at(width + x, y), hud_color)) << "centre image, column " << x;
        EXPECT_FALSE(is(r.image.at(x, y), hud_color)) << "screen 1, column " << x;
        EXPECT_FALSE(is(r.image.at(2 * width + x, y), hud_color)) << "screen 2, column " << x;
    }
    // The draws per target: each screen's own target, the HUD's on screen 0's.
    uint32_t host_target = (*r.first("create_device"))["host_render_target"].as_hex();
    for (const Json& f : r.of_type("frame")) {
        SCOPED_TRACE("frame " + std::to_string(f["frame"].as_int()));
        EXPECT_EQ(f["passes"].as_int(), 3);
        const Json& draws = f["draws"];
        ASSERT_EQ(draws.array.size(), 3u);
        for (const Json& d : draws.array)
            EXPECT_NE(d["target"].as_hex(), host_target);
        // The centre's pass is the last: the HUD follows it on its target.
        EXPECT_EQ(draws[2]["count"].as_int(), draws[1]["count"].as_int() + 1) << "screen 0 holds the HUD too";
        EXPECT_EQ(draws[0]["count"].as_int(), draws[1]["count"].as_int());
        EXPECT_EQ(f["failed_draws"].as_int(), 0);
        EXPECT_EQ(f["present_result"].as_hex(), 0u);
    }
}

TEST_F(ThreeScreens, WindowMovedOnceInTheFirstFrameToCoverAllScreens)
{
    std::vector<Json> moves;
    for (const Json& m : r.of_type("window_pos"))
        if (m["frame"].as_int() >= 0)
            moves.push_back(m);
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(moves[0]["frame"].as_int(), 0);
    EXPECT_EQ(moves[0]["x"].as_int(), 0);
    EXPECT_EQ(moves[0]["y"].as_int(), 0);
    EXPECT_EQ(moves[0]["cx"].as_int(), 3 * width);
    EXPECT_EQ(moves[0]["cy"].as_int(), height);
    const Json& window = *r.first("window");
    EXPECT_EQ(window["left"].as_int(), 0);
    EXPECT_EQ(window["right"].as_int(), 3 * width);
    EXPECT_EQ(window["bottom"].as_int(), height);
}

// The game's view is widened around its two calls; the engine's bytes are
// NOPs only while the second runs, and the FOV cell is the game's again after.
TEST_F(ThreeScreens, WideningPatchIsInPlaceOnlyDuringItsCall)
{
    const Json& engine = *r.first("engine_module");
    std::vector<float> original = engine["patch_site_bytes"].as_floats();
    ASSERT_EQ(original.size(), 5u);
    const std::vector<float> nops(5, 144.0f);
    ASSERT_NE(original, nops);

    std::vector<Json> fov_calls = r.of_type("view_fov_call"), widen_calls = r.of_type("widen_view_call");
    ASSERT_EQ(fov_calls.size(), 3u);
    ASSERT_EQ(widen_calls.size(), 3u);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_TRUE(fov_calls[size_t(i)]["this_ok"].boolean);
        EXPECT_EQ(fov_calls[size_t(i)]["argument"].number, 0.0);
        EXPECT_NEAR(fov_calls[size_t(i)]["fov_cell"].number, 137.50987, 1e-4);
        EXPECT_TRUE(widen_calls[size_t(i)]["this_ok"].boolean);
        EXPECT_EQ(widen_calls[size_t(i)]["argument"].number, 0.0);
        EXPECT_NEAR(widen_calls[size_t(i)]["fov_cell"].number, 137.50987, 1e-4);
        EXPECT_EQ(widen_calls[size_t(i)]["patch_site"].as_floats(), nops);
        EXPECT_EQ(widen_calls[size_t(i)]["probe"].as_int(), 2) << "the NOPs ran, not the engine's bytes";
    }
    for (const Json& f : r.of_type("frame")) {
        EXPECT_EQ(f["patch_site_after"].as_floats(), original);
        EXPECT_EQ(f["fov_cell"].number, fov);
        EXPECT_EQ(f["view_fov_calls"].as_int(), 1);
        EXPECT_EQ(f["widen_view_calls"].as_int(), 1);
    }
    for (const std::string& line : r.log_lines()) {
        bool start_up = line == "[Wraparc] Hooking DirectX\n" || line.rfind("[Wraparc] create_render_target:", 0) == 0;
        EXPECT_TRUE(start_up) << "a normal run logs nothing per frame: " << line;
    }
}

// Desktop x positions: the window starts at the leftmost screen's x, and the
// composition puts each image at its own monitor. The capture sees only the
// desktop from x 0, so with a monitor left of 0 the picture starts at the
// centre image.
TEST(ScreenPositions, NegativeAndShiftedXPlaceTheWindowAtTheLeftmostScreen)
{
    const struct {
        const char* name;
        int left_x;  // screen 1's x; the centre follows at + width, screen 2 at + 2 width
    } cases[] = {
        {"negative", -width},
        {"shifted", 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostRun run;
        run.name = c.name;
        run.config = config_text(side_by_side(c.left_x, width));
        run.statements = {"frames=2"};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();

        std::vector<Json> moves;
        for (const Json& m : r.of_type("window_pos"))
            if (m["frame"].as_int() >= 0)
                moves.push_back(m);
        ASSERT_EQ(moves.size(), 1u);
        EXPECT_EQ(moves[0]["x"].as_int(), c.left_x);
        EXPECT_EQ(moves[0]["cx"].as_int(), 3 * width);
        const Json& window = *r.first("window");
        EXPECT_EQ(window["left"].as_int(), c.left_x);
        EXPECT_EQ(window["right"].as_int(), c.left_x + 3 * width);

        int visible_from = c.left_x < 0 ? 0 : c.left_x;
        ASSERT_EQ(r.image.width, c.left_x + 3 * width - visible_from);
        const int order[] = {1, 0, 2};  // screens from left to right
        for (int slot = 0; slot < 3; ++slot) {
            int left = c.left_x + slot * width - visible_from;
            if (left < 0)
                continue;
            ShownImage shown{left, width, 0, 0, look_azimuth(order[slot], 0, hfov())};
            expect_posts_where_the_camera_puts_them(r.image, shown, post_row, fov, width, height);
        }
    }
}

}  // namespace
