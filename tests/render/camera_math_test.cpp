// The per-screen camera arithmetic: the worked numbers, and the geometric
// property the product rests on (side pictures continue the centre one).
#include <cmath>
#include <cstring>
#include <numbers>

#include <gtest/gtest.h>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

#include "core/projection.h"

namespace {

// Horizontal normalised device coordinate of a view-space point.
float ndc_x(const glm::mat4& projection, const glm::vec4& view_point)
{
    glm::vec4 clip = projection * view_point;
    return clip.x / clip.w;
}

TEST(CameraMath, SeventyFiveDegreeExample)
{
    float v = vertical_fov(75.0f, 1);
    EXPECT_NEAR(v, 0.98175f, 1e-5f);
    glm::mat4 p = screen_projection(v, 0.0, 0.5f, 1920, 1080);
    EXPECT_NEAR(p[1][1], 1.87087f, 1e-5f);  // k
    EXPECT_NEAR(p[0][0], 1.05236f, 1e-5f);  // s = k * 1080 / 1920
    EXPECT_NEAR(side_yaw_offset(v, 1920, 1080), 1.51978, 1e-5);
    EXPECT_NEAR(side_yaw_offset(v, 1920, 1080) * 180.0 / std::numbers::pi, 87.08, 0.01);
}

TEST(CameraMath, ProjectionIsLeftHandedWithFarPlaneTenThousand)
{
    float zn = 0.25f;
    glm::mat4 p = screen_projection(0.9f, 0.0, zn, 1600, 900);
    // Near and far planes map to depth 0 and 1 (Direct3D's range).
    glm::vec4 near_point = p * glm::vec4(0, 0, zn, 1);
    glm::vec4 far_point = p * glm::vec4(0, 0, far_plane, 1);
    EXPECT_NEAR(near_point.z / near_point.w, 0.0f, 1e-6f);
    EXPECT_NEAR(far_point.z / far_point.w, 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(near_point.w, zn);  // w = z: looking along +z
}

TEST(CameraMath, ScreenFovWidensOnlyThatScreen)
{
    float v = vertical_fov(75.0f, 1);
    glm::mat4 wider = screen_projection(v, 0.2, 0.5f, 1920, 1080);
    glm::mat4 plain = screen_projection(v, 0.0, 0.5f, 1920, 1080);
    EXPECT_NEAR(wider[1][1], 1.0f / std::tan((v + 0.2f) / 2), 1e-5f);
    EXPECT_GT(plain[1][1], wider[1][1]);
}

TEST(CameraMath, GameModeThreeUsesFixedFovPitchAndShift)
{
    EXPECT_FLOAT_EQ(vertical_fov(75.0f, 3), 0.4f);
    EXPECT_FLOAT_EQ(vertical_fov(120.0f, 3), 0.4f);
    glm::mat4 e = mode_view_adjustment(3);
    double t = -0.17453292;
    EXPECT_NEAR(e[1][1], 1 - 2 * std::sin(t) * std::sin(t), 1e-6);
    EXPECT_NEAR(e[1][2], 2 * std::sin(t) * std::cos(t), 1e-6);
    EXPECT_NEAR(e[2][1], -2 * std::sin(t) * std::cos(t), 1e-6);
    EXPECT_EQ(e[3], glm::vec4(0.0f, -1.5f, 2.0f, 1.0f));
    // -20 degrees about x: a point straight ahead ends up below the axis (pitched down view).
    glm::vec4 ahead = glm::mat4_cast(glm::quat(float(std::cos(t)), float(std::sin(t)), 0.f, 0.f)) * glm::vec4(0, 0, 1, 1);
    EXPECT_NEAR(std::atan2(ahead.y, ahead.z), 20.0 * std::numbers::pi / 180.0, 1e-5);
    EXPECT_EQ(mode_view_adjustment(1), glm::mat4(1.0f));
}

TEST(CameraMath, YawSignsPerScreen)
{
    struct Case {
        int32_t index;
        double angle, yaw_offset;
        float b;
    } cases[] = {
        {2, 10.0, 1.4, -1.5745329f}, {1, 10.0, 1.4, 1.5745329f}, {0, 0.0, 0.0, 0.0f}, {1, -5.0, 0.0, -0.08726646f},
    };
    for (const Case& c : cases)
        EXPECT_NEAR(screen_yaw(c.angle, c.yaw_offset, c.index), c.b, 1e-6f) << c.index << " " << c.angle;
}

TEST(CameraMath, PositiveYawLooksLeft)
{
    float b = 0.3f;
    glm::mat4 r = yaw_rotation(b, glm::mat4(1.0f));
    glm::vec4 turned = r * glm::vec4(-std::sin(b), 0, std::cos(b), 1);
    EXPECT_NEAR(turned.x, 0.0f, 1e-6f);
    EXPECT_NEAR(turned.z, 1.0f, 1e-6f);
}

// The point at the centre screen's left edge is at the right edge of screen 1,
// and the one at its right edge at the left edge of screen 2: the seams join.
TEST(CameraMath, SidePicturesContinueTheCentreAtItsEdges)
{
    for (auto [w, h, fov] : {std::tuple{1920, 1080, 75.0f}, {640, 360, 60.0f}, {1280, 1024, 90.0f}}) {
        float v = vertical_fov(fov, 1);
        glm::mat4 p = screen_projection(v, 0.0, 0.5f, w, h);
        double yaw = side_yaw_offset(v, w, h);
        float half = float(yaw / 2);
        glm::vec4 left_edge(-std::sin(half) * 50, 3, std::cos(half) * 50, 1);
        glm::vec4 right_edge(std::sin(half) * 50, 3, std::cos(half) * 50, 1);
        EXPECT_NEAR(ndc_x(p, left_edge), -1.0f, 1e-4f);
        EXPECT_NEAR(ndc_x(p, right_edge), 1.0f, 1e-4f);
        glm::mat4 screen1 = p * yaw_rotation(screen_yaw(0.0, yaw, 1), glm::mat4(1.0f));
        glm::mat4 screen2 = p * yaw_rotation(screen_yaw(0.0, yaw, 2), glm::mat4(1.0f));
        EXPECT_NEAR(ndc_x(screen1, left_edge), 1.0f, 1e-4f) << w << "x" << h;
        EXPECT_NEAR(ndc_x(screen2, right_edge), -1.0f, 1e-4f) << w << "x" << h;
    }
}

TEST(CameraMath, NearPlaneClamp)
{
    EXPECT_FLOAT_EQ(clamp_near_plane(0.0f), 0.01f);
    EXPECT_FLOAT_EQ(clamp_near_plane(-3.0f), 0.01f);
    EXPECT_FLOAT_EQ(clamp_near_plane(std::nanf("")), 0.01f);
    EXPECT_FLOAT_EQ(clamp_near_plane(0.01f), 0.01f);
    EXPECT_FLOAT_EQ(clamp_near_plane(0.5f), 0.5f);
}

TEST(CameraMath, Direct3DMatricesMapUnchanged)
{
    // Direct3D's translation keeps the offset in its last row; GLM in its last column.
    float d3d[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 5, 6, 1};
    glm::mat4 m = from_d3d(d3d);
    EXPECT_EQ(m, glm::translate(glm::mat4(1.0f), glm::vec3(4, 5, 6)));
    float back[16];
    to_d3d(m, back);
    EXPECT_EQ(0, std::memcmp(back, d3d, sizeof d3d));
}

TEST(CameraMath, InverseOnlyWhenUsable)
{
    glm::mat4 inverse;
    EXPECT_FALSE(usable_inverse(glm::mat4(0.0f), inverse));
    glm::mat4 singular(1.0f);
    singular[2] = singular[1];
    EXPECT_FALSE(usable_inverse(singular, inverse));
    glm::mat4 nan_matrix(1.0f);
    nan_matrix[0][0] = std::nanf("");
    EXPECT_FALSE(usable_inverse(nan_matrix, inverse));
    glm::mat4 p = screen_projection(1.0f, 0.0, 0.5f, 800, 600);
    ASSERT_TRUE(usable_inverse(p, inverse));
    glm::mat4 product = p * inverse;
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            EXPECT_NEAR(product[c][r], c == r ? 1.0f : 0.0f, 1e-5f);
}

}  // namespace
