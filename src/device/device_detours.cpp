#include "device/device_detours.h"

#include <algorithm>
#include <filesystem>
#include <optional>

#include "device/config_report.h"
#include "device/device_resources.h"
#include "frame/matrix_rewrite.h"
#include "frame/render_flow.h"
#include "frame/session.h"
#include "frame/shader_filter.h"
#include "hooks/guard.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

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

// A new device for the game: the configuration read again, the hooks in
// place, and a fresh record replacing the previous device's (its resources
// are of no use, its shaders are gone with it, the output may have another size).
HRESULT adopt_device(Session& s, IDirect3DDevice9* created, HWND focus_window, D3DPRESENT_PARAMETERS& params)
{
    s.frame.release_frame_references();
    s.device.reset();
    auto width = int32_t(params.BackBufferWidth);
    auto height = int32_t(params.BackBufferHeight);
    s.file = load_config(std::filesystem::path("Plugins") / "Wraparc.toml", 0, 0, width, height);
    s.saved_config = s.file.config;
    s.config = s.saved_config;
    tell_loaded_file(s.file, width, height);
    s.frame.camera_changed();

    hook_scope(focus_window, [&] { install_device_hooks(created); });

    s.device = std::make_unique<GameDevice>(created, focus_window);
    s.frame.window_placed = false;
    return create_screen_resources(s, *s.device, params);
}

// Alt-tab and resolution changes reset the device. Direct3D 9 refuses a Reset
// while any default-pool resource lives, so ours go first, and a new record
// gets them back after. Nothing before the Reset allocates: a failure after
// it leaves the old record, without resources, and single-screen frames.
HRESULT reset_device(Session& s, GameDevice& old, D3DPRESENT_PARAMETERS& params, std::optional<HRESULT>& reset)
{
    restore_host_size(old, params);
    s.frame.release_frame_references();
    old.release_resources();
    reset = reset_hook.trampoline(old.device, &params);
    if (FAILED(*reset)) {
        debug_log("Reset failed: frames pass straight through until a Reset succeeds");
        return *reset;
    }
    auto next = std::make_unique<GameDevice>(old.device, old.window);
    next->vertex_shaders = old.vertex_shaders;  // shaders survive a Reset
    // The side screens keep their yaw until the next projection update.
    const ResolvedScreens before = std::move(old.screens);
    s.device = std::move(next);  // old is gone from here on
    GameDevice& game = *s.device;
    // The device itself is fine: a missing swap chain only means single-screen frames.
    create_screen_resources(s, game, params);
    std::copy(std::begin(before.yaw_offset), std::end(before.yaw_offset), game.screens.yaw_offset);
    s.frame.camera_changed();
    if (game.screens.output_width != before.output_width || game.screens.output_height != before.output_height)
        s.frame.window_placed = false;
    return *reset;
}

}  // namespace

void install_startup_hooks(void* create9, const HostAddresses& host)
{
    hook_scope(nullptr, [&] {
        install_hook(create9, &hooked_direct3d_create9, direct3d_create9_hook);
        // Without the executable's base there is no address to hook.
        if (host.render_scene_function != 0)
            install_hook(reinterpret_cast<void*>(host.render_scene_function), &hooked_render_scene,
                         render_scene_hook);
    });
}

IDirect3D9* WINAPI hooked_direct3d_create9(UINT sdk_version)
{
    IDirect3D9* d3d = direct3d_create9_hook.trampoline(sdk_version);
    if (d3d == nullptr) {
        debug_log("Could not initialize D3D");
        return nullptr;
    }
    // A second Direct3D object shares the method table: "Could not hook",
    // and the first installation stays in force.
    guarded(
        "Direct3DCreate9",
        [&] {
            hook_scope(nullptr, [&] {
                install_hook(method_address(d3d, create_device_slot), &hooked_create_device, create_device_hook);
            });
        },
        [] {});
    return d3d;
}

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
    // The game has its device whatever happens here: at worst it draws one screen.
    return guarded(
        "CreateDevice", [&] { return adopt_device(session(), created, focus_window, *params); },
        [&] { return result; });
}

HRESULT WINAPI hooked_reset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params)
{
    std::optional<HRESULT> reset;  // the device's own answer, once the Reset ran
    auto unhooked = [&] { return reset ? *reset : reset_hook.trampoline(self, params); };
    return guarded(
        "Reset",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            if (game == nullptr || params == nullptr)
                return unhooked();
            return reset_device(s, *game, *params, reset);
        },
        unhooked);
}
