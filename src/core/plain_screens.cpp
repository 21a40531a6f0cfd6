#include "core/plain_screens.h"

#include <cmath>

bool centre_shaped(const ScreenConfig& centre, const ScreenConfig& screen)
{
    return screen.w == centre.w && screen.h == centre.h && screen.y == centre.y && screen.cropx == 0 &&
           screen.cropy == 0;
}

FrustumExtents plain_extents(float v, double fov, const ScreenConfig& centre, const ScreenConfig& screen,
                             int32_t index)
{
    // The tangent one pixel spans on the screen's own plane.
    double per_pixel = std::tan((double(float(fov) + v)) * 0.5) / (double(centre.h) * 0.5);
    double half_centre = double(centre.w) * 0.5;
    // Columns from the screen's axis: the centre is symmetric, a side screen's
    // inner edge lies where the centre's edge lies in the centre's frame.
    double left = -double(screen.w) * 0.5, right = double(screen.w) * 0.5;
    if (index == 1) {
        right = half_centre;
        left = half_centre - screen.w;
    } else if (index == 2) {
        left = -half_centre;
        right = screen.w - half_centre;
    }
    left += screen.cropx;
    right += screen.cropx;
    // Rows from the centre's middle, down: the screen's top is its offset from the centre's top.
    double top_row = double(screen.y - centre.y + screen.cropy) - double(centre.h) * 0.5;
    double bottom_row = top_row + screen.h;
    return {left * per_pixel, right * per_pixel, -bottom_row * per_pixel, -top_row * per_pixel};
}
