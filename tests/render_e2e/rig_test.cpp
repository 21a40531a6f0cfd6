// A measured rig in the simulated game: every post lands on the pixel where
// the ray from the eye at its azimuth meets the physical monitor, on all three
// screens, through the fixed-function transforms (even posts) and the shader
// constants (odd posts) alike; the game's view is widened to hold the rig.
//
// The monitors are modelled here from the measurements alone: a picture is a
// segment seen from above, and a post is a ray from the eye.
#include <gtest/gtest.h>

#include <cstdio>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr int post_row = 170;  // above the horizon, which is the pictures' middle row

// Pictures 597 x 335.8 mm (the screens' 16:9), 10 mm frames, 650 mm to the eye.
constexpr double picture_w = 597.0, picture_h = 335.8, bezel = 10.0, distance = 650.0;

struct RigCase {
    const char* name;
    double mount_degrees;
    double eye_x;          // mm right of the centre picture's middle
    int side_px = width;   // the side screens show the middle side_px columns of their targets
    double side_mm = picture_w;
};

// A picture from above: its edge that is left as seen from the eye, and the
// direction along it to the right, in eye space (x right, z forward).
struct Picture {
    double left_x, left_z, ux, uz;
};

// The hinge is at the centre picture's edge plus its frame; the side
// picture starts a frame further on, turned toward the driver about the hinge.
Picture monitor(const RigCase& c, int screen)
{
    double t = c.mount_degrees * degrees, side_w = c.side_mm;
    double centre_left = -c.eye_x - picture_w / 2;
    if (screen == 0)
        return {centre_left, distance, 1.0, 0.0};
    if (screen == 2) {  // right: the inner edge is the left one
        double hinge = -c.eye_x + picture_w / 2 + bezel;
        return {hinge + bezel * std::cos(t), distance - bezel * std::sin(t), std::cos(t), -std::sin(t)};
    }
    // Left: from the hinge outward along (-cos t, -sin t); the outer edge is the left one.
    double hinge = centre_left - bezel, outer = bezel + side_w;
    return {hinge - outer * std::cos(t), distance - outer * std::sin(t), std::cos(t), std::sin(t)};
}

// Where the ray at `azimuth` (degrees, + right) crosses a picture
// picture_mm wide shown on `pixels` columns: the column in pixel-centre
// coordinates, or a negative value when it misses.
double column_for_azimuth(const Picture& p, double azimuth, double picture_mm, int pixels)
{
    double sa = std::sin(azimuth * degrees), ca = std::cos(azimuth * degrees);
    // lambda (sa, ca) = left + s u
    double det = p.ux * ca - p.uz * sa;
    if (std::fabs(det) < 1e-12)
        return -1;
    double lambda = (p.ux * p.left_z - p.uz * p.left_x) / det;
    double s = (sa * p.left_z - ca * p.left_x) / det;
    if (lambda <= 0 || s < 0 || s > picture_mm)
        return -1;
    return s / picture_mm * pixels - 0.5;
}

// The host's F whose view holds the azimuth at the back buffer's aspect.
double covering_f(double azimuth_degrees)
{
    double t = std::tan(azimuth_degrees * degrees) * height / width;
    return std::min(4.0 / 3.0 * 2.0 * std::atan(t) / degrees, 179.0);
}

std::string rig_config(const RigCase& c)
{
    char rig[160];
    std::snprintf(rig, sizeof rig, "\n[rig]\neye_distance = %.1f\neye_x = %.1f\n", distance, c.eye_x);
    char centre[160], side[200];
    std::snprintf(centre, sizeof centre, "width_mm = %.1f\nheight_mm = %.1f\nbezel_mm = %.1f\n", picture_w, picture_h,
                  bezel);
    std::snprintf(side, sizeof side, "w = %d\ncropx = %d\nwidth_mm = %.2f\nmount_angle = %.1f\n", c.side_px,
                  (width - c.side_px) / 2, c.side_mm, c.mount_degrees);
    // The centre (primary) between screen 1 on its left and screen 2.
    std::string text = "side_monitors_half_hz = false\n\n[[screen]]\nprimary = true\nx = " +
                       std::to_string(c.side_px) + "\n" + centre;
    text += "\n[[screen]]\nx = 0\n" + std::string(side);
    text += "\n[[screen]]\nx = " + std::to_string(c.side_px + width) + "\n" + side;
    return text + rig;
}

const RigCase cases[] = {
    {"mounted45", 45.0, 0.0},
    {"mounted60_eye_right", 60.0, 40.0},
    // Side monitors half as wide, each showing the middle half of its target.
    {"cropped_sides", 50.0, 0.0, width / 2, picture_w / 2},
};

TEST(Rig, PostsLandWhereTheirRaysMeetTheMonitors)
{
    for (const RigCase& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostRun run;
        run.name = c.name;
        run.config = rig_config(c);
        run.statements = {"frames=2"};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        ASSERT_EQ(r.image.width, width + 2 * c.side_px);

        std::vector<ColourRun> runs = colour_runs(r.image, post_row, is_post);
        // Picture slots from the left: screen 1, the centre, screen 2.
        const int screen_at[] = {1, 0, 2};
        const int lefts[] = {0, c.side_px, c.side_px + width};
        for (int slot = 0; slot < 3; ++slot) {
            int screen = screen_at[slot], left = lefts[slot];
            int shown = screen == 0 ? width : c.side_px;
            double picture_mm = screen == 0 ? picture_w : c.side_mm;
            SCOPED_TRACE("screen " + std::to_string(screen));
            Picture p = monitor(c, screen);
            int checked[2] = {0, 0};  // even posts (fixed function), odd posts (shader)
            for (int k = 0; k < post_count; ++k) {
                double azimuth = k * 10.0 > 180 ? k * 10.0 - 360 : k * 10.0;
                double column = column_for_azimuth(p, azimuth, picture_mm, shown);
                const ColourRun* found = nullptr;
                for (const ColourRun& run : runs)
                    if (post_of(run.colour) == k && run.first >= left && run.last < left + shown)
                        found = &run;
                if (column < 8 || column > shown - 9) {  // posts are about 12 px wide
                    if (column < 0) {
                        EXPECT_EQ(found, nullptr) << "post at " << azimuth << " should miss this monitor";
                    }
                    continue;
                }
                ASSERT_NE(found, nullptr) << "post at " << azimuth << " missing near column " << left + column;
                EXPECT_NEAR(found->centre() - left, column, 1.0) << "post at " << azimuth;
                ++checked[k % 2];
            }
            EXPECT_GE(checked[0], 1);
            EXPECT_GE(checked[1], 1);
        }

        int centre = horizon_row(r.image, c.side_px + 5, c.side_px + 40);
        EXPECT_NEAR(centre, height / 2, 1);
        for (int seam : {c.side_px, c.side_px + width}) {
            EXPECT_NEAR(horizon_row(r.image, seam - 40, seam - 5), centre, 1) << "left of the seam at " << seam;
            EXPECT_NEAR(horizon_row(r.image, seam + 5, seam + 40), centre, 1) << "right of the seam at " << seam;
        }

        // The widened view holds the farther outer picture edge.
        auto outer_azimuth = [&](int screen, double s) {
            Picture p = monitor(c, screen);
            return std::atan2(p.left_x + s * p.ux, p.left_z + s * p.uz) / degrees;
        };
        double widest = std::max(-outer_azimuth(1, 0.0), outer_azimuth(2, c.side_mm));
        std::vector<Json> widen_calls = r.of_type("widen_view_call");
        ASSERT_EQ(widen_calls.size(), 2u);  // one a frame
        for (const Json& call : widen_calls)
            EXPECT_NEAR(call["fov_cell"].number, covering_f(widest), 1e-3);
        for (const Json& f : r.of_type("frame"))
            EXPECT_EQ(f["fov_cell"].number, 75.0) << "the game's F is its own again after widening";

        int announced = 0;
        for (const std::string& line : r.log_lines())
            announced += line.find("the field of view follows the monitors") != std::string::npos;
        EXPECT_EQ(announced, 1);
    }
}

}  // namespace
