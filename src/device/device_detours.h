// The start of the hook chain and the detours that create and reset the
// game's device.
#pragma once

#include "hooks/d3d9_abi.h"

struct HostAddresses;

// Hooks Direct3DCreate9 (at create9) and then the host's scene-render
// function, in one error scope without owner window.
void install_startup_hooks(void* create9, const HostAddresses& host);

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version);

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device);

HRESULT WINAPI hooked_reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* params);
