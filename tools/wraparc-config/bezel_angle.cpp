#include "bezel_angle.h"

#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/projection.h"

namespace {

double degrees(double radians)
{
    return radians * degrees_per_radian;
}

}  // namespace

bool bezel_angle(const MonitorSetup& s, BezelAngle& r)
{
    if (!(s.picture_width_mm > 0 && s.bezel_mm >= 0 && s.distance_mm > 0 && s.fov > 0 && s.fov < 180 &&
          s.width > 0 && s.height > 0) ||
        !std::isfinite(s.picture_width_mm) || !std::isfinite(s.bezel_mm) || !std::isfinite(s.distance_mm))
        return false;
    // h exactly as the plugin computes it in a driving frame (game mode 1).
    double h = side_yaw_offset(vertical_fov(s.fov, 1), s.width, s.height);
    double theta = 2.0 * std::atan(s.picture_width_mm / (2.0 * s.distance_mm));
    double phi = 2.0 * std::atan((s.picture_width_mm / 2.0 + s.bezel_mm) / s.distance_mm);
    r.rendered_fov = degrees(h);
    r.picture_angle = degrees(theta);
    r.monitor_turn = degrees(phi);
    r.scale = h / theta;
    r.yaw = degrees(r.scale * phi);
    r.angle = r.yaw - r.rendered_fov;
    r.exact_distance = s.picture_width_mm / (2.0 * std::tan(h / 2.0));
    // The vertical FOV that gives h = theta at the game's aspect, then F as
    // vertical_fov takes it (over 4:3, in degrees).
    double v = 2.0 * std::atan(std::tan(theta / 2.0) * double(s.height) / double(s.width));
    r.exact_fov = v / 0.017453292 * 1.3333334;
    return true;
}

Config bezel_config(const MonitorSetup& setup, double angle)
{
    ScreenConfig centre{.x = 0, .y = 0, .w = setup.width, .h = setup.height};
    ScreenConfig left = centre, right = centre;
    left.x = -setup.width;
    right.x = setup.width;
    left.angle = right.angle = std::round(angle * 10000.0) / 10000.0;
    Config config;
    config.screens = {centre, left, right};
    return config;
}
