// Where each screen's image comes from and goes in the composed output, and
// which screens a frame draws. Pure arithmetic on the configuration, shared
// with the checker tool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/config.h"
#include "core/rig_screens.h"

struct PixelRect {
    int32_t left, top, right, bottom;
    friend bool operator==(const PixelRect&, const PixelRect&) = default;
};

// The screens as the plugin draws them for one back buffer and field of view.
struct ResolvedScreens {
    std::vector<ScreenConfig> screens;       // the file's screens, sizes completed
    double yaw_offset[max_screens] = {};     // radians, unsigned (plain_screens.h); side screens only, 0 until the field of view is known
                                             // and in rig mode
    ResolvedRig rig;                         // the monitors' cameras, when the file describes a rig
    uint32_t output_width = 0;               // the output: the device's own back buffer
    uint32_t output_height = 0;
};

// Resolves config for a width x height back buffer and the host's field of
// view (degrees; 0 while unknown) in game_mode, into out. Reuses out's storage:
// no allocation once out has held as many screens.
void resolve_screens(const Config& config, int32_t width, int32_t height, float host_fov, int32_t game_mode,
                     ResolvedScreens& out);

// Where screen `index` stands: its side and, on it, 0 beside the centre or 1
// beyond. Plain mode goes by the index (1, 3 left, 2, 4 right, 3 and 4
// beyond); rig mode by x (rig_side, rig_rank).
struct ScreenPlace {
    RigSide side;
    int32_t rank;
};
ScreenPlace screen_place(const ResolvedScreens& screens, std::size_t index);

// The screens in the order they stand from left to right: the outer left one
// first, the centre between the sides. Returns how many were written into order.
std::size_t screens_left_to_right(const ResolvedScreens& screens, std::size_t (&order)[max_screens]);

// Screen 0 takes the back buffer's size; a later screen's zero w or h takes screen 0's.
void complete_screen_sizes(std::vector<ScreenConfig>& screens, int32_t width, int32_t height);

// Sum of all screens' w: the output's width (0 when that sum is not positive).
uint32_t output_width(const std::vector<ScreenConfig>& screens);

// The largest y + h of any screen: the output's height (0 when none is positive).
uint32_t output_height(const std::vector<ScreenConfig>& screens);

// Index of the screen with the smallest x, the first of equals.
std::size_t leftmost_screen(const std::vector<ScreenConfig>& screens);

// A screen's targets: its own size times its render scale (a scale outside
// 0.25 to 1 counts as 1), at least one pixel each way.
struct TargetSize {
    uint32_t width, height;
    friend bool operator==(const TargetSize&, const TargetSize&) = default;
};
TargetSize target_size(const ScreenConfig& screen);

// What composition copies of the screen's target: all of it (its crop moved
// the picture the camera draws instead).
PixelRect source_rect(const ScreenConfig& screen);

// The target is smaller than the screen's place: composition filters.
bool scaled(const ScreenConfig& screen);

// Pixels a frame renders into the screens' targets, and at full scale.
struct PixelCost {
    uint64_t rendered, full;
};
PixelCost pixel_cost(const std::vector<ScreenConfig>& screens);

// Where that part lands in the output's back buffer; offset moves the leftmost screen to column 0.
PixelRect dest_rect(const ScreenConfig& screen, int32_t offset);

// The offset that dest_rect needs: minus the leftmost screen's x.
int32_t composition_offset(const std::vector<ScreenConfig>& screens);

// True when screen `index` is left out this frame at half rate; `skip`
// alternates 1 (the left screens, 1 and 3, are left out), 2 (the right ones, 2 and 4).
bool half_rate_leaves_out(int32_t index, int32_t skip, const Config& config, bool btb_stage);
