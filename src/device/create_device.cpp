/*
 * Stands in for the host's CreateDevice call. The real call runs first, through the trampoline,
 * and its failure goes straight back. After a success the configuration is read for the back
 * buffer's size, the device's methods are hooked, what an earlier device left is dropped, and the
 * screen resources are made. The globals below carry the device and its window from one creation
 * to the next.
 */
#include <filesystem>
#include <string>

#include "core/config.h"
#include "core/layout.h"
#include "device/device_detours.h"
#include "device/device_resources.h"
#include "frame/detours.h"
#include "frame/device_state.h"
#include "frame/render_state.h"
#include "frame/shader_filter.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

// Null until a first creation succeeds, which is how hooked_create_device tells a second device
// from the first.
IDirect3DDevice9* device = nullptr;
HWND device_window = nullptr;
IDirect3DSwapChain9* output_swap_chain = nullptr;
std::vector<ScreenTarget> screen_targets;

namespace {

// The hooks patch code that every device shares: a second device finds them
// already in force, which is no failure to report.
template <typename Fn>
void install_once(void* target, Fn detour, Hook<Fn>& hook)
{
    if (hook.target != target)
        install_hook(target, detour, hook);
}

void install_device_hooks(IDirect3DDevice9* created)
{
    install_once(method_address(created, set_vertex_shader_constant_f_slot), &hooked_set_vertex_shader_constant_f,
                 set_vertex_shader_constant_f_hook);
    install_once(method_address(created, set_transform_slot), &hooked_set_transform, set_transform_hook);
    install_once(method_address(created, present_slot), &hooked_present, present_hook);
    install_once(method_address(created, create_vertex_shader_slot), &hooked_create_vertex_shader,
                 create_vertex_shader_hook);
    install_once(method_address(created, draw_primitive_slot), &hooked_draw_primitive, draw_primitive_hook);
    install_once(method_address(created, reset_slot), &hooked_reset, reset_hook);
}

}  // namespace

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device)
{
    // Received in a local, so a failed call leaves the host's out_device untouched.
    IDirect3DDevice9* created = nullptr;
    HRESULT result =
        create_device_hook.trampoline(d3d, adapter, type, focus_window, behavior_flags, params, &created);
    if (FAILED(result)) {
        debug_log("D3D initialization failed: CreateDevice");
        return result;
    }
    *out_device = created;
    // Read after the call, because Direct3D fills in a zero width or height for a windowed device.
    auto width = int32_t(params->BackBufferWidth);
    auto height = int32_t(params->BackBufferHeight);

    saved_config = load_config(std::filesystem::path("Plugins") / "Wraparc.toml", 0, 0, width, height);
    // saved_config stays as load_config returned it; only the current copy gets its screen sizes
    // completed below.
    current_config = saved_config;
    complete_screen_sizes(current_config.screens, width, height);
    camera_changed();

    hook_scope(focus_window, [&] { install_device_hooks(created); });

    // This cleanup runs while device and device_window still hold the earlier creation's values,
    // so it must stay above the two assignments.
    if (device != nullptr) {
        // A second device: the first one's resources are of no use, its
        // shaders are gone with it, and the output may have another size.
        release_screen_resources();
        forget_vertex_shaders();
        replace_window();
    }
    device_window = focus_window;
    device = created;
    return create_screen_resources(*params, focus_window);
}
