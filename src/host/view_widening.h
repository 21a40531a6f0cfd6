// The host's own view widened around its two view functions, with the
// engine's culling patch in place during the second.
#pragma once

#include <cstdint>

#include "host/host_game.h"
#include "host/host_layout.h"

// The host's F (degrees) while its view is widened, without a rig: 2.4 radians.
inline constexpr float plain_widened_fov = 137.50987f;

// Widens the host's own view to `widened` around its two calls, with the engine
// patch in place only during the second; the host's F is `fov` again after.
void widen_host_view(const HostAddresses& host, HostGame& host_game, float fov, float widened);

// Writes one byte of code; reports a refused protection change on stderr.
void patch_code_byte(uint8_t* address, uint8_t value);

// The running address of HedgeHog3D.dll's address a (for base 0x10000000), or 0
// when that module is not loaded.
uintptr_t engine_address(uint32_t a);
