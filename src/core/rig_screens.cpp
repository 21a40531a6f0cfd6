#include "core/rig_screens.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/game_mode.h"
#include "core/projection.h"

namespace {

// The host's F stays below 180 degrees: its vertical field of view, 3/4 of F,
// then stays well short of a half turn.
constexpr double widest_host_fov = 179.0;

bool any_key(const RigKeys& keys, const std::vector<ScreenConfig>& screens)
{
    if (keys != RigKeys{})
        return true;
    return std::any_of(screens.begin(), screens.end(), [](const ScreenConfig& s) { return s.monitor != MonitorKeys{}; });
}

bool finite(const FrustumExtents& e)
{
    return std::isfinite(e.left) && std::isfinite(e.right) && std::isfinite(e.bottom) && std::isfinite(e.top);
}

// The solution applied to the screens' pixels; false with out.error when a
// screen's size leaves no frustum.
bool apply(const RigSolution& solution, const std::vector<ScreenConfig>& screens, double reach, ResolvedRig& out)
{
    const int32_t target_width = screens[0].w, target_height = screens[0].h;
    double margin = 0.0;  // `angle` turns a screen beyond its monitor
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenConfig& s = screens[i];
        // A screen's targets are its own size (scaled or not) and all of them
        // is shown: the target is the monitor's picture, whatever the crop.
        out.geometry[i] = solution.screens[i];
        out.target[i] = solution.screens[i].extents;
        if (s.w <= 0 || s.h <= 0 || target_width <= 0 || target_height <= 0 || !finite(out.target[i])) {
            out.error = "screen " + std::to_string(i) + " shows no picture of its monitor (its w, h or crop)";
            return false;
        }
        if (std::isfinite(s.angle))
            margin = std::max(margin, std::abs(s.angle) * radians_per_degree);
    }
    out.extent = rig_extent_within(solution, reach);
    out.extent.left -= margin;
    out.extent.right += margin;
    out.widened_fov = covering_host_fov(out.extent, target_width, target_height);
    return true;
}

}  // namespace

RigSide rig_side(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    if (index == 0)
        return RigSide::centre;
    return screens[index].x < screens[0].x ? RigSide::left : RigSide::right;
}

int32_t rig_rank(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    RigSide side = rig_side(screens, index);
    if (side == RigSide::centre)
        return 0;
    int32_t rank = 0;
    auto farther = [&](std::size_t j) {
        int32_t a = screens[j].x, b = screens[index].x;
        return side == RigSide::left ? a < b : a > b;
    };
    // Nearer the centre in x, or as near and earlier in the file.
    for (std::size_t j = 1; j < screens.size(); ++j)
        if (j != index && rig_side(screens, j) == side && !farther(j) && (screens[j].x != screens[index].x || j < index))
            ++rank;
    return rank;
}

void resolve_rig(const RigKeys& keys, const std::vector<ScreenConfig>& screens, ResolvedRig& out,
                 double tracking_reach)
{
    if (out.solved && keys == out.keys && screens == out.screens && tracking_reach == out.tracking_reach)
        return;
    out.solved = true;
    out.keys = keys;
    out.tracking_reach = tracking_reach;
    out.screens = screens;
    out.reported = false;
    out.on = false;
    out.error.clear();
    out.described = any_key(keys, screens);
    if (!out.described || screens.empty())
        return;
    if (!keys.unusable.empty()) {
        out.error = keys.unusable;  // said where the file was read
        return;
    }
    Rig rig;
    rig.eye_distance = keys.eye_distance.value_or(0.0);
    rig.eye_x = keys.eye_x.value_or(0.0);
    rig.eye_y = keys.eye_y.value_or(0.0);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const MonitorKeys& m = screens[i].monitor;
        rig.screens.push_back(
            {rig_side(screens, i), m.width_mm, m.height_mm, m.bezel_mm, m.mount_angle, rig_rank(screens, i)});
    }
    RigSolution solution = solve_rig(rig);
    if (!solution.error.empty()) {
        out.error = solution.error;
        return;
    }
    out.on = apply(solution, screens, tracking_reach, out);
}

float rig_screen_yaw(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens, std::size_t index)
{
    double outward = rig_side(screens, index) == RigSide::right ? -1.0 : 1.0;
    return float(rig.geometry[index].yaw + outward * screens[index].angle * radians_per_degree);
}

double covering_host_fov(const RigExtent& extent, int32_t width, int32_t height)
{
    double half_across = std::max(-extent.left, extent.right);
    double half_up = std::max(-extent.bottom, extent.top);
    if (!(half_across < std::numbers::pi / 2 && half_up < std::numbers::pi / 2) || width <= 0 || height <= 0)
        return widest_host_fov;
    // The host's view holds atan(tan(v / 2) * aspect) each side across, v / 2 up and down.
    double t = std::max(std::tan(half_across) * height / width, std::tan(half_up));
    return std::min(host_fov_of_vertical(2.0 * std::atan(t)), widest_host_fov);
}

HeldView held_view(double host_fov, int32_t width, int32_t height)
{
    double half_v = vertical_fov(float(host_fov), game_mode_driving) / 2.0;
    double aspect = height > 0 ? double(width) / height : 1.0;
    return {std::atan(std::tan(half_v) * aspect), half_v};
}
