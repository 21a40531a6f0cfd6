// Cooperation with the sibling plugin rbr_rx.dll.
#pragma once

#include <cstdint>

inline constexpr uint32_t rx_btb_flag_offset = 0x608D0;       // byte, 1 while a BTB stage runs
inline constexpr uint32_t rx_render_target_cell_offset = 0x4F600;  // cell holding the function's address

extern const volatile uint8_t* rx_btb_flag;  // rbr_rx.dll's BTB byte, when that plugin is loaded

// True while rbr_rx reports a BTB stage.
bool is_btb_stage();
