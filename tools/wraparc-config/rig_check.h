// The checker's view of a rig: each screen's frustum from the monitors for a
// file with a rig; for a file without one, what measured monitors would make
// of it; and a rig configuration written from measurements.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "check.h"

// One screen's physical monitor as rig mode draws it, in degrees.
struct RigScreenReport {
    double left = 0, right = 0, down = 0, up = 0;  // the frustum's sides off the monitor's normal
    double mount = 0;                              // toward the driver (solved when it faces the eye)
    double yaw = 0;                                // the camera's, angle included; positive looks left
    double plane_mm = 0;                           // eye to the picture's plane
    bool facing = false;                           // no mount_angle: turned to face the eye
};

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

// For a file without a rig: the in-game FOV that makes the centre exact, and
// how far the plain yaw's picture is off at each seam, in pixels.
std::string measured_text(const CheckReport& report, const Measurements& m, const ResolvedRig& rig);

// A three-screen configuration (centre, left, right, each width x height
// pixels) with the measurements as its rig.
std::string rig_config_text(const Measurements& m, int32_t width, int32_t height);
