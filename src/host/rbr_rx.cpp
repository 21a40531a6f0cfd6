/*
 * Adds fixed offsets to the sibling module's load address: the flag stays a live pointer, while
 * the function's address is copied once from its cell.
 */
#include "host/rbr_rx.h"

#include <windows.h>

RxPlugin find_rbr_rx()
{
    HMODULE rx = GetModuleHandleA("Plugins\\rbr_rx.dll");  // only when the host loaded it
    if (rx == nullptr)
        return {};
    auto base = reinterpret_cast<uintptr_t>(rx);
    RxPlugin found;
    found.btb_flag = reinterpret_cast<const volatile uint8_t*>(base + rx_btb_flag_offset);
    found.render_target_function = *reinterpret_cast<const uint32_t*>(base + rx_render_target_cell_offset);
    return found;
}
