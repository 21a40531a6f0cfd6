// The host's own view widened around its two view functions, with the
// engine's culling call NOPped during the second.
#pragma once

#include <cstdint>

#include "hooks/code_patch.h"
#include "host/host_game.h"
#include "host/host_layout.h"

// The host's F (degrees) while its view is widened, without a rig: 2.4 radians.
inline constexpr float plain_widened_fov = 137.50987f;

// The patch and what was said about it; kept for the process's life
// (Session::widening).
struct ViewWidening {
    CodePatch culling;  // armed on the first run that finds the engine with the expected code
    bool engine_missing_told = false;
    bool refused = false;       // the engine holds other code there: never patched
    bool changed_told = false;  // the code changed since it was armed (another program's patch)
};

// Widens the host's own view to `widened` around its two calls, with the
// engine patch in place only during the second; the host's F is `fov` again
// after. Without the engine, or with other code at the patch site, only the
// first call is made: the second unpatched could do what the patch prevents.
void widen_host_view(ViewWidening& widening, const HostAddresses& host, HostGame& host_game, float fov,
                     float widened);

// Whether code may have its first five bytes NOPped: one whole five-byte
// instruction, a call rel32 or a move of an immediate into a register, as
// the supported build has there. Anything else is another build's code (or
// another program's patch), and NOPs there would cut an instruction.
bool culling_site_expected(const uint8_t* code);

// The running address of HedgeHog3D.dll's address a (for base 0x10000000), or 0
// when that module is not loaded.
uintptr_t engine_address(uint32_t a);
