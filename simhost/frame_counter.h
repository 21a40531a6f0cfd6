// FrameCounter.dll: a stand-in for the programs players run beside the game
// (frame counters, capture, chat overlays). Like them it finds the methods it
// wants through a throwaway device of its own (a hidden 64x64 window, no depth
// buffer), hooks one of them in one of the ways such programs do, and in its
// detour fills a 64x32 box at the top-left of a back buffer before calling on.
// It brings its own patcher, as such programs do, and moves whatever whole
// instructions the function starts with (any d3d9's prologue).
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
    void* present;                // device methods: slot 17
    void* end_scene;              // slot 42
    void** method_table;          // the device's method table
    void* swap_chain_present;     // IDirect3DSwapChain9::Present (slot 3) of its implicit swap chain
};

// How the counter hooks (the kinds players meet):
enum CounterHook : int {
    counter_e9,          // E9 rel32 over Present's first instructions
    counter_ff25,        // FF 25 [cell] (six bytes); an entry's E9 is followed to where it leads
    counter_hot_patch,   // Windows' hot-patch form: E9 in the five bytes above, EB F9 over MOV EDI,EDI
    counter_slot,        // the method table's Present slot written
    counter_table,       // the game's device given a copy of the method table (needs the device)
    counter_swap_chain,  // E9 over IDirect3DSwapChain9::Present
    counter_end_scene,   // E9 over EndScene
    counter_hot_patch_push,  // push detour; ret in the six bytes above, EB F8 over MOV EDI,EDI
                             // (a short jump to code, which the plugin's engine refuses)
};

// Which back buffer it draws its box into.
enum CounterDraw : int {
    counter_draw_device,      // device->GetBackBuffer(0, 0, ...)
    counter_draw_swap_chain,  // device->GetSwapChain(0)->GetBackBuffer(0, ...)
};

struct CounterRequest {
    int hook;                     // CounterHook
    int draw;                     // CounterDraw
    const ThrowawayReport* found; // the methods, from a throwaway device
    IDirect3DDevice9* device;     // the game's device, for counter_table
    char why[96];                 // filled when the hook is not placed
};

// The box's colour: unlike anything the stage draws.
constexpr uint32_t frame_counter_box_color = 0xFF12F0C8u;
constexpr int frame_counter_box_width = 64;
constexpr int frame_counter_box_height = 32;

using ThrowawayFn = int(__cdecl*)(ThrowawayReport* report);  // 1 when the device was made
using HookFn = int(__cdecl*)(CounterRequest* request);       // 1 when the hook is in place
using PresentCallsFn = int(__cdecl*)(void** last_device);    // calls so far, and the last device
