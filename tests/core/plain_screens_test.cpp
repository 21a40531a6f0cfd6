// Screens of their own size without a rig: the centre's angle per pixel on
// every screen, so points of the world on a seam land on both screens' edges
// at one row of the output, and a screen of the centre's shape keeps the
// centre's projection.
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/plain_screens.h"
#include "core/projection.h"
#include "core/rig.h"

namespace {

ScreenConfig screen(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ScreenConfig s;
    s.x = x;
    s.y = y;
    s.w = w;
    s.h = h;
    return s;
}

// The output pixel (column from the screen's left edge, row of the output)
// where the screen's camera shows the view-space point p of the game.
glm::dvec2 pixel(const glm::mat4& projection, const glm::mat4& turn, const ScreenConfig& s, const glm::vec4& p)
{
    glm::vec4 clip = projection * turn * p;
    double x = clip.x / clip.w, y = clip.y / clip.w;
    return {(x + 1) / 2 * s.w, s.y + (1 - y) / 2 * s.h};
}

TEST(PlainScreens, TheCentresShapeKeepsTheCentresProjection)
{
    ScreenConfig centre = screen(1920, 0, 1920, 1080);
    EXPECT_TRUE(centre_shaped(centre, centre));
    EXPECT_TRUE(centre_shaped(centre, screen(0, 0, 1920, 1080)));
    EXPECT_FALSE(centre_shaped(centre, screen(0, 0, 1280, 1080)));
    EXPECT_FALSE(centre_shaped(centre, screen(0, 10, 1920, 1070)));
    ScreenConfig cropped = screen(0, 0, 1920, 1080);
    cropped.cropx = 1;
    EXPECT_FALSE(centre_shaped(centre, cropped));
    // Its extents are the centre's symmetric frustum, whichever side it is on.
    float v = vertical_fov(75.0f, 1);
    double t = std::tan(double(v) / 2);
    for (int32_t index : {0, 1, 2}) {
        FrustumExtents e = plain_extents(v, 0.0, centre, screen(0, 0, 1920, 1080), index);
        EXPECT_NEAR(e.right, t * 1920 / 1080, 1e-12) << index;
        EXPECT_NEAR(e.left, -t * 1920 / 1080, 1e-12) << index;
        EXPECT_NEAR(e.top, t, 1e-12) << index;
        EXPECT_NEAR(e.bottom, -t, 1e-12) << index;
    }
}

// A 1280x720 monitor left of a 1920x1080 centre, centred in rows, and a
// 2560x1080 one right of it: points on each seam, high and low, land on the
// centre's edge and on the side screen's inner edge at the same row.
TEST(PlainScreens, PointsOnASeamLandOnBothEdgesAtOneRow)
{
    float v = vertical_fov(75.0f, 1);
    const ScreenConfig centre = screen(1280, 0, 1920, 1080);
    const ScreenConfig sides[] = {screen(0, 180, 1280, 720), screen(3200, 0, 2560, 1080)};
    const float zn = 0.5f;
    glm::mat4 centre_projection = screen_projection(v, 0.0, zn, centre.w, centre.h);
    double yaw_offset = side_yaw_offset(v, centre.w, centre.h);
    double half = yaw_offset / 2;  // the seams' azimuths: the centre's edges
    for (int32_t index : {1, 2}) {
        const ScreenConfig& side = sides[index - 1];
        SCOPED_TRACE("screen " + std::to_string(index));
        glm::mat4 projection = rig_projection(plain_extents(v, 0.0, centre, side, index), zn, far_plane);
        glm::mat4 turn = yaw_rotation(screen_yaw(0.0, yaw_offset, index), glm::mat4(1.0f));
        double azimuth = index == 1 ? -half : half;
        for (double elevation : {-0.3, -0.1, 0.0, 0.15, 0.25}) {
            glm::vec4 p(float(std::sin(azimuth) * 100), float(std::tan(elevation) * 100), float(std::cos(azimuth) * 100), 1);
            glm::dvec2 on_centre = pixel(centre_projection, glm::mat4(1.0f), centre, p);
            glm::dvec2 on_side = pixel(projection, turn, side, p);
            EXPECT_NEAR(on_centre.x, index == 1 ? 0 : centre.w, 1e-2) << elevation;
            EXPECT_NEAR(on_side.x, index == 1 ? side.w : 0, 1e-2) << elevation;
            EXPECT_NEAR(on_side.y, on_centre.y, 1e-2) << "rows meet at elevation " << elevation;
        }
    }
}

// The crop moves the picture by the screen's pixels: the same point lands
// that many columns and rows up and left.
TEST(PlainScreens, CropMovesThePictureByItsPixels)
{
    float v = vertical_fov(75.0f, 1);
    const ScreenConfig centre = screen(1280, 0, 1920, 1080);
    ScreenConfig side = screen(0, 0, 1280, 1024), cropped = side;
    cropped.cropx = 100;
    cropped.cropy = 50;
    glm::mat4 turn = yaw_rotation(screen_yaw(0.0, side_yaw_offset(v, 1920, 1080), 1), glm::mat4(1.0f));
    glm::mat4 plain = rig_projection(plain_extents(v, 0.0, centre, side, 1), 0.5f, far_plane);
    glm::mat4 moved = rig_projection(plain_extents(v, 0.0, centre, cropped, 1), 0.5f, far_plane);
    glm::vec4 p(-60, 5, 40, 1);
    glm::dvec2 a = pixel(plain, turn, side, p), b = pixel(moved, turn, cropped, p);
    EXPECT_NEAR(b.x, a.x - 100, 1e-2);
    EXPECT_NEAR(b.y, a.y - 50, 1e-2);
}

// Screen `index`'s camera as the plugin makes it: its projection and turn.
struct Camera {
    glm::mat4 projection, turn;
};

Camera camera_of(float v, const std::vector<ScreenConfig>& screens, std::size_t index, float zn = 0.5f)
{
    const ScreenConfig& centre = screens[0];
    glm::mat4 projection = centre_shaped(screens, index)
                               ? screen_projection(v, 0.0, zn, centre.w, centre.h)
                               : rig_projection(plain_extents(v, 0.0, screens, index), zn, far_plane);
    float yaw = screen_yaw(screens[index].angle, plain_yaw_offset(v, screens, index), int32_t(index));
    return {projection, yaw_rotation(yaw, glm::mat4(1.0f))};
}

struct SeamCase {
    const char* name;
    std::vector<ScreenConfig> screens;  // 0 centre, 1 and 3 left, 2 and 4 right
};

// Five screens of the centre's shape; unequal widths; portrait sides and
// mixed heights (one pixel pitch throughout).
std::vector<SeamCase> seam_cases()
{
    return {
        {"five of the centre's shape",
         {screen(0, 0, 640, 360), screen(-640, 0, 640, 360), screen(640, 0, 640, 360), screen(-1280, 0, 640, 360),
          screen(1280, 0, 640, 360)}},
        {"unequal widths",
         {screen(0, 0, 1920, 1080), screen(-2560, 0, 2560, 1080), screen(1920, 0, 1280, 1080),
          screen(-3840, 0, 1280, 1080), screen(3200, 0, 1920, 1080)}},
        {"portrait sides, mixed heights",
         {screen(0, 140, 640, 360), screen(-360, 0, 360, 640), screen(640, 0, 360, 640), screen(-720, 0, 360, 640),
          screen(1000, 200, 640, 360)}},
    };
}

// Every seam: a post standing on the seam's direction lands on the outer edge
// of the inner screen and on the inner edge of the outer one, its top and
// foot at the same rows on both: the pictures continue, a post is as many
// pixels high on both.
TEST(PlainScreens, PostsOnEverySeamMeetAtTheSameRowsOnFiveScreens)
{
    float v = vertical_fov(75.0f, 1);
    for (const SeamCase& c : seam_cases()) {
        SCOPED_TRACE(c.name);
        const std::vector<ScreenConfig>& screens = c.screens;
        for (std::size_t index = 1; index < screens.size(); ++index) {
            SCOPED_TRACE("seam of screen " + std::to_string(index));
            std::size_t neighbour = plain_inner_neighbour(index);
            bool right = plain_looks_right(index);
            Camera inner = camera_of(v, screens, neighbour), outer = camera_of(v, screens, index);
            // The seam's direction: the outer screen's inner edge, at its axis height.
            FrustumExtents e = plain_extents(v, 0.0, screens, index);
            glm::vec4 edge(float(right ? e.left : e.right), 0, 1, 0);
            glm::vec3 seam = glm::normalize(glm::vec3(glm::inverse(outer.turn) * edge));
            int inner_edge = right ? screens[neighbour].w : 0, outer_edge = right ? 0 : screens[index].w;
            for (float range : {20.0f, 300.0f}) {
                double heights[2] = {};
                for (int end = 0; end < 2; ++end) {
                    float height = end == 0 ? -1.5f : 4.0f;  // foot and top of the post
                    glm::vec4 p(seam.x * range, height, seam.z * range, 1);
                    glm::dvec2 on_inner = pixel(inner.projection, inner.turn, screens[neighbour], p);
                    glm::dvec2 on_outer = pixel(outer.projection, outer.turn, screens[index], p);
                    EXPECT_NEAR(on_inner.x, inner_edge, 1e-2);
                    EXPECT_NEAR(on_outer.x, outer_edge, 1e-2);
                    EXPECT_NEAR(on_outer.y, on_inner.y, 1e-2) << "rows meet at " << range << ", " << height;
                    heights[end] = on_inner.y;
                }
                EXPECT_GT(heights[0] - heights[1], 1.0) << "the post shows";
            }
        }
    }
}

// Screens 3 and 4 of the centre's shape take the centre's projection and
// turn by two of the centre's fields; a wider screen 1 turns screen 3 on by
// as much as its outer edge lies past its axis, twice.
TEST(PlainScreens, OuterScreensTurnByTheFieldsBetweenThemAndTheCentre)
{
    float v = vertical_fov(75.0f, 1);
    std::vector<ScreenConfig> five = seam_cases()[0].screens;
    double field = side_yaw_offset(v, 640, 360);
    for (std::size_t i = 1; i < 5; ++i) {
        EXPECT_TRUE(centre_shaped(five, i)) << i;
        EXPECT_NEAR(plain_yaw_offset(v, five, i), i <= 2 ? field : 2 * field, 1e-12) << i;
    }
    EXPECT_EQ(plain_inner_neighbour(3), 1u);
    EXPECT_EQ(plain_inner_neighbour(4), 2u);
    std::vector<ScreenConfig> wide = seam_cases()[1].screens;
    double per_pixel = std::tan(double(v) / 2) / 540;
    EXPECT_NEAR(plain_yaw_offset(v, wide, 3), field + 2 * std::atan((2560 - 960) * per_pixel), 1e-12);
    EXPECT_FALSE(centre_shaped(wide, 3));
    // Screen 4's own size is the centre's, but its axis is off its middle: screen 2 is narrower.
    wide[4].w = 1920;
    EXPECT_FALSE(centre_shaped(wide, 4));
    EXPECT_NEAR(plain_inner_columns(wide, 4), 1280 - 960, 1e-12);
    // A screen's own angle turns only itself.
    five[1].angle = 3;
    EXPECT_NEAR(plain_yaw_offset(v, five, 3), 2 * field, 1e-12);
}

}  // namespace
