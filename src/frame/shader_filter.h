// The BTB filter's detours: the host's first vertex shaders are recorded,
// and the fortieth's draws dropped on BTB stages.
#pragma once

#include <d3d9.h>

HRESULT WINAPI hooked_create_vertex_shader(IDirect3DDevice9* device, const DWORD* function,
                                           IDirect3DVertexShader9** shader);

HRESULT WINAPI hooked_draw_primitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start_vertex,
                                     UINT primitive_count);
