// The cameras the device receives for each screen: the projection table for
// the game's field of view, the side screens' turn, game mode 3's pitch and
// shift, the near-plane clamp, the field-of-view sources, and a cropped side
// screen composed at 1920x1080.
#include <gtest/gtest.h>

#include "render_runs.h"

namespace {

using namespace render_e2e;

// The worked example: F = 75 on a 1920x1080 back buffer in game mode 1.
constexpr int full_width = 1920, full_height = 1080;
constexpr int cropped_width = 1280, cropped_height = 1024, crop_x = 100, crop_y = 50;

// Screen 1 is a 1280x1024 monitor left of the centre's 1920x1080, its
// picture moved by (100, 50); the centre at x 1280 and screen 2 at 3200 take
// the game's size.
const SimhostResult& full_size()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "fullsize";
        run.config = config_text({{cropped_width, 0, 0, 0},
                                  {0, 0, cropped_width, cropped_height, crop_x, crop_y},
                                  {cropped_width + full_width, 0, 0, 0}});
        run.statements = {"frames=2", "resolution=1920x1080"};
        return run_simhost(run);
    }();
    return result;
}

class FullSize : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.ok()) << r.describe(); }
    const SimhostResult& r = full_size();
};

TEST_F(FullSize, DeviceGetsTheF75ProjectionAndTheSideScreensTurnBy1_51978)
{
    auto passes = pass_matrices(r);
    ASSERT_EQ(passes.size(), 6u);
    for (const auto& [key, m] : passes) {
        SCOPED_TRACE("frame " + std::to_string(key.first) + " pass " + std::to_string(key.second));
        int screen = screen_of_pass_index(key.second, 3);
        ASSERT_EQ(m.projection.size(), 16u);
        if (screen == 1) {
            // Its own 1280x1024 at the centre's angle per pixel: the centre's
            // k scaled by 1080 / 1024 and 1080 / 1280, off the axis by its
            // inner edge and its crop.
            EXPECT_NEAR(m.projection[5], 1.87087 * 1080 / cropped_height, 1e-5) << "k";
            EXPECT_NEAR(m.projection[0], 1.87087 * 1080 / cropped_width, 1e-5) << "s";
            // Columns -220 to 1060 from the axis, rows 490 up to 534 down.
            EXPECT_NEAR(m.projection[8], -(1060.0 - 220.0) / cropped_width, 1e-5);
            EXPECT_NEAR(m.projection[9], -(490.0 - 534.0) / cropped_height, 1e-5);
        } else {
            EXPECT_NEAR(m.projection[5], 1.87087, 1e-5) << "k";
            EXPECT_NEAR(m.projection[0], 1.05236, 1e-5) << "s = k * 1080 / 1920";
        }
        EXPECT_NEAR(m.projection[10], 10000.0 / (10000.0 - 0.5), 1e-6);
        EXPECT_EQ(m.projection[11], 1.0f);
        EXPECT_NEAR(m.projection[14], -0.5 * 10000.0 / (10000.0 - 0.5), 1e-6);
        EXPECT_EQ(m.projection[15], 0.0f);
        // The game looks straight ahead; the device's view is the screen's turn alone.
        const double turns[] = {0.0, 1.51978, -1.51978};
        EXPECT_NEAR(view_turn(m.view), turns[screen], 1e-5);
        EXPECT_NEAR(m.view[5], 1.0, 1e-6);
    }
}

// The shader path shows the same camera as the fixed-function one: c0-c3 hold
// the transposed view times projection the device got, c20-c23 the view.
TEST_F(FullSize, ShaderConstantsCarryTheSameCameraAsTheTransforms)
{
    int checked = 0;
    for (const auto& [key, m] : pass_matrices(r)) {
        SCOPED_TRACE("frame " + std::to_string(key.first) + " pass " + std::to_string(key.second));
        Matrix c0 = transposed(multiply(as_matrix(m.view), as_matrix(m.projection)));
        Matrix c20 = transposed(as_matrix(m.view));
        for (int shader : {0, 1, 39, 40}) {
            Upload wvp = upload(r, key.first, key.second, shader, 0);
            Upload wv = upload(r, key.first, key.second, shader, 20);
            ASSERT_TRUE(wvp.found && wv.found) << "shader " << shader;
            for (size_t i = 0; i < 16; ++i) {
                EXPECT_NEAR(wvp.device[i], c0[i], 2e-4) << "shader " << shader << " c0 float " << i;
                EXPECT_NEAR(wv.device[i], c20[i], 1e-5) << "shader " << shader << " c20 float " << i;
            }
            ++checked;
        }
        // The fog constants are not a matrix: they reach the device as sent.
        Upload fog = upload(r, key.first, key.second, 0, 24);
        EXPECT_EQ(fog.sent, fog.device);
    }
    EXPECT_EQ(checked, 24);
}

TEST_F(FullSize, CroppedSideScreenShowsItsPartFrom100By50)
{
    ASSERT_EQ(r.image.width, cropped_width + 2 * full_width);
    ASSERT_EQ(r.image.height, full_height);
    const Json& device = *r.first("create_device");
    EXPECT_EQ(device["params"]["BackBufferWidth"].as_int(), cropped_width + 2 * full_width);
    EXPECT_EQ(device["params"]["BackBufferHeight"].as_int(), full_height);

    double hfov = horizontal_fov(75, full_width, full_height);
    constexpr int post_row = 510;  // of the full-size image, above its horizon at 540
    // The left screen's picture is the part of a full-size picture turned by
    // the centre's field of view that ends at its inner edge, moved by the crop.
    expect_posts_where_the_camera_puts_them(
        r.image, {0, cropped_width, full_width - cropped_width + crop_x, crop_y, look_azimuth(1, 0, hfov)}, post_row,
        75, full_width, full_height);
    expect_posts_where_the_camera_puts_them(r.image, {cropped_width, full_width, 0, 0, 0.0}, post_row, 75,
                                            full_width, full_height);
    expect_posts_where_the_camera_puts_them(
        r.image, {cropped_width + full_width, full_width, 0, 0, look_azimuth(2, 0, hfov)}, post_row, 75, full_width,
        full_height);

    // The horizon stands 50 rows higher in the cropped image than in the others.
    int centre = horizon_row(r.image, cropped_width + 100, cropped_width + 160);
    int right = horizon_row(r.image, cropped_width + full_width + 100, cropped_width + full_width + 160);
    int left = horizon_row(r.image, 100, 160);
    ASSERT_GT(centre, full_height / 3);
    EXPECT_NEAR(right, centre, 1);
    EXPECT_NEAR(left, centre - crop_y, 1);
    // Below its 1024 rows the cropped screen shows nothing of the scene.
    EXPECT_FALSE(r.image.at(600, cropped_height + 10) == (Rgb8{78, 108, 58}));
}

// Game modes, FOV sources, near planes and broken host chains, one frame each,
// on three screens at 640x360.
struct FrameCase {
    std::vector<std::string> statements;  // for this frame
    bool updates;                         // the projection table is rebuilt
    double fov;                           // F the update reads (degrees), when it updates
    bool mode3;
    double near_after;                    // the host's near-plane cell after the frame
    double fov_cell_after;
};

const std::vector<FrameCase>& frame_cases()
{
    static const std::vector<FrameCase> cases = {
        {{"game_mode=1", "fov=75", "near=0.5"}, true, 75, false, 0.5, 75},
        {{"game_mode=2", "fov=60", "near=0"}, true, 60, false, 0.01, 60},
        {{"game_mode=5", "fov=50", "near=-3"}, false, 0, false, -3, 50},  // no update: the table stays
        {{"game_mode=3", "fov=50"}, true, 50, true, 0.01, 50},            // v = 0.4, the -3 clamped
        {{"game_mode=3", "fov=0", "near=-3"}, false, 0, true, -3, 0},     // F = 0 stops the update
        {{"game_mode=8", "fov=70", "near=nan"}, true, 70, false, 0.01, 70},
        {{"game_mode=0", "fov=45"}, false, 0, false, 0.01, 45},
        {{"game_mode=10", "camera_kind=4", "camera_fov4=90", "fov=60", "near=0.5"}, true, 90, false, 0.5, 90},
        {{"game_mode=7", "fov=40"}, false, 0, false, 0.5, 40},
        {{"game_mode=1", "camera_chain=0"}, false, 0, false, 0.5, 40},  // kind 4 reads through the chain
        {{"camera_chain=1", "engine_object=0"}, false, 0, false, 0.5, 40},
        {{"engine_object=1", "camera_kind=0", "fov=75", "near=-1"}, true, 75, false, 0.01, 75},
    };
    return cases;
}

const SimhostResult& modes()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "modes";
        run.config = config_text(side_by_side(0, 640));
        run.statements = {"frames=" + std::to_string(frame_cases().size()), "capture=0"};
        for (size_t f = 0; f < frame_cases().size(); ++f) {
            std::string prefix = "@" + std::to_string(f) + ":";
            for (const std::string& s : frame_cases()[f].statements)
                run.statements.push_back(prefix + s);
        }
        return run_simhost(run);
    }();
    return result;
}

class Modes : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.ok()) << r.describe(); }
    const SimhostResult& r = modes();
};

TEST_F(Modes, TableFollowsTheFrameModeFovSourceAndNearPlane)
{
    std::vector<Json> frames = r.of_type("frame");
    ASSERT_EQ(frames.size(), frame_cases().size());
    auto passes = pass_matrices(r);
    double k = 0, zn = 0, hfov = 0;  // what the table holds so far
    for (size_t f = 0; f < frames.size(); ++f) {
        const FrameCase& c = frame_cases()[f];
        SCOPED_TRACE("frame " + std::to_string(f) + ": " + c.statements[0]);
        if (c.updates) {
            double v = c.mode3 ? 0.4 : vertical_fov(c.fov);
            k = vertical_scale(v);
            zn = c.near_after;
            hfov = 2 * std::atan(std::tan(v / 2) * 640 / 360);
        }
        const Json& frame = frames[f];
        EXPECT_NEAR(frame["near_plane"].number, c.near_after, 1e-7);
        EXPECT_NEAR(frame["fov_cell"].number, c.fov_cell_after, 1e-5);
        int widened = c.updates ? 1 : 0;
        EXPECT_EQ(frame["view_fov_calls"].as_int(), widened);
        EXPECT_EQ(frame["widen_view_calls"].as_int(), widened);
        EXPECT_EQ(frame["passes"].as_int(), 3);
        for (int pass = 0; pass < 3; ++pass) {
            const PassMatrices& m = passes[{int(f), pass}];
            ASSERT_EQ(m.projection.size(), 16u);
            EXPECT_NEAR(m.projection[5], k, k * 2e-6) << "pass " << pass;
            EXPECT_NEAR(m.projection[0], k * 360 / 640, k * 2e-6) << "pass " << pass;
            EXPECT_NEAR(m.projection[14], -zn * 10000 / (10000 - zn), 1e-6) << "pass " << pass;
        }
        if (!c.mode3) {
            // Screen 1, drawn first, looks left by the centre's horizontal fov.
            EXPECT_NEAR(view_turn(passes[{int(f), 0}].view), hfov, 1e-5);
        }
    }
}

// In game mode 3 the view is pitched down by 20 degrees and then shifted by
// (0, -1.5, 2) before the screen's turn: a point 10 ahead of the eye lands
// at (0, 10 sin 20° - 1.5, 10 cos 20° + 2) on the centre screen.
TEST_F(Modes, GameMode3PitchesAndShiftsEveryScreensView)
{
    auto passes = pass_matrices(r);
    for (int f : {3, 4}) {
        ASSERT_TRUE(frame_cases()[size_t(f)].mode3);
        double b = 2 * std::atan(std::tan(0.2) * 640 / 360);  // v = 0.4 in mode 3
        const double turns[] = {0.0, b, -b};
        for (int pass = 0; pass < 3; ++pass) {
            SCOPED_TRACE("frame " + std::to_string(f) + " pass " + std::to_string(pass));
            const std::vector<float>& view = passes[{f, pass}].view;
            ASSERT_EQ(view.size(), 16u);
            double y = 10 * std::sin(20 * degrees) - 1.5, z = 10 * std::cos(20 * degrees) + 2;
            double t = turns[screen_of_pass_index(pass, 3)];
            std::vector<double> ahead = transform_point(view, 0, 0, 10);
            EXPECT_NEAR(ahead[0], std::sin(t) * z, 1e-4);
            EXPECT_NEAR(ahead[1], y, 1e-4);
            EXPECT_NEAR(ahead[2], std::cos(t) * z, 1e-4);
            std::vector<double> eye = transform_point(view, 0, 0, 0);
            EXPECT_NEAR(eye[0], std::sin(t) * 2, 1e-5);
            EXPECT_NEAR(eye[1], -1.5, 1e-5);
            EXPECT_NEAR(eye[2], std::cos(t) * 2, 1e-5);
        }
    }
    // Out of mode 3 the eye stays at the origin.
    std::vector<double> eye = transform_point(passes[{5, 0}].view, 0, 0, 0);
    EXPECT_NEAR(eye[1], 0.0, 1e-6);
    EXPECT_NEAR(eye[2], 0.0, 1e-6);
}

}  // namespace
