// The licence notices shown on the licence page: Wraparc's own, then the
// three libraries built into the DLL. One display line per element.
#pragma once

#include <cstddef>

inline constexpr std::size_t license_line_count = 72;

extern const char* const license_lines[license_line_count];
