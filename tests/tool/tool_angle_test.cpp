// `wraparc-config angle`: the bezel model on a case worked by hand, its
// limiting cases, and the configuration it writes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "bezel_angle.h"
#include "core/check.h"
#include "core/config.h"

namespace {

// Pictures 600 mm wide with 15 mm frames, the eye 600 mm from the centre
// picture; the game at 1920x1080 and in-game FOV 75.
//   vertical FOV  v = 75 / (4/3) = 56.25 deg
//   h = 2 atan(tan(28.125 deg) * 1920/1080) = 2 atan(0.534511 * 1.777778)
//     = 2 atan(0.950242) = 2 * 43.5385 = 87.077 deg     (the plugin's own turn)
//   theta = 2 atan(300 / 600) = 2 * 26.5651 = 53.130 deg (one picture, seen from the eye)
//   phi = 2 atan((300 + 15) / 600) = 2 atan(0.525) = 2 * 27.6995 = 55.399 deg
//   k = h / theta = 87.077 / 53.130 = 1.63894
//   yaw = k phi = 1.63894 * 55.399 = 90.795 deg
//   angle = yaw - h = 90.795 - 87.077 = 3.718 deg
//   exact distance = 300 / tan(h / 2) = 300 / 0.950242 = 315.7 mm
//   exact F: tan(v'/2) = tan(theta/2) * 1080/1920 = 0.5 * 0.5625 = 0.28125,
//            v' = 2 * 15.7086 = 31.417 deg, F = 31.417 * 4/3 = 41.89
TEST(ToolAngle, WorkedCase)
{
    MonitorSetup setup{.picture_width_mm = 600, .bezel_mm = 15, .distance_mm = 600};
    BezelAngle r;
    ASSERT_TRUE(bezel_angle(setup, r));
    EXPECT_NEAR(r.rendered_fov, 87.077, 0.001);
    EXPECT_NEAR(r.picture_angle, 53.130, 0.001);
    EXPECT_NEAR(r.monitor_turn, 55.399, 0.001);
    EXPECT_NEAR(r.scale, 1.63894, 0.00001);
    EXPECT_NEAR(r.yaw, 90.795, 0.001);
    EXPECT_NEAR(r.angle, 3.718, 0.001);
    EXPECT_NEAR(r.exact_distance, 315.7, 0.05);
    EXPECT_NEAR(r.exact_fov, 41.89, 0.005);
}

// Without frames, at the distance where the in-game FOV is exact, the plugin's
// own turn is already right. At the exact in-game FOV the cameras look where
// the monitors face.
TEST(ToolAngle, LimitingCases)
{
    MonitorSetup setup{.picture_width_mm = 520, .bezel_mm = 0, .distance_mm = 700, .fov = 60, .width = 2560, .height = 1440};
    BezelAngle first;
    ASSERT_TRUE(bezel_angle(setup, first));
    setup.distance_mm = first.exact_distance;
    BezelAngle frameless;
    ASSERT_TRUE(bezel_angle(setup, frameless));
    EXPECT_NEAR(frameless.scale, 1.0, 1e-6);
    EXPECT_NEAR(frameless.angle, 0.0, 1e-4);

    setup.distance_mm = 700;
    setup.bezel_mm = 12;
    setup.fov = float(first.exact_fov);
    BezelAngle exact;
    ASSERT_TRUE(bezel_angle(setup, exact));
    EXPECT_NEAR(exact.scale, 1.0, 1e-5);
    EXPECT_NEAR(exact.yaw, exact.monitor_turn, 1e-3);

    // Wider frames hide more of the world: the angle grows with them.
    double previous = -1;
    for (double bezel : {0.0, 5.0, 10.0, 20.0}) {
        setup.bezel_mm = bezel;
        BezelAngle r;
        ASSERT_TRUE(bezel_angle(setup, r));
        EXPECT_GT(r.angle, previous);
        previous = r.angle;
    }
}

TEST(ToolAngle, RefusesUnusableSetups)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    MonitorSetup setups[] = {
        {.picture_width_mm = 0, .bezel_mm = 10, .distance_mm = 600},
        {.picture_width_mm = 600, .bezel_mm = -1, .distance_mm = 600},
        {.picture_width_mm = 600, .bezel_mm = 10, .distance_mm = 0},
        {.picture_width_mm = nan, .bezel_mm = 10, .distance_mm = 600},
        {.picture_width_mm = 600, .bezel_mm = 10, .distance_mm = 600, .fov = 180},
    };
    for (const MonitorSetup& setup : setups) {
        BezelAngle r;
        EXPECT_FALSE(bezel_angle(setup, r));
    }
}

// The written configuration is clean and gives the side cameras the model's yaw.
TEST(ToolAngle, WrittenConfigurationChecksClean)
{
    MonitorSetup setup{.picture_width_mm = 600, .bezel_mm = 15, .distance_mm = 600, .width = 2560, .height = 1440};
    BezelAngle r;
    ASSERT_TRUE(bezel_angle(setup, r));
    Config config = bezel_config(setup, r.angle);
    CheckReport report = check_config_text(config_text(config), CheckOptions{.width = 2560, .height = 1440});
    EXPECT_EQ(report.status, CheckStatus::clean);
    for (const Warning& w : report.warnings)
        ADD_FAILURE() << w.text;
    ASSERT_EQ(report.screens.size(), 3u);
    EXPECT_NEAR(report.screens[1].yaw_degrees, r.yaw, 1e-3);
    EXPECT_NEAR(report.screens[2].yaw_degrees, -r.yaw, 1e-3);
    EXPECT_LT(report.screens[1].dest.left, report.screens[0].dest.left);  // screen 1, looking left, on the left
}

}  // namespace
