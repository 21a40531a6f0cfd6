// Screens of their own sizes in the simulated game: a 480x270 monitor left of
// a 640x360 centre, centred on it in rows, and an 800x360 one right of it.
// Each keeps the centre's angle per pixel, so lines run on across the seams;
// and side screens rendered at half scale show the same picture, stretched.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr int left_w = 480, left_h = 270, left_y = 45, right_w = 800;
constexpr int centre_x = left_w, right_x = left_w + width;
constexpr double fov = 75.0;
constexpr int post_row = 170;  // above the horizon at 180: posts against the sky

double hfov() { return horizontal_fov(fov, width, height); }

const SimhostResult& mixed()
{
    static const SimhostResult result = [] {
        SimhostRun run;
        run.name = "mixed";
        run.config = config_text({{centre_x, 0, 0, 0}, {0, left_y, left_w, left_h}, {right_x, 0, right_w, height}});
        run.statements = {"frames=3", edge_markers(hfov())};
        return run_simhost(run);
    }();
    return result;
}

class MixedSizes : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(r.ok()) << r.describe(); }
    const SimhostResult& r = mixed();
};

// "W x H" of each target the plugin made, in order.
std::string target_sizes(const SimhostResult& r)
{
    std::string sizes;
    for (const std::string& line : r.log_lines())
        if (line.rfind("[Wraparc] create_render_target:", 0) == 0)
            sizes += line.substr(line.find(" w: "), line.find('\n') - line.find(" w: ")) + "\n";
    return sizes;
}

// The topmost row in column x that shows the marker colour; -1 for none.
int marker_top(const SimhostImage& image, int x)
{
    for (int y = 0; y < image.height; ++y)
        if (is(image.at(x, y), marker_color))
            return y;
    return -1;
}

TEST_F(MixedSizes, EachScreenHasTargetsOfItsOwnSize)
{
    ASSERT_EQ(r.image.width, left_w + width + right_w);
    ASSERT_EQ(r.image.height, height);
    EXPECT_EQ(target_sizes(r), " w: 640 h: 360\n w: 480 h: 270\n w: 800 h: 360\n");
}

// Each side picture is the part of a centre-sized picture, turned by the
// centre's field of view, that starts at its inner edge: the left one ends
// there, the right one runs on from there for its 800 columns.
TEST_F(MixedSizes, PostsStandWhereTheCentresAnglePerPixelPutsThem)
{
    const ShownImage images[] = {{0, left_w, width - left_w, 0, look_azimuth(1, 0, hfov())},
                                 {centre_x, width, 0, 0, 0.0},
                                 {right_x, right_w, 0, 0, look_azimuth(2, 0, hfov())}};
    for (const ShownImage& shown : images)
        expect_posts_where_the_camera_puts_them(r.image, shown, post_row, fov, width, height);
}

TEST_F(MixedSizes, LinesRunOnAcrossBothSeams)
{
    // The horizon: one row on all three screens.
    int centre = horizon_row(r.image, centre_x + 5, centre_x + 40);
    ASSERT_GT(centre, height / 3);
    EXPECT_NEAR(horizon_row(r.image, left_w - 40, left_w - 5), centre, 1);
    EXPECT_NEAR(horizon_row(r.image, right_x + 5, right_x + 40), centre, 1);
    // The markers stand across the seams: their top edges, lines of the world
    // that cross the seam at a slant to the horizon, meet there.
    for (int seam : {centre_x, right_x}) {
        SCOPED_TRACE("seam at column " + std::to_string(seam));
        int before = marker_top(r.image, seam - 1), after = marker_top(r.image, seam);
        ASSERT_GE(before, 0);
        ASSERT_GE(after, 0);
        EXPECT_NEAR(before, after, 1);
        EXPECT_LT(before, centre - 20) << "well above the horizon, where a wrong scale shows";
    }
}

TEST_F(MixedSizes, RowsNoScreenCoversStayBlack)
{
    for (int y : {0, left_y - 1, left_y + left_h, height - 1})
        for (int x : {0, left_w / 2, left_w - 1})
            EXPECT_EQ(r.image.at(x, y), (Rgb8{0, 0, 0})) << x << ", " << y;
    EXPECT_FALSE(r.image.at(left_w / 2, left_y) == (Rgb8{0, 0, 0}));
}

// Side screens at render_scale 0.5: targets of a quarter of the pixels,
// stretched with filtering into the same places, the posts where they were.
TEST(RenderScale, HalfScaleSidesShowTheSamePictureStretched)
{
    SimhostRun run;
    run.name = "scaled";
    run.config = "anti_alias_center_screen_only = true\nside_monitors_half_hz = false\n"
                 "[[screen]]\nprimary = true\nx = 640\n"
                 "[[screen]]\nx = 0\nrender_scale = 0.5\n"
                 "[[screen]]\nx = 1280\nrender_scale = 0.5\n";
    run.statements = {"frames=3"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(target_sizes(r), " w: 640 h: 360\n w: 320 h: 180\n w: 320 h: 180\n");
    ASSERT_EQ(r.image.width, 3 * width);
    // Filtering blends a post's edges with the sky, and its colour with it:
    // a post is any run of strong red without blue, where the camera puts one.
    auto post_like = [](Rgb8 c) { return c.r > 200 && c.b < 90; };
    for (int screen : {1, 2}) {
        SCOPED_TRACE("screen " + std::to_string(screen));
        int left = screen == 1 ? 0 : 2 * width;
        std::vector<ColourRun> runs;
        for (const ColourRun& run : colour_runs(r.image, post_row, post_like))
            if (run.first >= left && run.last < left + width)
                runs.push_back(run);
        int found = 0;
        for (int k = 0; k < post_count; ++k) {
            double column = host_column_for_azimuth(k * 10.0, look_azimuth(screen, 0, hfov()), fov, width, height);
            if (column < 8 || column > width - 9)
                continue;
            double nearest = 1e9;
            for (const ColourRun& run : runs)
                nearest = std::min(nearest, std::fabs(run.centre() - left - column));
            EXPECT_LT(nearest, 2.0) << "post " << k << " near column " << column;
            ++found;
        }
        EXPECT_GE(found, 5);
    }
    // The horizon: where the sky ends, in most columns (not those of a post),
    // the same row on every screen.
    auto horizon = [&](int x0) {
        std::vector<int> rows;
        for (int x = x0; x < x0 + 36; ++x) {
            int y = 0;
            while (y < height && r.image.at(x, y).b > 200)
                ++y;
            rows.push_back(y);
        }
        std::sort(rows.begin(), rows.end());
        return rows[rows.size() / 2];
    };
    int centre = horizon(width + 300);  // clear of the HUD
    EXPECT_NEAR(horizon(width - 41), centre, 1.5);
    EXPECT_NEAR(horizon(2 * width + 5), centre, 1.5);
}

// A scaled screen's quad gives the picture of the filtered copy it replaced:
// the same run on a driver that makes no render-target textures (the plugin
// then stretches plain targets with StretchRect) differs only by the
// filters' rounding: point sampling picks the same texels, the linear blend
// of two texels rounds at most a step or two apart. The centre, copied alike
// in both, is the same pixel for pixel.
TEST(RenderScale, QuadsShowWhatTheFilteredCopyShowed)
{
    const struct {
        const char* filter;
        int most_apart;        // largest difference of one channel
        double share_apart;    // of the side screens' pixels, at most this share differ at all
    } cases[] = {
        {"linear", 1, 0.05},
        {"point", 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.filter);
        SimhostResult runs[2];
        for (int textures = 0; textures < 2; ++textures) {
            SimhostRun run;
            run.name = std::string("filtered_") + c.filter + (textures ? "_quad" : "_copy");
            std::string side = std::string("render_scale = 0.5\nscale_filter = \"") + c.filter + "\"\n";
            run.config = "side_monitors_half_hz = false\n[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n" +
                         side + "[[screen]]\nx = 1280\n" + side;
            // Both runs make the simulated driver's probe device (count_pixels
            // makes one too): after one, the Vulkan-based d3d9 draws two edge
            // pixels of the centre otherwise.
            run.statements = {"frames=3", "count_pixels=1",
                              std::string("driver_target_textures=") + (textures ? "1" : "0")};
            runs[textures] = run_simhost(run);
            ASSERT_TRUE(runs[textures].ok()) << runs[textures].describe();
            ASSERT_EQ(runs[textures].image.width, 3 * width);
            int texture_lines = 0;
            for (const std::string& line : runs[textures].log_lines())
                texture_lines += line.rfind("[Wraparc] create_render_target: texture ", 0) == 0;
            EXPECT_EQ(texture_lines, textures ? 2 : 0);
        }
        const SimhostImage &copy = runs[0].image, &quad = runs[1].image;
        int most = 0, apart = 0, centre_apart = 0;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < 3 * width; ++x) {
                Rgb8 a = copy.at(x, y), b = quad.at(x, y);
                int d = std::max({std::abs(a.r - b.r), std::abs(a.g - b.g), std::abs(a.b - b.b)});
                if (x >= width && x < 2 * width) {
                    centre_apart += d != 0;
                    continue;
                }
                most = std::max(most, d);
                apart += d != 0;
            }
        double share = double(apart) / (2.0 * width * height);
        std::printf("scale_filter %s: quad against StretchRect: %d of %d side pixels differ (%.4f), by at most %d\n",
                    c.filter, apart, 2 * width * height, share, most);
        EXPECT_EQ(centre_apart, 0) << runs[0].folder << "\n" << runs[1].folder;
        EXPECT_LE(most, c.most_apart) << runs[0].folder << "\n" << runs[1].folder;
        EXPECT_LE(share, c.share_apart);
    }
}

// Present leaves the game's states as they were: the quads' state block
// holds exactly the states they set and gives the game its values back, from
// the first composition on (the one that records the block); so does the
// alignment overlay's. Just before each Present the game sets values of its
// own, and the simulated game names every state that Present changed.
TEST(RenderScale, PresentLeavesTheGamesStatesAsTheyWere)
{
    const struct {
        const char* name;
        std::string side;
        std::vector<std::string> statements;
    } cases[] = {
        {"sides scaled, linear", "render_scale = 0.5\n", {}},
        {"sides scaled, point", "render_scale = 0.5\nscale_filter = \"point\"\n", {}},
        {"full size", "", {}},
        {"sides scaled, the alignment overlay shown", "render_scale = 0.5\n", {"@1:tap=ctrl+f9"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostRun run;
        run.name = "states";
        run.config = "side_monitors_half_hz = false\n[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n" +
                     c.side + "[[screen]]\nx = 1280\n" + c.side;
        run.statements = {"frames=4", "capture=0", "check_states=1"};
        run.statements.insert(run.statements.end(), c.statements.begin(), c.statements.end());
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        std::vector<Json> states = r.of_type("states");
        ASSERT_EQ(states.size(), 4u);
        for (const Json& frame : states) {
            std::string names;
            for (const Json& name : frame["changed"].array)
                names += " " + name.string;
            EXPECT_EQ(names, "") << "frame " << frame["frame"].as_int();
        }
    }
}

}  // namespace
