// The host executable's fixed addresses, resolved once at DLL load.
// 0 when the executable's base could not be had: callers skip the access.
#pragma once

#include <cstdint>

inline constexpr uint32_t camera_chain_cell_address = 0x165FC68;  // pointer cell starting the camera chain
inline constexpr uint32_t render_scene_address = 0x47E1E0;        // scene-render function (thiscall on host_game)
inline constexpr uint32_t set_view_fov_address = 0x487320;        // thiscall, one float
inline constexpr uint32_t widen_view_address = 0x4BF690;          // thiscall, one float

extern const uintptr_t host_render_scene_function;
extern const uintptr_t host_camera_chain_cell;
extern const uintptr_t host_set_view_fov_function;
extern const uintptr_t host_widen_view_function;
