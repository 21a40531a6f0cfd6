// The host executable's fixed addresses, given for its preferred base
// 0x400000, and where they sit in the running process.
#pragma once

#include <cstdint>

inline constexpr uint32_t host_preferred_base = 0x400000;
inline constexpr uint32_t camera_chain_cell_address = 0x165FC68;  // pointer cell starting the camera chain
inline constexpr uint32_t render_scene_address = 0x47E1E0;        // scene-render function (thiscall on host_game)
inline constexpr uint32_t set_view_fov_address = 0x487320;        // thiscall, one float
inline constexpr uint32_t widen_view_address = 0x4BF690;          // thiscall, one float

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
