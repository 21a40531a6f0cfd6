// The configuration records. Free of toml++ and <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/calibration_keys.h"
#include "core/head_tracking.h"

// A screen's monitor, measured, for a rig (rig_screens.h): all optional.
struct MonitorKeys {
    std::optional<double> width_mm, height_mm;  // the visible picture
    std::optional<double> bezel_mm;             // the frame at an edge that meets a neighbour
    std::optional<double> mount_angle;          // degrees toward the driver; none: facing the eye

    friend bool operator==(const MonitorKeys&, const MonitorKeys&) = default;
};

// The [rig] table: where the eye is, in millimetres; all optional.
struct RigKeys {
    std::optional<double> eye_distance;  // to the centre picture's plane
    std::optional<double> eye_x;         // right of the centre picture's middle
    std::optional<double> eye_y;         // above it
    // A measurement no monitor can have, as the file gave it (its key, value,
    // line and why): the rig is left out for it. Empty when there is none.
    std::string unusable;

    friend bool operator==(const RigKeys&, const RigKeys&) = default;
};

// How a scaled screen's picture is stretched into its place.
enum class ScaleFilter : uint8_t {
    linear,  // bilinear: smooth, the default
    point,   // nearest texel: sharp blocks, a little cheaper
};

// The file's values only: what the plugin derives from them for a device
// (completed sizes, yaw) is a ResolvedScreens (layout.h).
struct ScreenConfig {
    int32_t x = 0;         // pixels, position in the composed output; may be negative
    int32_t y = 0;         // pixels
    int32_t w = 0;         // pixels; 0 takes screen 0's width at device creation
    int32_t h = 0;         // pixels; 0 takes screen 0's height
    int32_t cropx = 0;     // pixels, left edge of the shown part of the rendered image
    int32_t cropy = 0;     // pixels, top edge
    float translatex = 0;  // view-space shift of this screen's camera
    float translatey = 0;
    float translatez = 0;
    double angle = 0;       // degrees, extra yaw
    double fov = 0;         // radians, added to the host's vertical field of view
    double render_scale = 1;  // the targets' size over the screen's, 0.25 to 1
    ScaleFilter scale_filter = ScaleFilter::linear;  // stretching a scaled screen's picture
    MonitorKeys monitor{};  // the monitor's measurements, for a rig

    friend bool operator==(const ScreenConfig&, const ScreenConfig&) = default;
};

// How much Plugins\Wraparc.log holds ([log] level): each keeps those before it.
enum class LogDetail : int32_t { error, warning, info, debug };
inline constexpr const char* log_detail_names[] = {"error", "warning", "info", "debug"};

struct Config {
    std::vector<ScreenConfig> screens;  // element 0 is the primary (centre) screen; 1, 3 left, 2, 4 right in plain mode
    bool anti_alias_center_screen_only = true;
    bool side_monitors_half_hz = true;
    bool side_monitors_half_hz_btb_only = true;
    RigKeys rig{};  // the eye's place, for a rig
    CalibrationKeys calibration{};  // the [calibration] table's keys, defaults where it names none
    HeadTrackingKeys head_tracking{};  // the [head_tracking] table
    LogDetail log_level = LogDetail::info;  // [log] level

    friend bool operator==(const Config&, const Config&) = default;
};

// Rendering has room for this many screens: the centre and two each side.
inline constexpr std::size_t max_screens = 5;

