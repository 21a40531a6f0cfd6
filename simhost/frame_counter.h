// FrameCounter.dll: a stand-in for the programs players run beside the game
// (frame counters, capture, chat overlays). Like them it finds
// IDirect3DDevice9::Present through a throwaway device of its own (a hidden
// 64x64 window, no depth buffer), patches Present's entry with a jump, and in
// its detour fills a 64x32 box at the top-left of GetBackBuffer(0, 0) before
// calling on. Its own small patcher, as such programs bring their own.
#pragma once

#include <cstdint>

#include <d3d9.h>

// What the throwaway device saw.
struct ThrowawayReport {
    HRESULT create_result;
    D3DPRESENT_PARAMETERS asked;
    D3DPRESENT_PARAMETERS after;  // the parameters as CreateDevice left them
    RECT window_before;           // the hidden window, before and after
    RECT window_after;
    BOOL visible_after;
    ULONG references_left;        // the device's last Release
    void* present;                // vtable slot 17
};

// The box's colour: unlike anything the stage draws.
constexpr uint32_t frame_counter_box_color = 0xFF12F0C8u;
constexpr int frame_counter_box_width = 64;
constexpr int frame_counter_box_height = 32;

using ThrowawayFn = int(__cdecl*)(ThrowawayReport* report);  // 1 when the device was made
using HookPresentFn = int(__cdecl*)(void* present);          // 1 when the jump is in place
using PresentCallsFn = int(__cdecl*)(void** last_device);    // calls so far, and the last device
