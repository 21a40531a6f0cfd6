// The start of the hook chain and the detours that create and reset the
// game's device; the creation itself is device_creation.h's sequence.
#pragma once

#include <string>

#include "hooks/d3d9_abi.h"

struct HostAddresses;
struct Session;

// Hooks Direct3DCreate9 (at create9) and then the host's scene-render
// function, in one error scope without owner window.
void install_startup_hooks(void* create9, const HostAddresses& host);

// Hooks the device methods the frame detours need (the method table is
// shared by every device, so once). The first that cannot be hooked stops the
// rest; the answer names it and the hook engine's reason, empty when all are
// in place. A target that failed once is not tried again: that is no answer.
std::string hook_game_device(IDirect3DDevice9* device);

// rbr_rx as the host loaded it, its render-target function redirected to the
// device (once: a Reset or a second device keeps the redirect, or does not
// try again).
void hook_rbr_rx(Session& s, HWND owner);

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version);

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device);

HRESULT WINAPI hooked_reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* params);
