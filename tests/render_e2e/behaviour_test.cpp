// How the frames go on three screens: the half-rate alternation, frames the
// game inhibits, BTB stages (no widening, the shader filter, half rate only
// there), and the rbr_rx redirect.
#include <gtest/gtest.h>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr int post_row = 170;
constexpr int object_row = 130;  // the two shader objects float there, at F 60 and 75

double hfov() { return horizontal_fov(75, width, height); }

using Drawn = std::vector<std::vector<int>>;

// Pictures in the order the composition lays them out: screen 1, 0, 2.
void expect_images_looking(const SimhostImage& image, double screen0_yaw, double screen1_yaw, double screen2_yaw)
{
    const double yaws[] = {screen1_yaw, screen0_yaw, screen2_yaw};
    const int screens[] = {1, 0, 2};
    for (int slot = 0; slot < 3; ++slot)
        expect_posts_where_the_camera_puts_them(
            image, {slot * width, width, 0, 0, look_azimuth(screens[slot], yaws[slot], hfov())}, post_row, 75, width,
            height);
}

// Half rate in every frame: screen 0 always, the side screens in turn. Two
// inhibited frames draw nothing and keep the alternation where it was.
const SimhostResult& half_rate()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "halfrate";
        run.config = config_text(side_by_side(0, width), {true, false});
        run.statements = {"frames=5", "@2:inhibit=1", "@3:inhibit=0", "@3:yaw=30", "@4:inhibit=1", "@4:yaw=60"};
        return run_simhost(run);
    }();
    return result;
}

TEST(HalfRate, SideScreensTakeTurnsAndInhibitedFramesDrawNothing)
{
    const SimhostResult& r = half_rate();
    ASSERT_TRUE(r.ok()) << r.describe();
    const Drawn expected = {{2, 0}, {1, 0}, {}, {2, 0}, {}};  // the centre last
    EXPECT_EQ(screens_per_frame(r, [](int) { return hfov(); }), expected);

    std::vector<Json> frames = r.of_type("frame");
    ASSERT_EQ(frames.size(), 5u);
    uint32_t host_target = (*r.first("create_device"))["host_render_target"].as_hex();
    for (int f : {2, 4}) {
        SCOPED_TRACE("inhibited frame " + std::to_string(f));
        EXPECT_EQ(frames[size_t(f)]["passes"].as_int(), 0) << "the game's scene function is not called";
        EXPECT_EQ(frames[size_t(f)]["view_fov_calls"].as_int(), 0);
        // Only the HUD is drawn, into the game's own target that nothing shows.
        ASSERT_EQ(frames[size_t(f)]["draws"].array.size(), 1u);
        EXPECT_EQ(frames[size_t(f)]["draws"][0]["target"].as_hex(), host_target);
        EXPECT_EQ(frames[size_t(f)]["draws"][0]["count"].as_int(), 1);
        EXPECT_EQ(frames[size_t(f)]["present_result"].as_hex(), 0u);
    }
    for (int f : {0, 1, 3})
        EXPECT_EQ(frames[size_t(f)]["passes"].as_int(), 2);
}

// The last frame is inhibited with the game turned to 60: the picture is
// frame 3's (yaw 30) for screens 0 and 2, and screen 1 still shows frame 1's.
TEST(HalfRate, PictureKeepsEachScreensLastPass)
{
    const SimhostResult& r = half_rate();
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(r.image.width, 3 * width);
    expect_images_looking(r.image, 30, 0, 30);
    // No BTB stage: the fortieth shader's object is drawn.
    EXPECT_FALSE(colour_runs(r.image, object_row, [](Rgb8 c) { return is(c, btb_object_color); }).empty());
}

// With rbr_rx: half rate only on BTB stages. Frames 0-2 are no BTB stage,
// frames 3-5 are; frame 4 also changes the field of view.
const SimhostResult& btb()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "btb";
        run.with_rbr_rx = true;
        run.config = config_text(side_by_side(0, width), {true, true});
        run.statements = {"frames=6", "@3:btb=1", "@4:fov=60"};
        return run_simhost(run);
    }();
    return result;
}

class Btb : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.ok()) << r.describe(); }
    const SimhostResult& r = btb();
    static constexpr int frames = 6;
    static bool on_btb(int frame) { return frame >= 3; }
    static double fov(int frame) { return frame >= 4 ? 60 : 75; }
};

TEST_F(Btb, HalfRateOnlyOnTheStageAndTheAlternationRunsOnBefore)
{
    // The three frames before the stage flip the turn too, so the stage's
    // first frame leaves out screen 2, not screen 1.
    const Drawn expected = {{1, 2, 0}, {1, 2, 0}, {1, 2, 0}, {1, 0}, {2, 0}, {1, 0}};  // the centre last
    EXPECT_EQ(screens_per_frame(r, [](int f) { return horizontal_fov(fov(f), width, height); }), expected);
}

TEST_F(Btb, NoWideningOnTheStageWhileTheTableIsStillRebuilt)
{
    std::vector<Json> frame_records = r.of_type("frame");
    ASSERT_EQ(frame_records.size(), size_t(frames));
    auto passes = pass_matrices(r);
    for (int f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Json& frame = frame_records[size_t(f)];
        EXPECT_EQ(frame["btb_flag"].as_int(), on_btb(f) ? 1 : 0);
        EXPECT_EQ(frame["view_fov_calls"].as_int(), on_btb(f) ? 0 : 1);
        EXPECT_EQ(frame["widen_view_calls"].as_int(), on_btb(f) ? 0 : 1);
        EXPECT_EQ(frame["fov_cell"].number, fov(f));
        EXPECT_EQ(frame["patch_site_after"].as_floats(), (*r.first("engine_module"))["patch_site_bytes"].as_floats());
        double k = vertical_scale(vertical_fov(fov(f)));
        EXPECT_NEAR((passes[{f, 0}].projection[5]), k, k * 2e-6);
    }
    EXPECT_EQ(r.of_type("widen_view_call").size(), 3u);
}

// On the stage only the game's first forty shaders have their constants
// rewritten, and the fortieth one's draws are dropped.
TEST_F(Btb, ShaderFilterLeavesThe41stAloneAndDropsThe40thsDraws)
{
    for (int f = 0; f < frames; ++f) {
        for (int pass = 0; pass < 3; ++pass) {
            Upload late = upload(r, f, pass, 40, 0), post = upload(r, f, pass, 1, 0);
            Upload late_wv = upload(r, f, pass, 40, 20);
            if (!late.found)
                continue;  // a screen half rate left out
            SCOPED_TRACE("frame " + std::to_string(f) + " pass " + std::to_string(pass));
            if (on_btb(f)) {
                EXPECT_EQ(late.device, late.sent) << "the 41st shader's c0-c3 reach the device untouched";
                EXPECT_EQ(late_wv.device, late_wv.sent);
            }
            bool side = pass + 1 < r.of_type("frame")[size_t(f)]["passes"].as_int();  // the centre's is the last
            if (side) {
                EXPECT_NE(post.device, post.sent) << "a side screen's own shader constants are rewritten";
                if (!on_btb(f)) {
                    EXPECT_NE(late.device, late.sent);
                }
            }
        }
    }
    // The game makes its seven stage draws per pass either way (the HUD on
    // screen 0's target, drawn last); what the dropped ones did not draw shows in the picture.
    std::vector<Json> frame_records = r.of_type("frame");
    ASSERT_EQ(frame_records.size(), size_t(frames));
    for (int f = 0; f < frames; ++f) {
        SCOPED_TRACE("frame " + std::to_string(f));
        const Json& draws = frame_records[size_t(f)]["draws"];
        ASSERT_GE(draws.array.size(), 2u);
        EXPECT_EQ(draws[draws.array.size() - 1]["count"].as_int(), 8);
        for (size_t i = 0; i + 1 < draws.array.size(); ++i)
            EXPECT_EQ(draws[i]["count"].as_int(), 7);
        EXPECT_EQ(frame_records[size_t(f)]["failed_draws"].as_int(), 0) << "a dropped draw answers D3D_OK";
    }
}

TEST_F(Btb, PictureLacksThe40thShadersObjectAndShowsThe41stWithTheGamesCamera)
{
    ASSERT_EQ(r.image.width, 3 * width);
    auto runs_of = [&](Rgb colour) {
        return colour_runs(r.image, object_row, [colour](Rgb8 c) { return is(c, colour); });
    };
    EXPECT_TRUE(runs_of(btb_object_color).empty());
    // Untouched constants put the late object where the game's own camera
    // has it, in every screen's image alike.
    std::vector<ColourRun> late = runs_of(late_object_color);
    double column = host_column_for_azimuth(late_object_azimuth, 0, 60, width, height);
    ASSERT_EQ(late.size(), 3u);
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_NEAR(late[size_t(slot)].centre(), slot * width + column, 1.5);
}

// A CreateVertexShader the device refuses among the game's first forty is no
// shader: the fortieth made is still the one whose draws are dropped.
TEST(BtbShaderFilter, ARefusedShaderTakesNoPlaceAmongTheForty)
{
    SimhostRun run;
    run.name = "btb-refused-shader";
    run.with_rbr_rx = true;
    run.config = config_text(side_by_side(0, width), {true, true});
    run.statements = {"frames=2", "btb=1", "refused_shader=5"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Json* refused = r.first("vertex_shader_refused");
    ASSERT_NE(refused, nullptr);
    EXPECT_NE((*refused)["result"].as_hex(), 0u) << "the device refused it";
    auto runs_of = [&](Rgb colour) {
        return colour_runs(r.image, object_row, [colour](Rgb8 c) { return is(c, colour); });
    };
    EXPECT_TRUE(runs_of(btb_object_color).empty()) << "the fortieth shader's object is not drawn";
    EXPECT_EQ(runs_of(late_object_color).size(), 3u) << "the 41st's is, on every screen";
}

// rbr_rx sets a render target through its own function: the redirect sends
// that to the device, so with the game's back buffer handed in, the pass's
// drawing lands there, and rbr_rx's body never runs. Without HedgeHog3D the
// widening logs that once and makes only its first host call.
TEST(RbrRx, RedirectReachesSetRenderTargetAndItsBodyNeverRuns)
{
    SimhostRun run;
    run.name = "rxredirect";
    run.with_rbr_rx = true;
    run.with_hedgehog = false;
    run.config = config_text(side_by_side(0, width));
    run.statements = {"frames=3", "rx_surface=host", "capture=0"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();

    EXPECT_TRUE(r.of_type("rx_body_call").empty());
    std::vector<Json> calls = r.of_type("rx_call_made");
    ASSERT_EQ(calls.size(), 9u) << "one per pass";
    for (const Json& call : calls)
        EXPECT_EQ(call["result"].as_hex(), 0u);
    uint32_t host_target = (*r.first("create_device"))["host_render_target"].as_hex();
    for (const Json& f : r.of_type("frame")) {
        SCOPED_TRACE("frame " + std::to_string(f["frame"].as_int()));
        EXPECT_EQ(f["rx_calls_made"].as_int(), 3);
        const Json& draws = f["draws"];
        int on_host = 0, elsewhere = 0;
        for (const Json& d : draws.array)
            (d["target"].as_hex() == host_target ? on_host : elsewhere) += int(d["count"].as_int());
        EXPECT_EQ(on_host, 3 * 7) << "every pass drew where rbr_rx set the target";
        EXPECT_EQ(elsewhere, 1) << "the HUD, on screen 0's target";
        EXPECT_EQ(f["view_fov_calls"].as_int(), 1);
        EXPECT_EQ(f["widen_view_calls"].as_int(), 0) << "no patch, so no call between its halves";
        EXPECT_EQ(f["fov_cell"].number, 75.0);
    }
    int missing = 0;
    for (const std::string& line : r.log_lines())
        missing += line.find("HedgeHog3D") != std::string::npos;
    EXPECT_EQ(missing, 1);
}

}  // namespace
