// Screens of their own size without a rig: the centre's angle per pixel on
// every screen, so points of the world on a seam land on both screens' edges
// at one row of the output, and a screen of the centre's shape keeps the
// centre's projection.
#include <cmath>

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

}  // namespace
