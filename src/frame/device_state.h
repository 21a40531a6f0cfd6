// What device creation builds and the per-frame code uses.
#pragma once

#include <cstdint>
#include <vector>

#include <d3d9.h>

struct ScreenTarget {
    IDirect3DSurface9* depth_surface = nullptr;
    IDirect3DSurface9* surface = nullptr;
};

extern IDirect3DDevice9* device;             // the host's; no reference of ours
extern HWND device_window;                   // the host's focus window
extern IDirect3DSwapChain9* output_swap_chain;  // as wide as all screens together
extern std::vector<ScreenTarget> screen_targets;  // one per screen of current_config

// Creates both surfaces of one screen into the two slots; true when both were made.
bool create_render_target(IDirect3DDevice9* device, IDirect3DSurface9** surface, IDirect3DSurface9** depth_surface,
                          D3DFORMAT format, D3DFORMAT depth_format, D3DMULTISAMPLE_TYPE multisample, uint32_t width,
                          uint32_t height);
