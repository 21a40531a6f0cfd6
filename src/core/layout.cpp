#include "core/layout.h"

#include "core/config_values.h"

#include <algorithm>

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

std::size_t leftmost_screen(const std::vector<ScreenConfig>& screens)
{
    std::size_t leftmost = 0;
    for (std::size_t i = 1; i < screens.size(); ++i) {
        if (screens[i].x < screens[leftmost].x)
            leftmost = i;
    }
    return leftmost;
}

int32_t composition_offset(const std::vector<ScreenConfig>& screens)
{
    return screens.empty() ? 0 : clamped_sum(0, -int64_t(screens[leftmost_screen(screens)].x));
}

PixelRect source_rect(const ScreenConfig& screen)
{
    return {screen.cropx, screen.cropy, clamped_sum(screen.cropx, screen.w), clamped_sum(screen.cropy, screen.h)};
}

PixelRect dest_rect(const ScreenConfig& screen, int32_t offset)
{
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
    resolve_rig(config.rig, out.screens, out.rig);
    float v = vertical_fov(host_fov, game_mode);
    for (std::size_t i = 0; i < max_screens; ++i) {
        bool side = i != 0 && i < out.screens.size() && host_fov != 0.0f && !out.rig.on;
        out.yaw_offset[i] = side ? side_yaw_offset(v, out.screens[0].w, out.screens[0].h) : 0.0;
    }
    out.output_width = output_width(out.screens);
    out.output_height = out.screens.empty() ? 0 : uint32_t(std::max(out.screens[0].h, 0));
}

bool half_rate_leaves_out(int32_t index, int32_t skip, const Config& config, bool btb_stage)
{
    if (!config.side_monitors_half_hz || index != skip)
        return false;
    return !config.side_monitors_half_hz_btb_only || btb_stage;
}
