/*
 * Finds the executable's base once and shifts the four fixed host addresses by the same distance.
 */
#include "host/host_layout.h"

#include <windows.h>

#include "log/log.h"

HostAddresses resolve_host_addresses()
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (base == 0) {
        debug_log("Could not retrieve RBR base address, this may be bad.");
        return {};
    }
    auto at = [base](uint32_t a) { return base + (a - host_preferred_base); };
    // Values go to HostAddresses by position, so this order must match its members.
    return {at(render_scene_address), at(camera_chain_cell_address), at(set_view_fov_address),
            at(widen_view_address)};
}
