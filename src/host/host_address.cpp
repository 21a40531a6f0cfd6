/*
 * Moves an address by its offset from the preferred base: with the executable at 0x500000,
 * 0x47E1E0 becomes 0x57E1E0.
 */
#include "host/host_address.h"

#include <windows.h>

#include "log/log.h"

uintptr_t host_address(uint32_t a)
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    if (base == 0) {
        debug_log("Could not retrieve RBR base address, this may be bad.");
        return 0;
    }
    return base + (a - host_preferred_base);
}
