/*
 * Rebases the fixed host addresses onto the executable's module handle.
 */
#include "host/host_layout.h"

#include <windows.h>

#include "log/log.h"

HostAddresses resolve_host_addresses()
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (base == 0) {
        log_failed_win32("GetModuleHandle (the game's executable: its addresses are unknown, nothing of it is hooked)",
                         GetLastError());
        return {};
    }
    // With the base at 0x500000, 0x47E1E0 becomes 0x57E1E0.
    auto at = [base](uint32_t a) { return base + (a - host_preferred_base); };
    // Filled by position: the order must match HostAddresses' fields.
    return {at(render_scene_address), at(camera_chain_cell_address), at(set_view_fov_address),
            at(widen_view_address)};
}
