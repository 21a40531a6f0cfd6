// The camera rewriting on the host's way to the device: in each pass its
// projection, view and shader matrices become the current screen's.
#pragma once

#include <d3d9.h>

HRESULT WINAPI hooked_set_transform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix);

HRESULT WINAPI hooked_set_vertex_shader_constant_f(IDirect3DDevice9* device, UINT start_register, const float* data,
                                                   UINT vector4f_count);
