// The frame's two ends: one pass per screen for the host's scene call, and
// the composition at Present; rbr_rx's render-target calls go to the device.
#pragma once

#include <d3d9.h>

void __thiscall hooked_render_scene(void* host_game);

HRESULT WINAPI hooked_present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                              HWND dest_window_override, const RGNDATA* dirty_region);

// The game's back buffer is the centre screen's target, except for whatever
// Present calls on to (overlays, capture): they get the composed picture.
HRESULT WINAPI hooked_get_back_buffer(IDirect3DDevice9* device, UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                      IDirect3DSurface9** back_buffer);

// The same through the game's swap chain (GetSwapChain(0)->GetBackBuffer),
// so that every way to the back buffer gives the same picture.
HRESULT WINAPI hooked_swap_chain_get_back_buffer(IDirect3DSwapChain9* swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                                 IDirect3DSurface9** back_buffer);

// The game's clears of its own targets, which nothing shows, cost nothing:
// they are answered here; every other clear goes to the device.
HRESULT WINAPI hooked_clear(IDirect3DDevice9* device, DWORD rect_count, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR colour, float z, DWORD stencil);

HRESULT WINAPI hooked_rx_render_target(void* object, DWORD index, IDirect3DSurface9* surface);
