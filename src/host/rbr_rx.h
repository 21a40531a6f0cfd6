// Cooperation with the sibling plugin rbr_rx.dll.
#pragma once

#include <cstdint>

#include <d3d9.h>

inline constexpr uint32_t rx_btb_flag_offset = 0x608D0;       // byte, 1 while a BTB stage runs
inline constexpr uint32_t rx_render_target_cell_offset = 0x4F600;  // cell holding the function's address

HRESULT WINAPI hooked_rx_render_target(void* object, DWORD index, IDirect3DSurface9* surface);
