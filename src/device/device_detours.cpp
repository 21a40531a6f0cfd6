#include "device/device_detours.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <string>

#include "device/config_report.h"
#include "device/device_resources.h"
#include "frame/head_tracking.h"
#include "frame/matrix_rewrite.h"
#include "frame/render_flow.h"
#include "frame/session.h"
#include "frame/shader_filter.h"
#include "hooks/guard.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

namespace {

void install_device_hooks(IDirect3DDevice9* created)
{
    install_once(method_address(created, set_vertex_shader_constant_f_slot), &hooked_set_vertex_shader_constant_f,
                 set_vertex_shader_constant_f_hook);
    install_once(method_address(created, set_transform_slot), &hooked_set_transform, set_transform_hook);
    void* present = method_address(created, present_slot);
    // Decided before our patch: code under ours on Present may draw into the
    // output, which then cannot keep the side screens between frames. The
    // device's own code is the module whose Direct3DCreate9 the game called,
    // wherever it was loaded from.
    IDirect3DSwapChain9* chain = nullptr;
    if (FAILED(created->GetSwapChain(0, &chain)) || chain == nullptr)
        throw std::runtime_error("Could not hook: the device has no swap chain");
    void* chain_present = method_address(chain, swap_chain_present_slot);
    void* chain_back_buffer = method_address(chain, swap_chain_get_back_buffer_slot);
    chain->Release();
    if (present_hook.tried != present) {
        // A d3d9 may present through its swap chain's Present (the Vulkan-based one does).
        void* entry = direct3d_create9_hook.target != nullptr ? direct3d_create9_hook.target : create_device_hook.target;
        HMODULE own = module_of(entry);
        session().present_shared = reaches_foreign_code(present, own, "Direct3DCreate9") ||
                                   reaches_foreign_code(chain_present, own, "Direct3DCreate9");
    }
    install_once(present, &hooked_present, present_hook);
    install_once(method_address(created, create_vertex_shader_slot), &hooked_create_vertex_shader,
                 create_vertex_shader_hook);
    install_once(method_address(created, draw_primitive_slot), &hooked_draw_primitive, draw_primitive_hook);
    install_once(method_address(created, reset_slot), &hooked_reset, reset_hook);
    install_once(method_address(created, get_back_buffer_slot), &hooked_get_back_buffer, get_back_buffer_hook);
    install_once(chain_back_buffer, &hooked_swap_chain_get_back_buffer, swap_chain_get_back_buffer_hook);
}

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

// The windowed size a zero asks for: the window's client area.
void complete_windowed_size(D3DPRESENT_PARAMETERS& params, HWND window)
{
    RECT client{};
    if (!params.Windowed || !GetClientRect(window, &client))
        return;
    if (params.BackBufferWidth == 0)
        params.BackBufferWidth = UINT(client.right - client.left);
    if (params.BackBufferHeight == 0)
        params.BackBufferHeight = UINT(client.bottom - client.top);
}

// The game's CreateDevice call as it made it.
struct DeviceRequest {
    IDirect3D9* d3d;
    UINT adapter;
    D3DDEVTYPE type;
    HWND focus_window;
    DWORD behavior_flags;

    HRESULT create(D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device) const
    {
        return create_device_hook.trampoline(d3d, adapter, type, focus_window, behavior_flags, params, device);
    }
};

// What a creation has made so far, for the guard's fallback.
struct Creation {
    IDirect3DDevice9* device = nullptr;
    bool own = false;  // made with the game's own parameters
    HRESULT result = D3DERR_INVALIDCALL;
};

// One screen, as the game asked: the device it gets is exactly its own.
HRESULT create_single_screen(Session& s, const DeviceRequest& r, HWND window, D3DPRESENT_PARAMETERS& params,
                             const D3DPRESENT_PARAMETERS& wide, const std::string& refusal, Creation& made)
{
    made.own = true;
    made.result = r.create(&params, &made.device);
    if (FAILED(made.result)) {
        made.device = nullptr;
        debug_log("D3D initialization failed: CreateDevice");
        return made.result;
    }
    hook_scope(r.focus_window, [&] { install_device_hooks(made.device); });
    s.device = std::make_unique<GameDevice>(made.device, window);
    adopt_head_tracking(s, *s.device);  // one screen as the game asked: no rig, no tracking
    s.refusal.refuse(wide.BackBufferWidth, wide.BackBufferHeight, refusal);
    hand_back_parameters(*s.device, params, params, nullptr);
    return made.result;
}

// A new device for the game: the configuration read again, the device made
// at the composed size when it can be, the hooks in place, and a fresh record
// replacing the previous device's (its resources are of no use, its shaders
// are gone with it, the output may have another size).
HRESULT create_game_device(Session& s, const DeviceRequest& r, HWND window, const D3DCAPS9& caps,
                           D3DPRESENT_PARAMETERS& params, Creation& made)
{
    const D3DPRESENT_PARAMETERS original = params;
    D3DPRESENT_PARAMETERS game = original;
    complete_windowed_size(game, window);
    auto width = int32_t(game.BackBufferWidth);
    auto height = int32_t(game.BackBufferHeight);
    s.frame.release_frame_references();
    s.device.reset();
    s.file = load_config(std::filesystem::path("Plugins") / "Wraparc.toml", 0, 0, width, height);
    s.saved_config = s.file.config;
    s.config = s.saved_config;
    tell_loaded_file(s.file, width, height);
    s.frame.camera_changed();

    auto record = std::make_unique<GameDevice>(nullptr, window);
    resolve_screens(s.config, width, height, 0.0f, s.frame.game_mode, record->screens);
    const D3DPRESENT_PARAMETERS wide = output_parameters(record->screens, game, window);
    std::string refusal = output_limit_refusal(caps, wide.BackBufferWidth, wide.BackBufferHeight);
    if (refusal.empty()) {
        D3DPRESENT_PARAMETERS asked = wide;
        made.result = r.create(&asked, &made.device);
        if (FAILED(made.result)) {
            made.device = nullptr;
            refusal = "Direct3D error " + d3d_error_text(made.result);
        }
    }
    if (made.device == nullptr) {
        params = original;
        return create_single_screen(s, r, window, params, wide, refusal, made);
    }

    hook_scope(r.focus_window, [&] { install_device_hooks(made.device); });
    record->device = made.device;
    s.device = std::move(record);
    s.frame.window_placed = false;
    refusal = create_screen_resources(s, *s.device, game);
    if (!refusal.empty()) {
        s.device.reset();
        made.device->Release();
        made.device = nullptr;
        params = original;
        return create_single_screen(s, r, window, params, wide, refusal, made);
    }
    note_fullscreen_request(game);
    hand_back_parameters(*s.device, params, game, &wide);
    adopt_head_tracking(s, *s.device);
    return made.result;
}

// Alt-tab and resolution changes reset the device. Direct3D 9 refuses a Reset
// while any default-pool resource lives, so ours go first, and the new record,
// made before, gets them back after. The device is reset at the composed
// size; when it cannot be, as the game asked, for single-screen frames.
HRESULT reset_device(Session& s, GameDevice& old, D3DPRESENT_PARAMETERS& params, std::optional<HRESULT>& reset,
                     bool& composed_in_force)
{
    restore_host_size(old, params);
    const D3DPRESENT_PARAMETERS game = params;
    auto next = std::make_unique<GameDevice>(old.device, old.window);
    next->vertex_shaders = old.vertex_shaders;  // shaders survive a Reset
    resolve_screens(s.config, int32_t(game.BackBufferWidth), int32_t(game.BackBufferHeight), 0.0f,
                    s.frame.game_mode, next->screens);
    // The side screens keep their yaw until the next projection update.
    const ResolvedScreens before = old.screens;
    const D3DPRESENT_PARAMETERS wide = output_parameters(next->screens, game, old.window);
    D3DCAPS9 caps{};
    std::string refusal = SUCCEEDED(old.device->GetDeviceCaps(&caps))
                              ? output_limit_refusal(caps, wide.BackBufferWidth, wide.BackBufferHeight)
                              : std::string();
    s.frame.release_frame_references();
    old.release_resources();
    s.device = std::move(next);  // old is gone from here on
    GameDevice& made = *s.device;

    if (refusal.empty()) {
        D3DPRESENT_PARAMETERS asked = wide;
        reset = reset_hook.trampoline(made.device, &asked);
        if (SUCCEEDED(*reset)) {
            composed_in_force = true;
            refusal = create_screen_resources(s, made, game);
            if (refusal.empty()) {
                std::copy(std::begin(before.yaw_offset), std::end(before.yaw_offset), made.screens.yaw_offset);
                s.frame.camera_changed();
                s.frame.window_placed = false;  // placed again if the size or the window's styles changed
                note_fullscreen_request(game);
                hand_back_parameters(made, params, game, &wide);
                composed_in_force = false;
                return *reset;
            }
        } else {
            refusal = "Direct3D error " + d3d_error_text(*reset);
        }
    }
    // The game's own Reset: when that fails too, the fault is not the output's.
    composed_in_force = false;
    reset = reset_hook.trampoline(made.device, &params);
    if (FAILED(*reset)) {
        debug_log("Reset failed: frames pass straight through until a Reset succeeds");
        return *reset;
    }
    s.refusal.refuse(wide.BackBufferWidth, wide.BackBufferHeight, refusal);
    hand_back_parameters(made, params, params, nullptr);
    return *reset;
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
    D3DCAPS9 caps{};
    if (params == nullptr || out_device == nullptr || !is_game_window(session(), window)) {
        debug_log("Leaving alone a device for another window");
        return request.create(params, out_device);
    }
    if (FAILED(d3d->GetDeviceCaps(adapter, type, &caps))) {
        // Direct3D cannot describe that device: it cannot make it either.
        HRESULT result = request.create(params, out_device);
        if (FAILED(result))
            debug_log("D3D initialization failed: CreateDevice");
        return result;
    }
    const D3DPRESENT_PARAMETERS original = *params;
    Creation made;
    HRESULT result = guarded(
        "CreateDevice", [&] { return create_game_device(session(), request, window, caps, *params, made); },
        [&] {
            // The game gets a device whatever happened here: at worst its own, on one screen.
            Session& s = session();
            if (made.device != nullptr && !made.own) {
                if (s.device != nullptr && s.device->device == made.device)
                    s.device.reset();
                made.device->Release();
                made.device = nullptr;
            }
            if (made.device == nullptr) {
                *params = original;
                made.result = request.create(params, &made.device);
            }
            return made.result;
        });
    if (SUCCEEDED(result))
        *out_device = made.device;
    return result;
}

HRESULT WINAPI hooked_reset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params)
{
    std::optional<HRESULT> reset;    // the device's own answer, once a Reset ran
    bool composed_in_force = false;  // reset at the composed size, its resources not yet all made
    auto unhooked = [&] {
        if (reset && !composed_in_force)
            return *reset;
        // Half a composed Reset: give back what was made, and reset as the game asked.
        if (GameDevice* game = session().game_device(self))
            game->release_resources();
        reset = reset_hook.trampoline(self, params);
        return *reset;
    };
    return guarded(
        "Reset",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            if (game == nullptr || params == nullptr)
                return unhooked();
            return reset_device(s, *game, *params, reset, composed_in_force);
        },
        unhooked);
}
