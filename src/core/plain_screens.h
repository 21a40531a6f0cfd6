// Screens of their own size without a rig: each keeps the centre's angle per
// pixel, as monitors of one pixel pitch at one distance from the eye would.
// Screens 1 and 3 are on the left, 2 and 4 on the right; 3 and 4 lie beyond
// 1 and 2. Each side screen is turned so that its inner edge meets its inner
// neighbour's outer edge (screen 1's and 2's neighbour is the centre) and
// its picture runs outward from that edge for its own width; its rows are the
// centre's rows it sits beside.
//
// Seen from above, each screen is a plane at the centre's focal distance,
// and neighbours are mirror images about their seam: a screen's inner edge is
// as far from its axis as its neighbour's outer edge is from the neighbour's.
// A post at the seam is then as many pixels high on both screens.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/config_record.h"
#include "core/rig.h"

// The screen next to `index` toward the centre: 0 for screens 1 and 2, 1 for
// 3, 2 for 4 (and 0 for the centre itself).
std::size_t plain_inner_neighbour(std::size_t index);

// Screens 2 and 4 look right; the centre and screens 1 and 3 do not.
bool plain_looks_right(std::size_t index);

// Columns from the screen's axis to its inner edge: half the centre's width
// for screens 1 and 2 (and the centre), for a screen beyond them what its
// neighbour's picture reaches outward past that neighbour's axis.
double plain_inner_columns(const std::vector<ScreenConfig>& screens, std::size_t index);

// How far screen `index` is turned from the centre (radians, unsigned, without
// its `angle`), for the host's vertical field of view v: for screens 1 and 2
// the centre's horizontal field of view.
double plain_yaw_offset(float v, const std::vector<ScreenConfig>& screens, std::size_t index);

// True when the screen has the centre's shape and place in rows and its axis
// in its middle: its projection is then the centre's, unchanged.
bool centre_shaped(const ScreenConfig& centre, const ScreenConfig& screen);
bool centre_shaped(const std::vector<ScreenConfig>& screens, std::size_t index);

// The frustum (tangents at unit distance along the screen's own axis) of
// screen `index` for the host's vertical field of view v plus the screen's fov
// (radians); the crop moves the picture by that many of the screen's pixels.
FrustumExtents plain_extents(float v, double fov, const std::vector<ScreenConfig>& screens, std::size_t index);
// The same for a screen beside the centre (index 1 looks left, 2 right, 0 is the centre).
FrustumExtents plain_extents(float v, double fov, const ScreenConfig& centre, const ScreenConfig& screen,
                             int32_t index);
