// The simulated game's own camera, in Direct3D's conventions: row-major
// matrices applied to row vectors, left-handed view space (x right, y up,
// z forward). Pure C++ so tests can predict where the game's camera puts
// things.
#pragma once

#include <array>

using Matrix = std::array<float, 16>;  // Direct3D order: m[row * 4 + column]

Matrix identity_matrix();
Matrix multiply(const Matrix& a, const Matrix& b);  // a then b, for row vectors
Matrix transposed(const Matrix& m);

// The game reads its FOV cell as a vertical field of view scaled by 4/3.
float vertical_fov_radians(float fov_degrees);

// Left-handed perspective with far plane 10000, aspect ratio width / height.
Matrix host_projection(float fov_degrees, float near_plane, int width, int height);

// The eye at the origin looking along azimuth `yaw_degrees` (0 is +z, 90 is +x).
Matrix host_view(float yaw_degrees);

inline constexpr float host_far_plane = 10000.0f;
inline constexpr float host_min_near_plane = 0.001f;

// The back-buffer column (pixel centre coordinates, 0 at the left edge) where
// the game's own camera shows a vertical line at `azimuth_degrees`, or a
// negative value when the line is behind the camera.
double host_column_for_azimuth(double azimuth_degrees, double yaw_degrees, double fov_degrees, int width,
                               int height);
