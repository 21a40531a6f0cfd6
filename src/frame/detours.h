// The per-frame detours: one pass per screen, composition at Present, and the
// camera rewriting on the host's way to the device.
#pragma once

#include <d3d9.h>

void __thiscall hooked_render_scene(void* host_game);

HRESULT WINAPI hooked_present(IDirect3DDevice9* device, const RECT* source, const RECT* dest,
                              HWND dest_window_override, const RGNDATA* dirty_region);

HRESULT WINAPI hooked_set_transform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

HRESULT WINAPI hooked_set_vertex_shader_constant_f(IDirect3DDevice9* device, UINT start_register, const float* data,
                                                   UINT vector4f_count);

HRESULT WINAPI hooked_create_vertex_shader(IDirect3DDevice9* device, const DWORD* function,
                                           IDirect3DVertexShader9** shader);

HRESULT WINAPI hooked_rx_render_target(void* object, DWORD index, IDirect3DSurface9* surface);

HRESULT WINAPI hooked_draw_primitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start_vertex,
                                     UINT primitive_count);
