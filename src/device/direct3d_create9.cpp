#include "device/device_detours.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version)
{
    IDirect3D9* d3d = direct3d_create9_hook.trampoline(sdk_version);
    if (d3d == nullptr) {
        debug_log("Could not initialize D3D");
        return nullptr;
    }
    // A second Direct3D object shares the method table: "Could not hook",
    // and the first installation stays in force.
    hook_scope(nullptr, [&] {
        install_hook(method_address(d3d, create_device_slot), &hooked_create_device, create_device_hook);
    });
    return d3d;
}
