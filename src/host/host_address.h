// Fixed addresses of the host executable, given for its preferred base
// 0x400000, moved to where the executable actually sits.
#pragma once

#include <cstdint>

inline constexpr uint32_t host_preferred_base = 0x400000;

// The running address of host address a, or 0 when the executable's module
// handle cannot be had: no address is ever formed from base 0.
uintptr_t host_address(uint32_t a);
