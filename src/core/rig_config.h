// The rig's keys as the file holds them: the [rig] table (the eye) and each
// screen's monitor measurements, all optional. What they make of the screens'
// cameras is rig_screens.h's.
#pragma once

#include <optional>

struct RigKeys {
    std::optional<double> eye_distance;  // mm, eye to the centre picture's plane
    std::optional<double> eye_x;         // mm, the eye right of the centre picture's middle
    std::optional<double> eye_y;         // mm, and above it

    friend bool operator==(const RigKeys&, const RigKeys&) = default;
};

struct MonitorKeys {
    std::optional<double> width_mm, height_mm;  // the visible picture
    std::optional<double> bezel_mm;             // the frame at an edge that meets a neighbour
    std::optional<double> mount_angle;          // degrees toward the driver; none: facing the eye

    friend bool operator==(const MonitorKeys&, const MonitorKeys&) = default;
};
