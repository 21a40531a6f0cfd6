// Detours of Direct3DCreate9 and IDirect3D9::CreateDevice.
#pragma once

#include "hooks/d3d9_abi.h"

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version);

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device);

HRESULT WINAPI hooked_reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* params);
