// Desktops of any shape in the simulated game: five screens without a rig and
// with one, portrait side monitors in both modes, screens of mixed heights.
// A marker stands on each seam's direction: where the monitors have one pixel
// pitch it is as many pixels high on both sides of the seam, its top and foot
// on the same rows. The seams' directions are worked out here from the
// screens' sizes and the monitors' millimetres, not from the plugin's code.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr double fov = 75.0;

double hfov() { return horizontal_fov(fov, width, height); }

// The rows a marker covers in column x: its top and its foot; -1, -1 for none.
struct Span {
    int top = -1, bottom = -1;
};

Span marker_span(const SimhostImage& image, int x)
{
    Span s;
    for (int y = 0; y < image.height; ++y)
        if (is(image.at(x, y), marker_color)) {
            if (s.top < 0)
                s.top = y;
            s.bottom = y;
        }
    return s;
}

std::string markers(const std::vector<double>& azimuths)
{
    std::string text = "markers=";
    for (std::size_t i = 0; i < azimuths.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.6f", i == 0 ? "" : ",", azimuths[i]);
        text += number;
    }
    return text;
}

// The marker on the seam between columns seam - 1 and seam: on both, and as
// high on both, within a pixel.
void expect_marker_continues(const SimhostImage& image, int seam)
{
    SCOPED_TRACE("seam at column " + std::to_string(seam));
    Span before = marker_span(image, seam - 1), after = marker_span(image, seam);
    std::printf("  %s: seam at column %d: marker rows %d to %d before it, %d to %d after it\n",
                ::testing::UnitTest::GetInstance()->current_test_info()->name(), seam, before.top, before.bottom,
                after.top, after.bottom);
    ASSERT_GE(before.top, 0);
    ASSERT_GE(after.top, 0);
    EXPECT_NEAR(before.top, after.top, 1);
    EXPECT_NEAR(before.bottom, after.bottom, 1);
    EXPECT_GT(before.bottom - before.top, 30) << "a marker of some height, where a wrong scale shows";
}

SimhostResult run_desktop(const char* name, const std::string& config, const std::vector<std::string>& statements)
{
    SimhostRun run;
    run.name = name;
    run.config = config;
    run.statements = statements;
    return run_simhost(run);
}

// Five 640x360 screens left to right: 3, 1, the centre, 2, 4. Screens 3 and 4
// look on by another centre's field of view beyond 1 and 2.
TEST(Desktops, FivePlainScreensContinueAtEverySeam)
{
    double h = hfov() / degrees;
    SimhostResult r = run_desktop(
        "five_plain",
        config_text({{1280, 0, 0, 0}, {640, 0, 0, 0}, {1920, 0, 0, 0}, {0, 0, 0, 0}, {2560, 0, 0, 0}}),
        {"frames=3", markers({-1.5 * h, -0.5 * h, 0.5 * h, 1.5 * h})});
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(r.image.width, 5 * width);
    ASSERT_EQ(r.image.height, height);
    const double looks[] = {-2 * h, -h, 0, h, 2 * h};  // left to right
    for (int slot = 0; slot < 5; ++slot)
        expect_posts_where_the_camera_puts_them(r.image, {slot * width, width, 0, 0, looks[slot]}, 170, fov, width,
                                                height);
    int centre = horizon_row(r.image, 2 * width + 5, 2 * width + 40);
    for (int seam : {width, 2 * width, 3 * width, 4 * width}) {
        expect_marker_continues(r.image, seam);
        EXPECT_NEAR(horizon_row(r.image, seam - 40, seam - 5), centre, 1);
        EXPECT_NEAR(horizon_row(r.image, seam + 5, seam + 40), centre, 1);
    }
}

// Portrait side monitors (360x640) beside a landscape centre lowered to their
// middle: the output is as high as the sides, each picture in its own
// proportions, the centre's rows the sides' rows beside it.
TEST(Desktops, PortraitSidesWithoutARigKeepTheirProportions)
{
    double h = hfov() / degrees;
    SimhostResult r = run_desktop("portrait_plain",
                                  config_text({{360, 140, 0, 0}, {0, 0, 360, 640}, {1000, 0, 360, 640}}),
                                  {"frames=3", markers({-0.5 * h, 0.5 * h})});
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(r.image.width, 360 + width + 360);
    ASSERT_EQ(r.image.height, 640);
    for (int seam : {360, 1000})
        expect_marker_continues(r.image, seam);
    int centre = horizon_row(r.image, 365, 400);
    EXPECT_NEAR(centre, 140 + height / 2, 1);
    EXPECT_NEAR(horizon_row(r.image, 320, 355), centre, 1);
    EXPECT_NEAR(horizon_row(r.image, 1005, 1040), centre, 1);
    // Above and below the centre no screen shows; the sides' own rows there do.
    for (int y : {0, 139, 500, 639}) {
        EXPECT_EQ(r.image.at(680, y), (Rgb8{0, 0, 0})) << y;
        EXPECT_FALSE(r.image.at(180, y) == (Rgb8{0, 0, 0})) << y;
    }
}

// A rig of a landscape centre and portrait sides of the same pixel pitch
// (597 x 335.8 mm on 640x360, 335.8 x 597 mm on 360x640), frames of 0 mm so
// that the pictures meet, the sides turned 45 degrees: at each seam the
// marker is as high on the side monitor as on the centre one, not squashed.
TEST(Desktops, PortraitSidesOfARigShowTheirMonitorsUnsquashed)
{
    std::string monitor_keys = "width_mm = 335.8\nheight_mm = 597\nmount_angle = 45\n";
    std::string config = "side_monitors_half_hz = false\n[rig]\neye_distance = 650\n"
                         "[[screen]]\nprimary = true\nx = 360\ny = 140\nwidth_mm = 597\nheight_mm = 335.8\n"
                         "bezel_mm = 0\n"
                         "[[screen]]\nx = 0\ny = 0\nw = 360\nh = 640\n" + monitor_keys +
                         "[[screen]]\nx = 1000\ny = 0\nw = 360\nh = 640\n" + monitor_keys;
    double seam = std::atan(298.5 / 650) / degrees;  // the centre picture's edges
    SimhostResult r = run_desktop("portrait_rig", config, {"frames=3", markers({-seam, seam})});
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(r.image.height, 640);
    for (int column : {360, 1000})
        expect_marker_continues(r.image, column);
    // The pictures share their middle row, the eye's height.
    EXPECT_NEAR(horizon_row(r.image, 365, 400), 320, 1);
    EXPECT_NEAR(horizon_row(r.image, 320, 355), 320, 1);
}

// Five monitors of the centre's size, frames of 0 mm, each side monitor
// turned 30 degrees from its inner neighbour's plane. From above: the first
// hinge at the centre picture's edge (298.5, 650) mm, the second 597 mm on
// along the first side monitor, turned 30 degrees toward the eye.
TEST(Desktops, FiveMonitorRigContinuesAtEverySeam)
{
    std::string centre_keys = "width_mm = 597\nheight_mm = 335.8\nbezel_mm = 0\n";
    std::string side_keys = "mount_angle = 30\n";
    std::string config = "side_monitors_half_hz = false\n[rig]\neye_distance = 650\n"
                         "[[screen]]\nprimary = true\nx = 1280\n" + centre_keys +
                         "[[screen]]\nx = 640\n" + side_keys + "[[screen]]\nx = 1920\n" + side_keys +
                         "[[screen]]\nx = 0\n" + side_keys + "[[screen]]\nx = 2560\n" + side_keys;
    double inner = std::atan2(298.5, 650) / degrees;
    double outer = std::atan2(298.5 + 597 * std::cos(30 * degrees), 650 - 597 * std::sin(30 * degrees)) / degrees;
    SimhostResult r = run_desktop("five_rig", config, {"frames=3", markers({-outer, -inner, inner, outer})});
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_EQ(r.image.width, 5 * width);
    for (int seam : {width, 2 * width, 3 * width, 4 * width})
        expect_marker_continues(r.image, seam);
    for (int slot = 0; slot < 5; ++slot)
        EXPECT_NEAR(horizon_row(r.image, slot * width + 5, slot * width + 40), height / 2, 1) << "slot " << slot;
    // The outer right monitor runs from the second hinge along (cos 60, -sin 60):
    // each post lands where its ray from the eye meets it (the left one mirrors it).
    double hx = 298.5 + 597 * std::cos(30 * degrees), hz = 650 - 597 * std::sin(30 * degrees);
    double ux = std::cos(60 * degrees), uz = -std::sin(60 * degrees);
    std::vector<ColourRun> runs = colour_runs(r.image, 170, is_post);
    int checked = 0;
    for (int k = 0; k < post_count; ++k) {
        double azimuth = k * 10.0 > 180 ? k * 10.0 - 360 : k * 10.0;
        for (int side : {1, -1}) {
            double sa = std::sin(side * azimuth * degrees), ca = std::cos(azimuth * degrees);
            // lambda (sa, ca) = hinge + s u, in the frame mirrored onto the right side.
            double det = ux * ca - uz * sa;
            double s = (sa * hz - ca * hx) / det, lambda = (ux * hz - uz * hx) / det;
            double column = s / 597 * width - 0.5;
            if (lambda <= 0 || column < 8 || column > width - 9)
                continue;
            int left = side > 0 ? 4 * width : 0;
            double at = side > 0 ? left + column : left + width - 1 - column;
            const ColourRun* found = nullptr;
            for (const ColourRun& run : runs)
                if (post_of(run.colour) == k && run.first >= left && run.last < left + width)
                    found = &run;
            ASSERT_NE(found, nullptr) << "post at " << azimuth << " missing near column " << at;
            EXPECT_NEAR(found->centre(), at, 1.0) << "post at " << azimuth;
            ++checked;
        }
    }
    EXPECT_GE(checked, 4);
}

// Which screen a pass drew on five plain screens, from the view the device
// got: 0 the centre, 1 and 3 one and two fields to the left, 2 and 4 right.
int screen_of_five(const PassMatrices& m)
{
    if (m.view.size() != 16 || m.view_sent.size() != 16)
        return -1;
    double b = std::remainder(view_turn(m.view) - view_turn(m.view_sent), 2 * pi);
    const double turns[] = {0, hfov(), -hfov(), 2 * hfov() - 2 * pi, -2 * hfov() + 2 * pi};
    for (int i = 0; i < 5; ++i)
        if (std::fabs(std::remainder(b - turns[i], 2 * pi)) < 1e-3)
            return i;
    return -1;
}

// Half rate on five screens: the left screens one frame, the right ones the
// next, the centre every frame; every side screen at least every second frame.
TEST(Desktops, HalfRateOnFiveScreensDrawsEachSideEverySecondFrame)
{
    Switches half{.half_rate = true, .half_rate_btb_only = false};
    SimhostResult r = run_desktop(
        "five_half_rate",
        config_text({{1280, 0, 0, 0}, {640, 0, 0, 0}, {1920, 0, 0, 0}, {0, 0, 0, 0}, {2560, 0, 0, 0}}, half),
        {"frames=6"});
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<std::vector<int>> frames(r.of_type("frame").size());
    for (const auto& [key, m] : pass_matrices(r))
        if (key.first >= 0 && std::size_t(key.first) < frames.size())
            frames[std::size_t(key.first)].push_back(screen_of_five(m));
    // In pass order, the centre last: the left screens (1, 3) left out first.
    const std::vector<std::vector<int>> expected = {{2, 4, 0}, {1, 3, 0}, {2, 4, 0}, {1, 3, 0}, {2, 4, 0}, {1, 3, 0}};
    EXPECT_EQ(frames, expected);
}

// The alignment overlay over five screens: every screen shows its grid, and
// the horizon line runs across all four seams on the centre's row 180.
TEST(Desktops, AlignmentOverlayCoversFiveScreens)
{
    SimhostRun run;
    run.name = "five_overlay";
    run.config = config_text({{1280, 0, 0, 0}, {640, 0, 0, 0}, {1920, 0, 0, 0}, {0, 0, 0, 0}, {2560, 0, 0, 0}});
    run.statements = {"frames=4", "@1:tap=ctrl+f9"};
    SimhostResult r = run_simhost_pressing_keys(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_FALSE(keyboard_taken(r)) << "the game never kept the keyboard";
    const Rgb8 azimuth_line{0x40, 0xE0, 0xFF}, elevation_line{0x40, 0xFF, 0x40};
    for (int slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE("slot " + std::to_string(slot));
        int azimuth = 0, elevation = 0;
        for (int y = 0; y < height; ++y)
            for (int x = slot * width; x < (slot + 1) * width; ++x) {
                azimuth += r.image.at(x, y) == azimuth_line;
                elevation += r.image.at(x, y) == elevation_line;
            }
        EXPECT_GT(azimuth, 500);
        EXPECT_GT(elevation, 500);
    }
    int missing = 0;
    for (int x = 2; x < 5 * width - 2; ++x) {
        bool on = false;
        for (int y = height / 2 - 3; y <= height / 2 + 2; ++y)
            on = on || r.image.at(x, y) == elevation_line;
        missing += !on;
    }
    EXPECT_LT(missing, 5 * 12) << "the horizon line across all five screens (posts and text aside)";
}

}  // namespace
