/*
 * Calls the real CreateDevice through the trampoline with a local pointer to receive the device.
 * The caller's out_device is written only on success; a failure is logged and its code returned
 * unchanged.
 */
#include "hooks/direct3d_hooks.h"
#include "hooks/hook_records.h"
#include "plugin/log.h"

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device)
{
    IDirect3DDevice9* created = nullptr;
    HRESULT result =
        create_device_hook.trampoline(d3d, adapter, type, focus_window, behavior_flags, params, &created);
    if (FAILED(result)) {
        debug_log("D3D initialization failed: CreateDevice");
        return result;
    }
    *out_device = created;
    return result;
}
