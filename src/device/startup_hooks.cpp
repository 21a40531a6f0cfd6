/*
 * Places the first hooks: one on create9, whose detour later hooks device creation through the
 * object it gets, and one on the scene function when its address is nonzero.
 */
#include "device/startup_hooks.h"

#include "device/device_detours.h"
#include "frame/detours.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "host/host_layout.h"

void install_startup_hooks(void* create9)
{
    hook_scope(nullptr, [&] {
        install_hook(create9, &hooked_direct3d_create9, direct3d_create9_hook);
        // Without the executable's base there is no address to hook.
        if (host_render_scene_function != 0)
            install_hook(reinterpret_cast<void*>(host_render_scene_function), &hooked_render_scene,
                         render_scene_hook);
    });
}
