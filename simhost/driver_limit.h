// Stand-ins for drivers' limits. One refuses back buffers wider than it can make:
// the shared method tables of IDirect3D9 and IDirect3DDevice9 get CreateDevice
// and Reset entries of ours, before any plugin is there to read them, that
// answer D3DERR_OUTOFVIDEOMEMORY for a back buffer wider than max_width and
// call on otherwise. Each refusal is one "driver_refused" line.
#pragma once

#include <windows.h>

bool install_driver_limit(UINT max_width);

// The same driver refusing one CreateRenderTarget, the nth (from 1) on any
// device: D3DERR_OUTOFVIDEOMEMORY, one "driver_refused" line.
bool install_render_target_refusal(int nth);

// A driver that makes no render-target textures: CreateTexture with
// D3DUSAGE_RENDERTARGET answers D3DERR_NOTAVAILABLE (one "driver_refused" line each).
bool install_texture_target_refusal();
