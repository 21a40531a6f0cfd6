// Direct3D 9 entry points as the detours see them: COM methods are __stdcall
// with the interface pointer first; their slots are abi/d3d9_slots.h's.
#pragma once

#include <d3d9.h>

#include "d3d9_slots.h"

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT sdk_version);
using CreateDeviceFn = HRESULT(WINAPI*)(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                        DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                        IDirect3DDevice9** out_device);
using ResetFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* params);
using PresentFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                                   HWND dest_window_override, const RGNDATA* dirty_region);
using GetBackBufferFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, UINT swap_chain, UINT index,
                                         D3DBACKBUFFER_TYPE type, IDirect3DSurface9** back_buffer);
using ClearFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, DWORD rect_count, const D3DRECT* rects, DWORD flags,
                                 D3DCOLOR colour, float z, DWORD stencil);
using SwapChainGetBackBufferFn = HRESULT(WINAPI*)(IDirect3DSwapChain9* swap_chain, UINT index,
                                                  D3DBACKBUFFER_TYPE type, IDirect3DSurface9** back_buffer);
using SetTransformFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state,
                                        const D3DMATRIX* matrix);
using DrawPrimitiveFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start_vertex,
                                         UINT primitive_count);
using CreateVertexShaderFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, const DWORD* function,
                                              IDirect3DVertexShader9** shader);
using SetVertexShaderConstantFFn = HRESULT(WINAPI*)(IDirect3DDevice9* device, UINT start_register,
                                                    const float* data, UINT vector4f_count);
// rbr_rx.dll's function with SetRenderTarget's arguments.
using RxRenderTargetFn = HRESULT(WINAPI*)(void* object, DWORD index, IDirect3DSurface9* surface);

// The address a COM object's method table holds in a slot.
inline void* method_address(void* object, int slot)
{
    // A COM object begins with a pointer to its method table, so the object is read as a pointer
    // to that table, which is then indexed. Slots count from 0 and include the inherited methods:
    // QueryInterface is 0, AddRef 1 and Release 2, and IDirect3DDevice9's Present is 17, which
    // with 4-byte pointers lies 68 bytes into the table. The object must be alive and the slot
    // must exist in its interface, as neither is checked here. The result is whatever the table
    // holds at this moment, so an entry replaced earlier yields the replacement's address. No
    // reference is taken.
    return (*static_cast<void***>(object))[slot];
}
