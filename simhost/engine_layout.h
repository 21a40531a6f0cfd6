// What the simulated game's sibling modules hold at fixed offsets: the engine
// module HedgeHog3D.dll and the plugin rbr_rx.dll. Shared by the host, the two
// doubles and their tests.
#pragma once

#include <cstdint>

// HedgeHog3D.dll, preferred base 0x10000000.
inline constexpr uintptr_t engine_preferred_base = 0x10000000;
inline constexpr uint32_t engine_probe_rva = 0x67254;
// mov eax, 1; ret. A caller that loads eax with 2 first sees 2 come back while
// the first five bytes are NOPs.
inline constexpr uint8_t engine_probe_code[6] = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3};
// Another build's code for the same: mov eax, 1 in its six-byte form; ret.
// Five NOPs over it would cut the mov in two, so a plugin must refuse them.
inline constexpr uint8_t engine_other_build_code[7] = {0xC7, 0xC0, 0x01, 0x00, 0x00, 0x00, 0xC3};
inline constexpr int probe_result_intact = 1;
inline constexpr int probe_result_patched = 2;

// Plugins\rbr_rx.dll.
inline constexpr uint32_t rx_btb_flag_rva = 0x608D0;     // byte: 1 while a BTB stage runs
inline constexpr uint32_t rx_render_target_cell_rva = 0x4F600;  // holds the function's address
inline constexpr uint32_t rx_render_target_thunk_rva = 0x50000; // where that function starts

// One call that reached rbr_rx's own function body.
struct RxCall {
    uint32_t object;
    uint32_t index;
    uint32_t surface;
};

// Exported by rbr_rx.dll (C linkage, cdecl): copies up to `capacity` recorded
// calls into `calls` and returns how many there were in all.
using RxRecordedCallsFn = int(__cdecl*)(RxCall* calls, int capacity);
