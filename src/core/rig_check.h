// The checker's view of a rig: each screen's frustum from the monitors for a
// file with a rig; for a file without one, what measured monitors would make
// of it; and a rig configuration written from measurements.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/check.h"

// One screen's physical monitor as rig mode draws it, in degrees.
struct RigScreenReport {
    double left = 0, right = 0, down = 0, up = 0;  // the frustum's sides off the monitor's normal
    double mount = 0;                              // toward the driver (solved when it faces the eye)
    double yaw = 0;                                // the camera's, angle included; positive looks left
    double plane_mm = 0;                           // eye to the picture's plane
    bool facing = false;                           // no mount_angle: turned to face the eye
};

// A rig screen's figures as the report prints them (degrees to 2 places, the
// plane to 1), for the report's lines and the planner's table alike.
struct RigScreenFigures {
    std::string left, right, down, up, yaw, mount, plane_mm;
};
RigScreenFigures rig_screen_figures(const RigScreenReport& screen);

// The rig's lines of the report, none for a file without rig keys.
std::string rig_text(const CheckReport& report);
std::string rig_json(const CheckReport& report);
std::vector<RigScreenReport> rig_screen_reports(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens);

// Warnings of a file with rig keys: why the rig is ignored, or the fov keys rig mode leaves unused.
void add_rig_warnings(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens,
                      const ConfigSource& source, std::vector<Warning>& warnings);

// Head tracking as the plugin will run it: its line of the report, its JSON
// member, and its warnings (a rig it needs, an address other machines reach).
std::string head_tracking_text(const CheckReport& report);
std::string head_tracking_json(const CheckReport& report);
void add_head_tracking_warnings(const Config& config, const ResolvedRig& rig, std::vector<Warning>& warnings);

// Monitors measured on the command line, all alike, the eye centred.
struct Measurements {
    double width_mm = 0, height_mm = 0, bezel_mm = 0, distance_mm = 0;
    std::optional<double> mount_angle;  // none: facing the eye
};

// The file's screens as monitors of these measurements (sides by x, each
// side screen the same monitor, mounted as given).
ResolvedRig measured_rig(const CheckReport& report, const Measurements& m);

// The in-game FOV that makes the centre picture physically exact: the host's
// vertical field of view (3/4 of it) equal to the angle the picture subtends.
double exact_centre_fov(const Measurements& m);

// For a file without a rig: the in-game FOV that makes the centre exact, and
// how far the plain yaw's picture is off at each seam, in pixels.
std::string measured_text(const CheckReport& report, const Measurements& m, const ResolvedRig& rig);

// One monitor of a planned rig: its screen's place and size in pixels, its
// picture and frame in millimetres, and its mount (none: facing the eye).
struct PlannedMonitor {
    int32_t x = 0, w = 0, h = 0;
    double width_mm = 0, height_mm = 0, bezel_mm = 0;
    std::optional<double> mount_angle;
};

// Monitors in the file's order, the centre first, and the eye in front of them.
struct RigPlan {
    double eye_distance = 0, eye_x = 0, eye_y = 0;
    std::vector<PlannedMonitor> monitors;
};

// The configuration file of a plan: the [rig] table (eye_x and eye_y where not
// 0), the centre's measurements, and of each side screen its mount and what
// differs from the centre's.
std::string rig_plan_text(const RigPlan& plan);

// A configuration of three screens (centre, left, right) or five (and the
// outer left and right ones), each width x height pixels, with the
// measurements as its rig; the centre at x 0, the left ones at negative x.
std::string rig_config_text(const Measurements& m, int32_t width, int32_t height, int32_t count = 3);

// text with each line feed replaced by line_end: files written from scratch
// take the platform's line end, as the plugin's do.
std::string with_line_ends(std::string_view text, std::string_view line_end);
