// The rig applied to the resolved screens: each screen's physical monitor,
// the frustum of its render target and its yaw, and how wide the host's own
// view must be to hold the whole rig. Solved only when its inputs change.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config_record.h"
#include "core/rig.h"

struct ResolvedRig {
    bool on = false;    // rig mode: the screens' cameras follow the monitors
    std::string error;  // why the file's rig is ignored; empty when on or when there is none
    bool described = false;                 // the file has rig keys
    ScreenGeometry geometry[max_screens]{};  // by screen index
    FrustumExtents target[max_screens]{};   // the whole target's extents, its shown part the picture
    RigExtent extent{};                     // the rig from the eye, the angles' fine tuning included, from any
                                            // eye head tracking may move to
    double widened_fov = 0;                 // the host's F (degrees) whose view holds the whole rig
    bool reported = false;                  // the plugin has logged this solution

    // The inputs of the last solve.
    bool solved = false;
    RigKeys keys;
    double tracking_reach = 0;  // mm each way a tracked eye may move; 0 without head tracking
    std::vector<ScreenConfig> screens;
};

// Screens whose x is less than the centre's (screen 0's) are on its left.
RigSide rig_side(const std::vector<ScreenConfig>& screens, std::size_t index);

// On its side, how many screens lie between screen `index` and the centre
// (nearer it in x, or as near and earlier): 0 beside the centre, 1 beyond.
int32_t rig_rank(const std::vector<ScreenConfig>& screens, std::size_t index);

// Solves the rig of these completed screens into out unless they and the keys
// are the ones out was solved for. Rig mode needs eye_distance and the
// centre's width_mm and height_mm; then every screen is part of the rig.
// tracking_reach (mm) widens the host's view for eyes moved that far each way.
void resolve_rig(const RigKeys& keys, const std::vector<ScreenConfig>& screens, ResolvedRig& out,
                 double tracking_reach = 0);

// The yaw (radians, positive looks left) of screen `index` in rig mode: its
// monitor's, plus `angle` degrees turning a side screen outward (the centre
// to the left), as the plain yaw's angle does.
float rig_screen_yaw(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens, std::size_t index);

// The host's F (degrees, its vertical field of view times 4/3) whose view at
// the aspect width : height holds the extent, below 180.
double covering_host_fov(const RigExtent& extent, int32_t width, int32_t height);

// What the host's view at F (degrees) holds at the aspect width : height:
// radians each side of its middle, across and up. At the widest F the
// plugin asks for (179) it may hold less than the rig spans.
struct HeldView {
    double across, up;
};
HeldView held_view(double host_fov, int32_t width, int32_t height);
