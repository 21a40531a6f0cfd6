/*
 * Turns a resolved rig into what a user reads: angles per screen, report text, JSON fragments,
 * warnings and a ready config. Most of the rig output branches on two flags of ResolvedRig: a rig
 * not described gives nothing or null, and one described but not on gives its error instead of
 * figures. rig_screen_reports converts the solver's geometry to degrees once, and both rig_text
 * and rig_json read its result, so the two agree. For monitors measured by hand, measured_rig
 * resolves a changed copy of the config, and measured_text compares that geometry with the plain
 * cameras. rig_config_text lays out a row of equal monitors as a RigPlan, which rig_plan_text
 * writes out as config text.
 */
#include "core/rig_check.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <numbers>
#include <utility>

#include "core/angles.h"
#include "core/projection.h"
#include "core/check_report.h"

namespace {

double degrees(double radians)
{
    return radians * degrees_per_radian;
}

// snprintf cuts a result longer than 63 characters and still terminates it, so a huge value loses
// digits rather than overrunning the buffer.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

const char* side_name(RigSide side)
{
    return side == RigSide::left ? "left" : side == RigSide::right ? "right" : "centre";
}

std::string place_name(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    return std::string(rig_rank(screens, index) > 0 ? "outer " : "") + side_name(rig_side(screens, index));
}

// The screen a side monitor hangs on: the centre, or the one between it and the centre.
std::size_t inner_neighbour(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    // The search starts at 1 because screen 0 is the centre. A screen of rank 1 finds the rank 0
    // screen on its own side: if screens 1 and 3 are both left with ranks 0 and 1, index 3 gives
    // 1. For a screen of rank 0 nothing matches, as that would take a rank of -1, and it falls
    // through to the centre.
    for (std::size_t j = 1; j < screens.size(); ++j)
        if (rig_side(screens, j) == rig_side(screens, index) && rig_rank(screens, j) + 1 == rig_rank(screens, index))
            return j;
    return 0;
}

// The azimuth (radians, positive right) of a picture corner seen from the eye.
double azimuth(const glm::dvec3& corner)
{
    return std::atan2(corner.x, corner.z);
}

}  // namespace

// A rig that is off gives an empty list, which callers rely on: their loops over the result then
// write no screens. When it is on, rig.geometry must hold an entry for each of `screens`, in the
// same order.
std::vector<RigScreenReport> rig_screen_reports(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens)
{
    std::vector<RigScreenReport> out;
    if (!rig.on)
        return out;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const ScreenGeometry& g = rig.geometry[i];
        RigScreenReport s;
        // The extents are tangents at unit distance along the monitor's normal, so atan gives
        // angles from that normal and not from the driver's forward direction. A tangent of -0.5
        // becomes -26.57 degrees, an edge left of the foot of the perpendicular from the eye.
        s.left = degrees(std::atan(g.extents.left));
        s.right = degrees(std::atan(g.extents.right));
        s.down = degrees(std::atan(g.extents.bottom));
        s.up = degrees(std::atan(g.extents.top));
        s.mount = degrees(g.mount_angle);
        s.yaw = degrees(rig_screen_yaw(rig, screens, i));
        s.plane_mm = g.plane_distance;
        // A side screen without a mount angle was turned by the solver to face the eye, so s.mount
        // is then a solved value and not a configured one. The centre is left out because it has
        // no mount angle to solve.
        s.facing = i != 0 && !screens[i].monitor.mount_angle;
        out.push_back(s);
    }
    return out;
}

RigScreenFigures rig_screen_figures(const RigScreenReport& s)
{
    // The values are matched to the fields by position, with yaw ahead of mount, so the order here
    // must follow that of RigScreenFigures.
    return {fixed(s.left, 2), fixed(s.right, 2), fixed(s.down, 2), fixed(s.up, 2), fixed(s.yaw, 2), fixed(s.mount, 2),
            fixed(s.plane_mm, 1)};
}

std::string rig_text(const CheckReport& r)
{
    const ResolvedRig& rig = r.rig;
    if (!rig.described)
        return {};
    if (!rig.on)
        return "rig: ignored, the cameras turn as without one: " + rig.error + "\n";
    std::string out = "rig: the eye " + number_text(rig.keys.eye_distance.value_or(0)) +
                      " mm from the centre picture's plane, " + number_text(rig.keys.eye_x.value_or(0)) +
                      " mm right and " + number_text(rig.keys.eye_y.value_or(0)) +
                      " mm above its middle; the field of view follows the monitors, not the in-game FOV\n";
    std::vector<RigScreenReport> screens = rig_screen_reports(rig, r.config.screens);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        RigScreenFigures f = rig_screen_figures(screens[i]);
        out += "rig screen " + std::to_string(i) + " (" + place_name(r.config.screens, i) + "): frustum " + f.left +
               " to " + f.right + " degrees across, " + f.down + " to " + f.up + " up; yaw " + f.yaw;
        // The centre hangs on no other monitor, so only side screens name the neighbour their turn
        // is measured from. An outer screen's angle is against the first side screen's plane, not
        // the centre's.
        if (i != 0)
            out += ", monitor turned " + f.mount + " degrees from screen " +
                   std::to_string(inner_neighbour(r.config.screens, i)) + "'s plane" +
                   (screens[i].facing ? " to face the eye" : "");
        out += ", picture plane " + f.plane_mm + " mm from the eye\n";
    }
    const ScreenConfig& centre = r.config.screens[0];
    // `across` is used as a half angle: the view is taken as symmetric and printed from -held to
    // held.
    double held = degrees(held_view(rig.widened_fov, centre.w, centre.h).across);
    out += "rig: the game's own view is widened to in-game FOV " + fixed(rig.widened_fov, 2) + ", which holds " +
           fixed(-held, 2) + " to " + fixed(held, 2) + " degrees across; the rig spans " +
           fixed(degrees(rig.extent.left), 2) + " to " + fixed(degrees(rig.extent.right), 2);
    // The leftmost azimuth is negative, so it is negated before the wider side is compared. The
    // 0.005 is half of the last printed digit, which keeps the note away when the excess would
    // vanish in rounding: with 80.00 held, a reach of 80.004 passes and 80.01 gets the note.
    if (std::max(-degrees(rig.extent.left), degrees(rig.extent.right)) > held + 0.005)
        out += " (the game's widest view: what lies beyond it may be missing at the side pictures' outer edges)";
    out += "\n";
    return out;
}

// Gives one member of a larger object, ending in a comma, so the caller must write another member
// after it. With the rig described but off, `error` holds the reason, `widened_fov` is 0 and
// `screens` is an empty array.
std::string rig_json(const CheckReport& r)
{
    const ResolvedRig& rig = r.rig;
    if (!rig.described)
        return "  \"rig\": null,\n";
    std::string out = "  \"rig\": {\"on\": " + std::string(rig.on ? "true" : "false") + ", \"error\": ";
    out += rig.on ? "null" : "\"" + rig.error + "\"";  // the solver's reasons hold no quotes or escapes
    out += ", \"widened_fov\": " + json_number(rig.on ? rig.widened_fov : 0.0) + ", \"screens\": [";
    std::vector<RigScreenReport> screens = rig_screen_reports(rig, r.config.screens);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        const RigScreenReport& s = screens[i];
        out += (i == 0 ? "" : ", ") + std::string("{\"index\": ") + std::to_string(i) + ", \"left\": " +
               json_number(s.left) + ", \"right\": " + json_number(s.right) + ", \"down\": " + json_number(s.down) +
               ", \"up\": " + json_number(s.up) + ", \"mount\": " + json_number(s.mount) + ", \"yaw\": " +
               json_number(s.yaw) + ", \"plane_mm\": " + json_number(s.plane_mm) + "}";
    }
    return out + "]},\n";
}

void add_rig_warnings(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens,
                      const ConfigSource& source, std::vector<Warning>& warnings)
{
    if (!rig.described)
        return;
    if (!rig.on) {
        // The 0 and -1 stand where a warning about one screen has its line and screen index, since
        // this one concerns the rig as a whole.
        warnings.push_back({0, -1, "rig", "the rig is ignored: " + rig.error});
        return;
    }
    // Bounded by both lists, as the source may hold a different number of screens from the config.
    // The key is looked up in the source, so the warning appears only where "fov" is present
    // there, and it can point to its line.
    for (std::size_t i = 0; i < screens.size() && i < source.screens.size(); ++i) {
        auto fov = source.screens[i].values.find("fov");
        if (fov != source.screens[i].values.end())
            warnings.push_back({fov->second.line, int32_t(i), "fov",
                                "\"fov\" is not used with a rig: the monitor's measurements size the picture"});
    }
}

namespace {

// A non-zero port is the request for tracking, but it takes effect only with a working rig,
// because tracking moves the rig's eye.
bool tracking_on(const CheckReport& r)
{
    return r.config.head_tracking.udp_port != 0 && r.rig.on;
}

}  // namespace

std::string head_tracking_text(const CheckReport& r)
{
    const HeadTrackingKeys& k = r.config.head_tracking;
    // The two reasons are kept apart: port 0 means tracking was not asked for, while any other
    // port here means that the rig is missing or was refused.
    if (!tracking_on(r))
        return k.udp_port == 0 ? "head tracking: off\n" : "head tracking: off (it needs a rig)\n";
    std::string axes;
    const char* names[] = {"x", "y", "z"};
    // The sign is printed apart from the scale, so a sign of -1 with a scale of 1.5 on x reads "x
    // -1.5".
    for (int i = 0; i < 3; ++i)
        axes += std::string(i == 0 ? "" : ", ") + names[i] + " " + (k.sign[i] < 0 ? "-" : "+") + number_text(k.scale[i]);
    return "head tracking: opentrack's UDP on " + k.listen + ":" + std::to_string(k.udp_port) + ", axes " + axes +
           ", the eye within " + number_text(k.max_offset_mm) + " mm each way, smoothing " +
           number_text(k.smoothing_ms) + " ms, back to the rig's eye after " + number_text(k.timeout_ms) +
           " ms of silence\n";
}

// Unlike rig_json, this writes the settings even when tracking is off. A non-zero `udp_port` can
// therefore stand beside "on": false, and readers must go by `on`.
std::string head_tracking_json(const CheckReport& r)
{
    const HeadTrackingKeys& k = r.config.head_tracking;
    std::string out = "  \"head_tracking\": {\"on\": " + std::string(tracking_on(r) ? "true" : "false") +
                      ", \"udp_port\": " + std::to_string(k.udp_port) + ", \"listen\": \"" + k.listen +
                      "\", \"scale\": [";
    for (int i = 0; i < 3; ++i)
        out += (i == 0 ? "" : ", ") + number_text(k.scale[i]);
    out += "], \"sign\": [";
    for (int i = 0; i < 3; ++i)
        out += (i == 0 ? "" : ", ") + number_text(k.sign[i]);
    return out + "], \"max_offset_mm\": " + number_text(k.max_offset_mm) +
           ", \"smoothing_ms\": " + number_text(k.smoothing_ms) + ", \"timeout_ms\": " + number_text(k.timeout_ms) +
           "},\n";
}

void add_head_tracking_warnings(const Config& config, const ResolvedRig& rig, std::vector<Warning>& warnings)
{
    if (config.head_tracking.udp_port != 0 && !rig.on)
        warnings.push_back({0, -1, "udp_port",
                            "head tracking needs a rig ([rig] eye_distance and the centre screen's width_mm and "
                            "height_mm): it moves the rig's eye, so without one it stays off"});
}

// Works on a copy, so the report's own config and rig stay as they were. The copy goes through the
// same resolve_screens with the report's options, and of the result only the rig is kept.
ResolvedRig measured_rig(const CheckReport& report, const Measurements& m)
{
    Config config = report.config;
    // The eye is placed straight in front of the centre picture's middle, as Measurements gives
    // only its distance.
    config.rig = {m.distance_mm, 0.0, 0.0, ""};
    // Only the centre gets sizes; a side screen without its own takes the centre's in solve_rig.
    // All side screens share one mount angle, and leaving it empty turns each of them to face the
    // eye.
    for (std::size_t i = 0; i < config.screens.size(); ++i)
        config.screens[i].monitor = i == 0 ? MonitorKeys{m.width_mm, m.height_mm, m.bezel_mm, std::nullopt}
                                           : MonitorKeys{std::nullopt, std::nullopt, std::nullopt, m.mount_angle};
    ResolvedScreens resolved;
    resolve_screens(config, report.options.width, report.options.height, report.options.fov,
                    report.options.game_mode, resolved);
    return resolved.rig;
}

double exact_centre_fov(const Measurements& m)
{
    return host_fov_of_vertical(2.0 * std::atan(m.height_mm / (2.0 * m.distance_mm)));
}

std::string measured_text(const CheckReport& r, const Measurements& m, const ResolvedRig& rig)
{
    const CheckOptions& o = r.options;
    std::string out = "measured monitors: pictures " + number_text(m.width_mm) + " x " + number_text(m.height_mm) +
                      " mm, frames " + number_text(m.bezel_mm) + " mm, the eye " + number_text(m.distance_mm) +
                      " mm from the centre picture, side monitors " +
                      (m.mount_angle ? "turned " + number_text(*m.mount_angle) + " degrees" : "facing the eye") +
                      "\n";
    if (!rig.on)
        return out + "measured monitors: no rig: " + rig.error + "\n";
    out += "in-game FOV " + fixed(exact_centre_fov(m), 2) +
           " makes the centre picture physically exact (with the eye centred on it and the picture's aspect " +
           number_text(m.width_mm) + ":" + number_text(m.height_mm) + " equal to the game's " +
           std::to_string(o.width) + ":" + std::to_string(o.height) + ")\n";
    const std::vector<ScreenConfig>& screens = r.config.screens;
    float v = vertical_fov(o.fov, o.game_mode);
    for (std::size_t i = 1; i < screens.size(); ++i) {
        const ScreenConfig& s = screens[i];
        bool right = rig_side(screens, i) == RigSide::right;
        // The plain camera: target column (0 at the left edge) of an azimuth.
        double b = screen_yaw(s.angle, r.screens[i].yaw_offset, int32_t(i));
        // The tangent of half the horizontal field of view: half the vertical angle's tangent
        // times the centre's aspect, which is the shape of the plain camera's target.
        double t = std::tan((double(float(s.fov) + v)) / 2.0) * screens[0].w / screens[0].h;
        const ScreenGeometry& g = rig.geometry[i];
        // Corners 0 and 1 are bottom left and bottom right. A right screen meets its neighbour at
        // its left edge and a left screen at its right edge; the top corners would give the same
        // azimuth, since the picture's side edges are vertical.
        double inner = azimuth(g.corners[right ? 0 : 1]);
        // A positive b looks left, so adding it turns the edge's azimuth into an angle from the
        // plain camera's axis. With a target 1920 wide, a tangent of 0 lands on column 960, -t on
        // 0 and t on 1920.
        double column = (1.0 + std::tan(inner + b) / t) * screens[0].w / 2.0;
        // Columns of world the plain picture shows beyond the monitor's inner edge.
        double off = right ? column - s.cropx : double(s.cropx) + s.w - column;
        // `off` is signed toward the outer side. On a right screen with cropx 0, an inner edge at
        // column 12 gives 12 px of world that the frames should hide, and one at column -5 means 5
        // px are missing at the seam. On a left screen the shown part ends at cropx + w, so the
        // difference is taken from there.
        out += "seam of screen " + std::to_string(inner_neighbour(screens, i)) + " and screen " + std::to_string(i) +
               " (" + place_name(screens, i) +
               ") at in-game FOV " + fixed(o.fov, 2) + ": the plain yaw is off by " + fixed(std::abs(off), 1) +
               " px: " +
               (off >= 0 ? "it shows that much of the world that lies behind the frames"
                         : "it leaves out that much of the world at the seam") +
               "\n";
    }
    return out;
}

namespace {

const char* monitors_heading(std::size_t count)
{
    // The words are indexed by the count itself, from 0 to 5; six or more monitors get the plain
    // "Monitors".
    static const char* words[] = {"No monitors", "One monitor", "Two monitors", "Three monitors", "Four monitors",
                                  "Five monitors"};
    return count < std::size(words) ? words[count] : "Monitors";
}

}  // namespace

// monitors[0] must be the centre: it is marked primary, and the others are compared with it.
std::string rig_plan_text(const RigPlan& plan)
{
    std::string out = std::string("# ") + monitors_heading(plan.monitors.size()) +
                      " measured in millimetres: the cameras follow them, not the in-game FOV.\n"
                      "anti_alias_center_screen_only = true\n"
                      "side_monitors_half_hz = true\n"
                      "side_monitors_half_hz_btb_only = true\n"
                      "\n[rig]\neye_distance = " +
                      number_text(plan.eye_distance) + "\n";
    // An offset of zero is the default, so it is left out of the text.
    if (plan.eye_x != 0)
        out += "eye_x = " + number_text(plan.eye_x) + "\n";
    if (plan.eye_y != 0)
        out += "eye_y = " + number_text(plan.eye_y) + "\n";
    for (std::size_t i = 0; i < plan.monitors.size(); ++i) {
        const PlannedMonitor& m = plan.monitors[i];
        const PlannedMonitor& centre = plan.monitors[0];
        out += "\n[[screen]]\n" + std::string(i == 0 ? "primary = true\n" : "") + "x = " + std::to_string(m.x) +
               "\ny = 0\nw = " + std::to_string(m.w) + "\nh = " + std::to_string(m.h) + "\n";
        const std::pair<const char*, double PlannedMonitor::*> sizes[] = {
            {"width_mm", &PlannedMonitor::width_mm},
            {"height_mm", &PlannedMonitor::height_mm},
            {"bezel_mm", &PlannedMonitor::bezel_mm}};
        // The centre's sizes are written in full, a side monitor's only where they differ, because
        // a missing one is taken from the centre. A change to that fallback would alter what these
        // shortened configs mean.
        for (const auto& [key, member] : sizes) {
            if (i == 0 || m.*member != centre.*member)
                out += std::string(key) + " = " + number_text(m.*member) + "\n";
        }
        // No mount_angle line means that the monitor faces the eye. The centre's value is dropped,
        // which lets rig_config_text fill it in for every monitor alike.
        if (i != 0 && m.mount_angle)
            out += "mount_angle = " + number_text(*m.mount_angle) + "\n";
    }
    return out;
}

std::string rig_config_text(const Measurements& m, int32_t width, int32_t height, int32_t count)
{
    // The centre monitor is the desktop's primary one, at x 0; those left of
    // it have negative x. The outer ones each turn by the mount angle from
    // their inner neighbour's plane.
    RigPlan plan{m.distance_mm, 0.0, 0.0, {}};
    // The order decides which monitors a small count keeps: 2 gives the centre and the left one, 3
    // adds the right, 4 the outer left, and 5 or more gives all five. The centre must stay first
    // for rig_plan_text.
    for (int32_t x : {0, -width, width, -2 * width, 2 * width})
        if (plan.monitors.size() < std::size_t(count))
            plan.monitors.push_back({x, width, height, m.width_mm, m.height_mm, m.bezel_mm, m.mount_angle});
    return rig_plan_text(plan);
}

// Replaces each '\n' and copies everything else, including any '\r'. The text should therefore
// have bare newlines: "\r\n" with a line end of "\r\n" would come out as "\r\r\n".
std::string with_line_ends(std::string_view text, std::string_view line_end)
{
    std::string out;
    for (char c : text) {
        if (c == '\n')
            out += line_end;
        else
            out += c;
    }
    return out;
}
