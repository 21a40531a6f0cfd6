/*
 * Makes the angles and matrices that place and project a screen. vertical_fov gives the radians
 * that screen_projection and side_yaw_offset take, and screen_yaw gives the signed angle for
 * yaw_rotation. The matrices hold Direct3D's rows as glm columns, so from_d3d and to_d3d copy 16
 * floats without transposing.
 */
#include "core/projection.h"
#include "core/angles.h"
#include "core/game_mode.h"

#include <cmath>
#include <cstring>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

glm::mat4 from_d3d(const float* m)
{
    glm::mat4 result;
    std::memcpy(&result[0][0], m, sizeof(float) * 16);
    return result;
}

void to_d3d(const glm::mat4& m, float* out)
{
    std::memcpy(out, &m[0][0], sizeof(float) * 16);
}

float vertical_fov(float host_fov_degrees, int32_t game_mode)
{
    if (game_mode == game_mode_main_menu)
        return 0.4f;
    // A host value of 60 degrees becomes 45, or about 0.785 radians; host_fov_of_vertical undoes
    // this, but not the menu's fixed angle.
    return (host_fov_degrees / 1.3333334f) * 0.017453292f;
}

double host_fov_of_vertical(double v)
{
    return v * degrees_per_radian * 4.0 / 3.0;
}

float clamp_near_plane(float near_plane)
{
    // NaN fails the comparison too and gives 0.01.
    return near_plane > 0.01f ? near_plane : 0.01f;
}

glm::mat4 screen_projection(float v, double fov, float zn, int32_t w0, int32_t h0)
{
    float a = (float(fov) + v) * 0.5f;
    float k = float(std::cos(double(a))) / float(std::sin(double(a)));
    float s = k * float(h0) / float(w0);
    // Depth after the divide by w runs from 0 at zn to 1 at far_plane, so the two must differ.
    float depth = far_plane / (far_plane - zn);
    float depth_offset = -(zn * far_plane) / (far_plane - zn);
    // Columns here are Direct3D's rows.
    return glm::mat4(glm::vec4(s, 0, 0, 0), glm::vec4(0, k, 0, 0), glm::vec4(0, 0, depth, 1),
                     glm::vec4(0, 0, depth_offset, 0));
}

double side_yaw_offset(float v, int32_t w0, int32_t h0)
{
    // This is the centre's horizontal field of view: at 16:9, a v of 90 degrees gives about 121.3.
    return 2.0 * std::atan(std::tan(double(v) * 0.5) * (double(w0) / double(h0)));
}

float screen_yaw(double angle, double yaw_offset, int32_t index)
{
    float b = float(angle * radians_per_degree) + float(yaw_offset);
    return index != 0 && index % 2 == 0 ? -b : b;  // screens 2 and 4 are on the right
}

glm::mat4 mode_view_adjustment(int32_t game_mode)
{
    if (game_mode != game_mode_main_menu)
        return glm::mat4(1.0f);
    const float theta = -0.17453292f;  // half of -20 degrees
    // The constructor takes w first, and a quaternion holds the cosine and sine of half the turn.
    glm::quat pitch(float(std::cos(double(theta))), float(std::sin(double(theta))), 0.0f, 0.0f);
    return glm::translate(glm::mat4(1.0f), glm::vec3(0.0f, -1.5f, 2.0f)) * glm::mat4_cast(pitch);
}

glm::mat4 yaw_rotation(float b, const glm::mat4& adjustment)
{
    return glm::rotate(glm::mat4(1.0f), b, glm::vec3(0.0f, 1.0f, 0.0f)) * adjustment;
}

glm::mat4 screen_shift(float x, float y, float z)
{
    glm::mat4 shift(1.0f);
    shift[3] = glm::vec4(x, y, z, 1.0f);
    return shift;
}

bool usable_inverse(const glm::mat4& m, glm::mat4& inverse)
{
    float determinant = glm::determinant(m);
    // On false, inverse is left as the caller passed it.
    if (!std::isfinite(determinant) || determinant == 0.0f)
        return false;
    inverse = glm::inverse(m);
    return true;
}
