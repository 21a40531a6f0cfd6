#include "device/device_detours.h"

#include "device/device_creation.h"
#include "device/run_report.h"
#include "frame/matrix_rewrite.h"
#include "frame/render_flow.h"
#include "frame/session.h"
#include "frame/shader_filter.h"
#include "hooks/guard.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "hooks/threads.h"
#include "log/log.h"

namespace {

// Overlays and capture programs make throwaway devices of their own, on
// small hidden windows, to find Present. The game draws on its main window,
// which is shown: a visible top-level window, or the one the game's device
// already has. (The caller is no guide: another program's CreateDevice hook
// may sit between the game and us.)
bool is_game_window(const Session& s, HWND window)
{
    if (window == nullptr)
        return false;
    if (s.device != nullptr && s.device->window == window)
        return true;
    return IsWindowVisible(window) && GetAncestor(window, GA_ROOT) == window;
}

}  // namespace

void install_startup_hooks(void* create9, const HostAddresses& host)
{
    hook_scope(nullptr, [&] {
        // A plugin object made again after the host deleted the first finds them in force.
        install_once(create9, &hooked_direct3d_create9, direct3d_create9_hook);
        // Without the executable's base there is no address to hook.
        if (host.render_scene_function != 0)
            install_once(reinterpret_cast<void*>(host.render_scene_function), &hooked_render_scene,
                         render_scene_hook);
    });
}

std::string hook_game_device(IDirect3DDevice9* created)
{
    const char* method = "";
    auto hook = [&method](const char* name, void* target, auto detour, auto& record) {
        method = name;
        install_once(target, detour, record);
    };
    try {
        hook("IDirect3DDevice9::SetVertexShaderConstantF", method_address(created, set_vertex_shader_constant_f_slot),
             &hooked_set_vertex_shader_constant_f, set_vertex_shader_constant_f_hook);
        hook("IDirect3DDevice9::SetTransform", method_address(created, set_transform_slot), &hooked_set_transform,
             set_transform_hook);
        method = "IDirect3DDevice9::GetSwapChain";
        IDirect3DSwapChain9* chain = nullptr;
        if (FAILED(created->GetSwapChain(0, &chain)) || chain == nullptr)
            return std::string(method) + " (the device has no swap chain)";
        void* chain_present = method_address(chain, swap_chain_present_slot);
        void* chain_back_buffer = method_address(chain, swap_chain_get_back_buffer_slot);
        chain->Release();
        void* present = method_address(created, present_slot);
        // Decided before our patch: code under ours on Present may draw into the
        // output, which then cannot keep the side screens between frames. The
        // device's own code is the module whose Direct3DCreate9 the game called,
        // wherever it was loaded from; a d3d9 may present through its swap
        // chain's Present (the Vulkan-based one does).
        if (present_hook.tried != present) {
            void* entry =
                direct3d_create9_hook.target != nullptr ? direct3d_create9_hook.target : create_device_hook.target;
            HMODULE own = module_of(entry);
            session().present_shared = reaches_foreign_code(present, own, "Direct3DCreate9") ||
                                       reaches_foreign_code(chain_present, own, "Direct3DCreate9");
        }
        hook("IDirect3DDevice9::Present", present, &hooked_present, present_hook);
        hook("IDirect3DDevice9::CreateVertexShader", method_address(created, create_vertex_shader_slot),
             &hooked_create_vertex_shader, create_vertex_shader_hook);
        hook("IDirect3DDevice9::DrawPrimitive", method_address(created, draw_primitive_slot), &hooked_draw_primitive,
             draw_primitive_hook);
        hook("IDirect3DDevice9::Reset", method_address(created, reset_slot), &hooked_reset, reset_hook);
        hook("IDirect3DDevice9::GetBackBuffer", method_address(created, get_back_buffer_slot), &hooked_get_back_buffer,
             get_back_buffer_hook);
        hook("IDirect3DSwapChain9::GetBackBuffer", chain_back_buffer, &hooked_swap_chain_get_back_buffer,
             swap_chain_get_back_buffer_hook);
    } catch (const HookError& error) {
        const char* why = error.status == MH_ERROR_UNSUPPORTED_FUNCTION
                              ? ": its first instructions cannot be moved, another program's code may be there"
                              : "";
        return std::string(method) + " (" + MH_StatusToString(error.status) + ")" + why;
    }
    // A saving only: without it the game's clears of its own targets reach the device.
    try {
        install_once(method_address(created, clear_slot), &hooked_clear, clear_hook);
    } catch (const HookError& error) {
        debug_log(std::string("IDirect3DDevice9::Clear not hooked (") + MH_StatusToString(error.status) +
                  "): the game's clears of its own targets reach the device");
    }
    return {};
}

void hook_rbr_rx(Session& s, HWND owner)
{
    s.rbr_rx = find_rbr_rx();
    if (s.rbr_rx.render_target_function == 0)
        return;
    auto function = reinterpret_cast<void*>(s.rbr_rx.render_target_function);
    hook_scope(owner, [&] { install_once(function, &hooked_rx_render_target, rx_render_target_hook); });
}

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version)
{
    IDirect3D9* d3d = direct3d_create9_hook.trampoline(sdk_version);
    if (d3d == nullptr) {
        debug_log("Could not initialize D3D");
        return nullptr;
    }
    // Every Direct3D object shares the method table (overlays make their own).
    guarded(
        "Direct3DCreate9",
        [&] {
            hook_scope(nullptr, [&] {
                install_once(method_address(d3d, create_device_slot), &hooked_create_device, create_device_hook);
            });
        },
        [] {});
    return d3d;
}

HRESULT WINAPI hooked_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND focus_window,
                                    DWORD behavior_flags, D3DPRESENT_PARAMETERS* params,
                                    IDirect3DDevice9** out_device)
{
    const DeviceRequest request{d3d, adapter, type, focus_window, behavior_flags};
    HWND window = params != nullptr && params->hDeviceWindow != nullptr ? params->hDeviceWindow : focus_window;
    if (params == nullptr || out_device == nullptr || !is_game_window(session(), window)) {
        debug_log("Leaving alone a device for another window");
        return request.create(params, out_device);
    }
    D3DCAPS9 caps{};
    HRESULT described = d3d->GetDeviceCaps(adapter, type, &caps);
    if (FAILED(described)) {
        // Direct3D cannot describe that device: it cannot make it either.
        log_failed_d3d("GetDeviceCaps", described);
        HRESULT result = request.create(params, out_device);
        if (FAILED(result))
            log_failed_d3d("CreateDevice", result);
        return result;
    }
    adopt_render_thread();
    const D3DPRESENT_PARAMETERS original = *params;
    Creation made;
    HRESULT result = guarded(
        "CreateDevice",
        [&] {
            log_device_request(d3d, adapter, *params);
            return create_game_device(session(), request, window, caps, *params, made);
        },
        [&] { return create_after_failure(session(), request, original, *params, made); });
    if (SUCCEEDED(result))
        *out_device = made.device;
    return result;
}

HRESULT WINAPI hooked_reset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params)
{
    ResetProgress progress;
    auto unhooked = [&] { return reset_after_failure(session(), self, params, progress); };
    return guarded(
        "Reset",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            if (game == nullptr || params == nullptr)
                return unhooked();
            return reset_game_device(s, *game, *params, progress);
        },
        unhooked);
}
