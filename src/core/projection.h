// The per-screen camera arithmetic, pure and free of <windows.h>.
//
// Matrix convention: Direct3D's 16 floats (row-major, row vectors) are taken
// unchanged as a GLM matrix (column-major, column vectors): GLM's column j is
// Direct3D's row j and both describe the same transformation. A · B applies B first.
#pragma once

#include <cstdint>

#include <glm/glm.hpp>

// Direct3D's 16 floats as a GLM matrix, and back; the bits are unchanged.
glm::mat4 from_d3d(const float* m);
void to_d3d(const glm::mat4& m, float* out);

// The vertical field of view in radians for the host's F (degrees): F taken over
// 4:3; a fixed 0.4 in game mode 3.
float vertical_fov(float host_fov_degrees, int32_t game_mode);

// The host's F (degrees) whose vertical field of view is v radians while
// driving: vertical_fov's inverse, for the figures said about a rig.
double host_fov_of_vertical(double v);

// The host's near plane, at least 0.01 (NaN gives 0.01).
float clamp_near_plane(float near_plane);

inline constexpr float far_plane = 10000.0f;

// Left-handed perspective for vertical fov v + fov (radians), near zn, far 10000,
// at screen 0's aspect w0 : h0: the projection of every screen of the centre's
// shape (a screen of another shape gets plain_extents' off-centre frustum).
glm::mat4 screen_projection(float v, double fov, float zn, int32_t w0, int32_t h0);

// Screen 0's horizontal field of view (radians) for vertical v: the side screens'
// yaw, so their pictures continue the centre one at its edges.
double side_yaw_offset(float v, int32_t w0, int32_t h0);

// The yaw b (radians) of screen `index`: angle (degrees) plus yaw_offset;
// negated for screens 2 and 4 so that screens 1 and 3 look left and 2 and 4 right.
float screen_yaw(double angle, double yaw_offset, int32_t index);

// Game mode 3's fixed 20-degree pitch down and (0, -1.5, 2.0) shift; identity otherwise.
glm::mat4 mode_view_adjustment(int32_t game_mode);

// Rotation by b about the y axis, applied after `adjustment`.
glm::mat4 yaw_rotation(float b, const glm::mat4& adjustment);

// The view-space shift of a screen's camera.
glm::mat4 screen_shift(float x, float y, float z);

// The general inverse, when m has one worth using (finite, non-zero determinant).
bool usable_inverse(const glm::mat4& m, glm::mat4& inverse);
