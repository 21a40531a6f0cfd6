/*
 * Turns the configured screen rectangles into target sizes, output bounds, copy rectangles, a
 * left-to-right order and half-rate skips. resolve_screens does the main pass: it copies the
 * screens, completes their sizes, replaces unusable rectangles, then derives the rig, the yaw
 * offsets and the output size from that finished list, so its steps depend on their order. For
 * composing, composition_offset supplies the shift that dest_rect takes. The results live in the
 * caller's ResolvedScreens; nothing else is kept between calls.
 */
#include "core/layout.h"

#include "core/config_values.h"

#include <algorithm>
#include <cmath>

#include "core/plain_screens.h"
#include "core/projection.h"

namespace {

// Hand-edited files can hold any 32-bit values: sums must not overflow.
int32_t clamped_sum(int64_t a, int64_t b)
{
    return int32_t(std::clamp<int64_t>(a + b, INT32_MIN, INT32_MAX));
}

}  // namespace

void complete_screen_sizes(std::vector<ScreenConfig>& screens, int32_t width, int32_t height)
{
    if (screens.empty())
        return;
    screens[0].w = width;
    screens[0].h = height;
    // Only an exact 0 takes screen 0's size; a negative one passes through unchanged.
    for (std::size_t i = 1; i < screens.size(); ++i) {
        if (screens[i].w == 0)
            screens[i].w = width;
        if (screens[i].h == 0)
            screens[i].h = height;
    }
}

uint32_t output_width(const std::vector<ScreenConfig>& screens)
{
    int64_t total = 0;
    for (const ScreenConfig& screen : screens)
        total += screen.w;
    if (total <= 0)
        return 0;
    return total > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(total);
}

uint32_t output_height(const std::vector<ScreenConfig>& screens)
{
    // Starting at 0 keeps the final cast in range when every screen ends above row 0.
    int64_t bottom = 0;
    for (const ScreenConfig& screen : screens)
        bottom = std::max(bottom, int64_t(screen.y) + screen.h);
    return bottom > int64_t(UINT32_MAX) ? UINT32_MAX : uint32_t(bottom);
}

std::size_t leftmost_screen(const std::vector<ScreenConfig>& screens)
{
    // An empty list also gives 0, so a caller has to check for one before indexing, as
    // composition_offset does.
    std::size_t leftmost = 0;
    for (std::size_t i = 1; i < screens.size(); ++i) {
        if (screens[i].x < screens[leftmost].x)
            leftmost = i;
    }
    return leftmost;
}

int32_t composition_offset(const std::vector<ScreenConfig>& screens)
{
    // Negated in 64 bits because minus INT32_MIN does not fit in 32; a leftmost x of -1920 gives
    // 1920.
    return screens.empty() ? 0 : clamped_sum(0, -int64_t(screens[leftmost_screen(screens)].x));
}

TargetSize target_size(const ScreenConfig& screen)
{
    // A NaN scale fails both comparisons and so counts as 1.
    double scale = screen.render_scale >= min_render_scale && screen.render_scale <= 1.0 ? screen.render_scale : 1.0;
    // 1081 pixels at 0.5 make 540.5, rounded to 541. The floor of 1 also stops a negative side
    // from wrapping in the unsigned cast.
    auto side = [scale](int32_t pixels) { return uint32_t(std::max<int64_t>(1, std::llround(pixels * scale))); };
    return {side(screen.w), side(screen.h)};
}

PixelRect source_rect(const ScreenConfig& screen)
{
    TargetSize size = target_size(screen);
    return {0, 0, int32_t(size.width), int32_t(size.height)};
}

bool scaled(const ScreenConfig& screen)
{
    TargetSize size = target_size(screen);
    return int64_t(size.width) != screen.w || int64_t(size.height) != screen.h;
}

PixelCost pixel_cost(const std::vector<ScreenConfig>& screens)
{
    PixelCost cost{0, 0};
    for (const ScreenConfig& screen : screens) {
        TargetSize size = target_size(screen);
        // Widened before multiplying, so large targets do not wrap at 32 bits.
        cost.rendered += uint64_t(size.width) * size.height;
        cost.full += uint64_t(std::max(screen.w, 0)) * uint64_t(std::max(screen.h, 0));
    }
    return cost;
}

PixelRect dest_rect(const ScreenConfig& screen, int32_t offset)
{
    // With x = -1920, w = 1920 and an offset of 1920, the columns run from 0 to 1920.
    int32_t left = clamped_sum(screen.x, offset);
    return {left, screen.y, clamped_sum(left, screen.w), clamped_sum(screen.y, screen.h)};
}

void resolve_screens(const Config& config, int32_t width, int32_t height, float host_fov, int32_t game_mode,
                     ResolvedScreens& out)
{
    out.screens = config.screens;
    if (out.screens.size() > max_screens)
        out.screens.resize(max_screens);
    complete_screen_sizes(out.screens, width, height);
    replace_unusable_rectangles(out.screens, width, height);  // told when the device was adopted
    resolve_rig(config.rig, out.screens, out.rig, tracking_reach(config.head_tracking));
    float v = vertical_fov(host_fov, game_mode);
    // Runs over every slot, not just the screens present, so that offsets left in a reused out go
    // back to 0.
    for (std::size_t i = 0; i < max_screens; ++i) {
        bool side = i != 0 && i < out.screens.size() && host_fov != 0.0f && !out.rig.on;
        out.yaw_offset[i] = side ? plain_yaw_offset(v, out.screens, i) : 0.0;
    }
    out.output_width = output_width(out.screens);
    out.output_height = output_height(out.screens);
}

ScreenPlace screen_place(const ResolvedScreens& resolved, std::size_t index)
{
    if (index == 0)
        return {RigSide::centre, 0};
    if (resolved.rig.on)
        return {rig_side(resolved.screens, index), rig_rank(resolved.screens, index)};
    return {plain_looks_right(index) ? RigSide::right : RigSide::left, index > 2 ? 1 : 0};
}

std::size_t screens_left_to_right(const ResolvedScreens& resolved, std::size_t (&order)[max_screens])
{
    std::size_t count = std::min(resolved.screens.size(), max_screens), n = 0;
    // Positions -2 (outer left) to 2 (outer right).
    for (int32_t position = -2; position <= 2; ++position) {
        for (std::size_t i = 0; i < count; ++i) {
            ScreenPlace place = screen_place(resolved, i);
            // Rank 0 stands at 1 from the centre and rank 1 at 2, negative on the left: five plain
            // screens come out as 3, 1, 0, 2, 4. Screens sharing a position keep their index
            // order.
            int32_t at = place.side == RigSide::centre ? 0 : (place.rank + 1) * (place.side == RigSide::left ? -1 : 1);
            if (at == position)
                order[n++] = i;
        }
    }
    return n;
}

bool half_rate_leaves_out(int32_t index, int32_t skip, const Config& config, bool btb_stage)
{
    // The left screens (1, 3) one frame, the right ones (2, 4) the next: every
    // side screen is drawn every second frame, a side's seams within one frame.
    if (!config.side_monitors_half_hz || index <= 0 || index % 2 != skip % 2)
        return false;
    // With the btb-only key set, the skip applies in the btb stage alone; otherwise in both.
    return !config.side_monitors_half_hz_btb_only || btb_stage;
}
