/*
 * Builds the view and projection matrices of a camera that turns only about the vertical axis, and
 * predicts the screen column of a vertical line without using them. The prediction repeats the
 * projection's horizontal scale, so the two must change together.
 */
#include "camera.h"

#include <cmath>

namespace {
constexpr double pi = 3.14159265358979323846;
}

Matrix identity_matrix()
{
    return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
}

Matrix multiply(const Matrix& a, const Matrix& b)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a[i * 4 + k] * b[k * 4 + j];
            r[i * 4 + j] = sum;
        }
    return r;
}

Matrix transposed(const Matrix& m)
{
    Matrix r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r[j * 4 + i] = m[i * 4 + j];
    return r;
}

float vertical_fov_radians(float fov_degrees)
{
    // A value of 90 gives 67.5 degrees, about 1.178 radians.
    return static_cast<float>(fov_degrees / (4.0 / 3.0) * pi / 180.0);
}

Matrix host_projection(float fov_degrees, float near_plane, int width, int height)
{
    // With a near plane of zero every point would get depth 1, so a minimum applies.
    float zn = near_plane > host_min_near_plane ? near_plane : host_min_near_plane;
    float zf = host_far_plane;
    float ys = static_cast<float>(1.0 / std::tan(vertical_fov_radians(fov_degrees) * 0.5));
    float xs = ys * static_cast<float>(height) / static_cast<float>(width);
    // Depth runs from 0 at zn to 1 at zf after the divide by w, which is view z.
    return {xs, 0, 0, 0, 0, ys, 0, 0, 0, 0, zf / (zf - zn), 1, 0, 0, -zn * zf / (zf - zn), 0};
}

Matrix host_view(float yaw_degrees)
{
    auto c = static_cast<float>(std::cos(yaw_degrees * pi / 180.0));
    auto s = static_cast<float>(std::sin(yaw_degrees * pi / 180.0));
    return {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0, 0, 0, 0, 1};
}

double host_column_for_azimuth(double azimuth_degrees, double yaw_degrees, double fov_degrees, int width,
                               int height)
{
    double delta = (azimuth_degrees - yaw_degrees) * pi / 180.0;
    // The tangent repeats every 180 degrees, so a line behind the eye would otherwise get a
    // plausible column.
    if (std::cos(delta) <= 1e-6)
        return -1.0;
    double v = fov_degrees / (4.0 / 3.0) * pi / 180.0;
    double xs = 1.0 / std::tan(v * 0.5) * height / width;
    double ndc = xs * std::tan(delta);
    // Straight ahead at width 640 gives 319.5, between the two middle pixels.
    return (ndc + 1.0) * 0.5 * width - 0.5;
}
