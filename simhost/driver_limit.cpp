/*
 * Makes chosen Direct3D calls fail as if the driver had refused them, by putting replacement
 * functions into the method tables reached through a probe device. Each replacement either emits a
 * line and returns an error, or passes the call to the real function saved at installation. The
 * settings and saved pointers are shared by the whole process, not kept per device. A refusal
 * affects only calls made after its installation, on objects that share the probe's table.
 */
#include "driver_limit.h"

#include <d3d9.h>

#include "d3d9_slots.h"
#include "host_runtime.h"
#include "observations.h"
#include "probe_device.h"
#include "vtable_slot.h"

namespace {

using CreateDeviceFn = HRESULT(WINAPI*)(IDirect3D9*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                        IDirect3DDevice9**);
using ResetFn = HRESULT(WINAPI*)(IDirect3DDevice9*, D3DPRESENT_PARAMETERS*);
using CreateTextureFn = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, UINT, DWORD, D3DFORMAT, D3DPOOL,
                                         IDirect3DTexture9**, HANDLE*);

UINT limit = 0;
CreateDeviceFn real_create_device = nullptr;
ResetFn real_reset = nullptr;
CreateTextureFn real_create_texture = nullptr;

bool refuses(const D3DPRESENT_PARAMETERS* p, const char* call)
{
    // The limit itself is allowed: with 1920, a width of 1920 passes and 1921 is refused. A width
    // of 0, which asks for the window's size, passes whatever that size is, and a null pointer is
    // left to the real function.
    if (p == nullptr || p->BackBufferWidth <= limit)
        return false;
    JsonLine line("driver_refused");
    line.integer("frame", observed_frame()).text("call", call).integer("width", p->BackBufferWidth);
    emit(line);
    return true;
}

HRESULT WINAPI limited_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                     D3DPRESENT_PARAMETERS* p, IDirect3DDevice9** out)
{
    if (refuses(p, "CreateDevice"))
        return D3DERR_OUTOFVIDEOMEMORY;
    return real_create_device(d3d, adapter, type, window, flags, p, out);
}

HRESULT WINAPI limited_reset(IDirect3DDevice9* device, D3DPRESENT_PARAMETERS* p)
{
    // The real device never sees a refused Reset, so its own state stays as it was.
    if (refuses(p, "Reset"))
        return D3DERR_OUTOFVIDEOMEMORY;
    return real_reset(device, p);
}

using CreateRenderTargetFn = HRESULT(WINAPI*)(IDirect3DDevice9*, UINT, UINT, D3DFORMAT, D3DMULTISAMPLE_TYPE, DWORD,
                                              BOOL, IDirect3DSurface9**, HANDLE*);
CreateRenderTargetFn real_create_render_target = nullptr;
// Counts from 1. The default 0 matches nothing, because the counter is raised before it is
// compared.
int refused_render_target = 0;
int render_targets_asked = 0;

HRESULT WINAPI refusing_create_render_target(IDirect3DDevice9* device, UINT width, UINT height, D3DFORMAT format,
                                             D3DMULTISAMPLE_TYPE multisample, DWORD quality, BOOL lockable,
                                             IDirect3DSurface9** surface, HANDLE* shared)
{
    // Refuses exactly one call: with 2, the first passes, the second fails and the third passes
    // again. Calls from the game itself count as well.
    if (++render_targets_asked == refused_render_target) {
        JsonLine line("driver_refused");
        line.integer("frame", observed_frame()).text("call", "CreateRenderTarget").integer("width", width);
        emit(line);
        return D3DERR_OUTOFVIDEOMEMORY;
    }
    return real_create_render_target(device, width, height, format, multisample, quality, lockable, surface, shared);
}

HRESULT WINAPI texture_refusing_create_texture(IDirect3DDevice9* device, UINT width, UINT height, UINT levels,
                                               DWORD usage, D3DFORMAT format, D3DPOOL pool,
                                               IDirect3DTexture9** texture, HANDLE* shared)
{
    // Every render-target texture is refused, at any size; other textures go through.
    if (usage & D3DUSAGE_RENDERTARGET) {
        JsonLine line("driver_refused");
        line.integer("frame", observed_frame()).text("call", "CreateTexture").integer("width", width);
        emit(line);
        return D3DERR_NOTAVAILABLE;
    }
    return real_create_texture(device, width, height, levels, usage, format, pool, texture, shared);
}

}  // namespace

bool install_driver_limit(UINT max_width)
{
    // Set before the slots are replaced, so no call is ever judged against the initial 0.
    limit = max_width;
    bool ok = with_probe_device([](IDirect3D9* d3d, IDirect3DDevice9* device) {
        // If CreateDevice's slot cannot be replaced, Reset's is not tried.
        return replace_vtable_slot(d3d, create_device_slot, &limited_create_device, real_create_device) &&
               replace_vtable_slot(device, reset_slot, &limited_reset, real_reset);
    });
    JsonLine line("driver_limit");
    line.integer("max_width", max_width).boolean("installed", ok);
    emit(line);
    return ok;
}

bool install_render_target_refusal(int nth)
{
    refused_render_target = nth;
    bool ok = with_probe_device([](IDirect3D9*, IDirect3DDevice9* device) {
        return replace_vtable_slot(device, create_render_target_slot, &refusing_create_render_target,
                                   real_create_render_target);
    });
    JsonLine line("render_target_refusal");
    line.integer("nth", nth).boolean("installed", ok);
    emit(line);
    return ok;
}

bool install_texture_target_refusal()
{
    // Emits no line about its own installation; the return value is the only report.
    return with_probe_device([](IDirect3D9*, IDirect3DDevice9* device) {
        return replace_vtable_slot(device, create_texture_slot, &texture_refusing_create_texture, real_create_texture);
    });
}
