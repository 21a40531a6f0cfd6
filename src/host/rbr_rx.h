// Cooperation with the sibling plugin rbr_rx.dll.
#pragma once

#include <cstdint>

inline constexpr uint32_t rx_btb_flag_offset = 0x608D0;       // byte, 1 while a BTB stage runs
inline constexpr uint32_t rx_render_target_cell_offset = 0x4F600;  // cell holding the function's address

// What we read of rbr_rx, once it is found loaded.
struct RxPlugin {
    const volatile uint8_t* btb_flag = nullptr;  // its BTB byte
    uintptr_t render_target_function = 0;        // its SetRenderTarget-like function

    bool btb_stage() const { return btb_flag != nullptr && *btb_flag == 1; }
};

// rbr_rx as loaded by the host now, or an empty record when it is not.
RxPlugin find_rbr_rx();
