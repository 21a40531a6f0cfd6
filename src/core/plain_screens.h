// Screens of their own size without a rig: each keeps the centre's angle per
// pixel, as monitors of one pixel pitch at one distance from the eye would.
// A side screen is turned by the centre's horizontal field of view (its
// inner edge then meets the centre's edge) and its picture runs outward from
// that edge for its own width; its rows are the centre's rows it sits beside.
#pragma once

#include <cstdint>

#include "core/config_record.h"
#include "core/rig.h"

// True when the screen has the centre's shape and place in rows: its
// projection is then the centre's, unchanged.
bool centre_shaped(const ScreenConfig& centre, const ScreenConfig& screen);

// The frustum (tangents at unit distance along the screen's own axis) of
// screen `index` (1 looks left, 2 right) for the host's vertical field of view
// v plus the screen's fov (radians); the crop moves the picture by that many
// of the screen's pixels.
FrustumExtents plain_extents(float v, double fov, const ScreenConfig& centre, const ScreenConfig& screen,
                             int32_t index);
