// The host executable's fixed addresses, given for its preferred base
// 0x400000, and where they sit in the running process; the engine module's
// likewise for its base 0x10000000.
//
// They are those of RBR 1.02 (RichardBurnsRally_SSE.exe and its
// HedgeHog3D.dll), the release the game's plugins are written for; another
// build has other code at these places. The one write into the engine's code
// is checked (host/view_widening.cpp), the reads and calls are not.
#pragma once

#include <cstddef>
#include <cstdint>

inline constexpr uint32_t host_preferred_base = 0x400000;
inline constexpr uint32_t camera_chain_cell_address = 0x165FC68;  // pointer cell starting the camera chain
inline constexpr uint32_t render_scene_address = 0x47E1E0;        // scene-render function (thiscall on host_game)
inline constexpr uint32_t set_view_fov_address = 0x487320;        // thiscall, one float
inline constexpr uint32_t widen_view_address = 0x4BF690;          // thiscall, one float

inline constexpr uint32_t engine_preferred_base = 0x10000000;     // HedgeHog3D.dll
inline constexpr uint32_t culling_patch_address = 0x10067254;     // five code bytes, NOPped around the widening call
inline constexpr std::size_t culling_patch_size = 5;

// The running addresses; all 0 when the executable's base could not be had,
// and callers then skip the access: no address is ever formed from base 0.
struct HostAddresses {
    uintptr_t render_scene_function = 0;
    uintptr_t camera_chain_cell = 0;
    uintptr_t set_view_fov_function = 0;
    uintptr_t widen_view_function = 0;
};

// Resolved once, by the plugin's constructor.
HostAddresses resolve_host_addresses();
