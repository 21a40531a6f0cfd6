// Degrees and radians, converted in one place. The file, the checker and the
// overlay speak degrees; the cameras work in radians. (The projection keeps
// the game's own single-precision factor, core/projection.cpp.)
#pragma once

#include <numbers>

inline constexpr double radians_per_degree = std::numbers::pi / 180.0;
inline constexpr double degrees_per_radian = 180.0 / std::numbers::pi;
