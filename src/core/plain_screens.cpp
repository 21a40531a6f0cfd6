#include "core/plain_screens.h"

#include <cmath>

namespace {

// The tangent one pixel spans on a screen's own plane.
double tangent_per_pixel(float v, double fov, const ScreenConfig& centre)
{
    return std::tan((double(float(fov) + v)) * 0.5) / (double(centre.h) * 0.5);
}

FrustumExtents extents_with(float v, double fov, const ScreenConfig& centre, const ScreenConfig& screen,
                            bool side, bool right, double inner)
{
    double per_pixel = tangent_per_pixel(v, fov, centre);
    // Columns from the screen's axis, left to right.
    double left = -double(screen.w) * 0.5, right_edge = double(screen.w) * 0.5;
    if (side && !right) {
        right_edge = inner;
        left = inner - screen.w;
    } else if (side) {
        left = -inner;
        right_edge = screen.w - inner;
    }
    left += screen.cropx;
    right_edge += screen.cropx;
    // Rows from the centre's middle, down: the screen's top is its offset from the centre's top.
    double top_row = double(screen.y - centre.y + screen.cropy) - double(centre.h) * 0.5;
    double bottom_row = top_row + screen.h;
    return {left * per_pixel, right_edge * per_pixel, -bottom_row * per_pixel, -top_row * per_pixel};
}

}  // namespace

std::size_t plain_inner_neighbour(std::size_t index)
{
    return index <= 2 ? 0 : index - 2;
}

bool plain_looks_right(std::size_t index)
{
    return index != 0 && index % 2 == 0;
}

double plain_inner_columns(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    double inner = double(screens[0].w) * 0.5;
    // Down the chain from the centre: each inner edge mirrors the outer edge before it.
    for (std::size_t i = plain_looks_right(index) ? 2 : 1; i < index && i < screens.size(); i += 2)
        inner = double(screens[i].w) - inner;
    return inner;
}

double plain_yaw_offset(float v, const std::vector<ScreenConfig>& screens, std::size_t index)
{
    if (index == 0 || screens.empty() || screens[0].h <= 0)
        return 0.0;
    double per_pixel = tangent_per_pixel(v, 0.0, screens[0]);
    double yaw = 0.0, inner = double(screens[0].w) * 0.5;
    // The centre's edge, then each neighbour's outer edge, as far past the seam.
    yaw += 2.0 * std::atan(inner * per_pixel);
    for (std::size_t i = plain_looks_right(index) ? 2 : 1; i < index && i < screens.size(); i += 2) {
        inner = double(screens[i].w) - inner;
        yaw += 2.0 * std::atan(inner * per_pixel);
    }
    return yaw;
}

bool centre_shaped(const ScreenConfig& centre, const ScreenConfig& screen)
{
    return screen.w == centre.w && screen.h == centre.h && screen.y == centre.y && screen.cropx == 0 &&
           screen.cropy == 0;
}

bool centre_shaped(const std::vector<ScreenConfig>& screens, std::size_t index)
{
    return centre_shaped(screens[0], screens[index]) &&
           plain_inner_columns(screens, index) == double(screens[0].w) * 0.5;
}

FrustumExtents plain_extents(float v, double fov, const std::vector<ScreenConfig>& screens, std::size_t index)
{
    return extents_with(v, fov, screens[0], screens[index], index != 0, plain_looks_right(index),
                        plain_inner_columns(screens, index));
}

FrustumExtents plain_extents(float v, double fov, const ScreenConfig& centre, const ScreenConfig& screen,
                             int32_t index)
{
    return extents_with(v, fov, centre, screen, index == 1 || index == 2, index == 2, double(centre.w) * 0.5);
}
