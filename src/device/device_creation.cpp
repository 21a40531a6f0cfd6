#include "device/device_creation.h"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "device/config_report.h"
#include "core/plugin_files.h"
#include "device/device_detours.h"
#include "device/run_report.h"
#include "frame/head_tracking.h"
#include "frame/live_file.h"
#include "log/log.h"
#include "log/player_messages.h"

namespace {

// What the steps pass on, from ask to hand back.
struct OutputAsk {
    D3DPRESENT_PARAMETERS game{};         // the game's own, a windowed zero size completed
    D3DPRESENT_PARAMETERS wide{};         // the output's, in their place
    std::unique_ptr<GameDevice> record;   // the screens resolved for the game's size
    std::string refusal;                  // why the output cannot be had; empty while it can
    bool hooks_missing = false;           // the refusal is a device hook's, told when it failed
};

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

// The host's own back-buffer size behind a size we handed it (game's record):
// after creation its presentation parameters hold the composed size, and a
// Reset with them unchanged means the host's size as before; so does a
// windowed zero size.
void restore_host_size(const GameDevice& game, D3DPRESENT_PARAMETERS& params)
{
    if (game.handed_width == 0)
        return;
    if (params.BackBufferWidth == game.handed_width && params.BackBufferHeight == game.handed_height) {
        params.BackBufferWidth = game.host_width;
        params.BackBufferHeight = game.host_height;
    }
    // Windowed, a zero takes the window's client size, and the window is ours
    // now: as wide as all screens.
    if (params.Windowed && params.BackBufferWidth == 0)
        params.BackBufferWidth = game.host_width;
    if (params.Windowed && params.BackBufferHeight == 0)
        params.BackBufferHeight = game.host_height;
}

// A new device reads the file again: the player may have changed it since.
void read_configuration(Session& s, int32_t width, int32_t height)
{
    s.file = load_config(config_file_path(), 0, 0, width, height);
    note_config_read(s);
    s.saved_config = s.file.config;
    s.config = s.saved_config;
    static_assert(int(LogDetail::debug) == int(LogLevel::debug) && int(LogDetail::error) == int(LogLevel::error));
    set_log_level(LogLevel(int(s.config.log_level)));
    tell_loaded_file(s.file, width, height);
    s.frame.camera_changed();
}

// Ask, the part both paths share: the record with its screens resolved for
// the game's size, and the output's parameters. Without every device hook in
// place there is no composed device to ask for.
void ask_for_output(const Session& s, OutputAsk& ask, HWND window)
{
    resolve_screens(s.config, int32_t(ask.game.BackBufferWidth), int32_t(ask.game.BackBufferHeight), 0.0f,
                    s.frame.game_mode, ask.record->screens);
    ask.wide = output_parameters(ask.record->screens, ask.game, window);
    log_resolved_screens(ask.record->screens);
    ask.hooks_missing = !s.hook_failure.empty();
    ask.refusal = s.hook_failure;
}

// A device hook that cannot be installed (another program's code at the
// method's entry that cannot be moved, say) would leave the screens black:
// the game goes on one screen for good, told once in one box naming the
// method and the reason.
void note_hook_failure(Session& s, const std::string& failure, HWND owner)
{
    if (failure.empty() || !s.hook_failure.empty())
        return;
    s.hook_failure = failure;
    std::string text = "Could not hook " + failure + ".\nThe game runs on one screen.";
    debug_log(text);
    tell_player("Hooking failed", text, owner);
}

// Ask, for a new device.
OutputAsk ask_for_new_device(Session& s, HWND window, const D3DCAPS9& caps, const D3DPRESENT_PARAMETERS& params)
{
    OutputAsk ask;
    ask.game = params;
    complete_windowed_size(ask.game, window);
    s.frame.release_frame_references();
    s.device.reset();
    read_configuration(s, int32_t(ask.game.BackBufferWidth), int32_t(ask.game.BackBufferHeight));
    ask.record = std::make_unique<GameDevice>(nullptr, window);
    ask_for_output(s, ask, window);
    if (ask.refusal.empty())
        ask.refusal = output_limit_refusal(caps, ask.wide.BackBufferWidth, ask.wide.BackBufferHeight);
    return ask;
}

// Make, for a new device: Direct3D's answer to the output's parameters.
void make_device(const DeviceRequest& request, OutputAsk& ask, Creation& made)
{
    D3DPRESENT_PARAMETERS asked = ask.wide;  // Direct3D may write into it; the game never sees it
    made.result = request.create(&asked, &made.device);
    if (FAILED(made.result)) {
        made.device = nullptr;
        log_failed_d3d("CreateDevice (composed)", made.result);
        ask.refusal = "Direct3D error " + d3d_error_text(made.result);
    }
}

// Adopt, the part both paths share: the screens' resources on the record
// now in the session, and the rbr_rx cooperation.
void adopt_resources(Session& s, const OutputAsk& ask, std::string& refusal)
{
    GameDevice& game = *s.device;
    refusal = game.make_resources(s.config, ask.game);
    if (refusal.empty())
        hook_rbr_rx(s, game.window);
}

// Adopt, for a new device.
void adopt_device(Session& s, const DeviceRequest& request, OutputAsk& ask, Creation& made)
{
    note_hook_failure(s, hook_game_device(made.device), request.focus_window);
    if (!s.hook_failure.empty()) {
        ask.refusal = s.hook_failure;
        ask.hooks_missing = true;
        made.device->Release();
        made.device = nullptr;
        return;
    }
    ask.record->device = made.device;
    s.device = std::move(ask.record);
    s.frame.window_placed = false;
    adopt_resources(s, ask, ask.refusal);
    if (ask.refusal.empty()) {
        adopt_head_tracking(s, *s.device);
        return;
    }
    s.device.reset();
    made.device->Release();
    made.device = nullptr;
}

void note_fullscreen_request(const D3DPRESENT_PARAMETERS& game)
{
    if (!game.Windowed)
        debug_log("Exclusive fullscreen asked: the device is made windowed and the window a borderless popup "
                  "over the screens");
}

// Hand back: the game holds its own parameters with the composed size and
// the window, and the record notes both sizes for the next Reset.
void hand_back(GameDevice& game, D3DPRESENT_PARAMETERS& params, const OutputAsk& ask)
{
    note_fullscreen_request(ask.game);
    params = ask.game;
    params.BackBufferWidth = ask.wide.BackBufferWidth;
    params.BackBufferHeight = ask.wide.BackBufferHeight;
    params.hDeviceWindow = ask.wide.hDeviceWindow;
    game.host_width = ask.game.BackBufferWidth;
    game.host_height = ask.game.BackBufferHeight;
    game.handed_width = params.BackBufferWidth;
    game.handed_height = params.BackBufferHeight;
}

// Hand back, single-screen: the game holds exactly what its own call left in
// params, and the refusal waits to be told.
void hand_back_single_screen(Session& s, GameDevice& game, const D3DPRESENT_PARAMETERS& params, const OutputAsk& ask)
{
    if (!ask.hooks_missing)
        s.refusal.refuse(ask.wide.BackBufferWidth, ask.wide.BackBufferHeight, ask.refusal);
    game.host_width = game.handed_width = params.BackBufferWidth;
    game.host_height = game.handed_height = params.BackBufferHeight;
}

// The fallback, for a new device: one screen, as the game asked, and the
// device it gets is exactly its own.
HRESULT create_single_screen(Session& s, const DeviceRequest& request, HWND window, D3DPRESENT_PARAMETERS& params,
                             const OutputAsk& ask, Creation& made)
{
    made.own = true;
    made.result = request.create(&params, &made.device);
    if (FAILED(made.result)) {
        made.device = nullptr;
        log_failed_d3d("CreateDevice", made.result);
        return made.result;
    }
    note_hook_failure(s, hook_game_device(made.device), request.focus_window);
    s.device = std::make_unique<GameDevice>(made.device, window);
    adopt_head_tracking(s, *s.device);  // no screens of ours: no rig, no tracking
    hand_back_single_screen(s, *s.device, params, ask);
    return made.result;
}

// Make, for a Reset: our resources go first (Direct3D 9 refuses a Reset
// while any default-pool resource lives), the new record, made before, takes
// the old one's place, and the device is reset at the composed size.
GameDevice& reset_composed(Session& s, GameDevice& old, OutputAsk& ask, ResetProgress& progress)
{
    s.frame.release_frame_references();
    old.release_resources();
    s.device = std::move(ask.record);  // old is gone from here on
    GameDevice& game = *s.device;
    if (!ask.refusal.empty())
        return game;
    D3DPRESENT_PARAMETERS asked = ask.wide;
    progress.reset = reset_hook.trampoline(game.device, &asked);
    if (SUCCEEDED(*progress.reset)) {
        progress.composed_in_force = true;
        return game;
    }
    log_failed_d3d("Reset (composed)", *progress.reset);
    ask.refusal = "Direct3D error " + d3d_error_text(*progress.reset);
    return game;
}

// The fallback, for a Reset: the game's own Reset; when that fails too, the
// fault is not the output's.
HRESULT reset_single_screen(Session& s, GameDevice& game, D3DPRESENT_PARAMETERS& params, const OutputAsk& ask,
                            ResetProgress& progress)
{
    progress.composed_in_force = false;
    progress.reset = reset_hook.trampoline(game.device, &params);
    if (FAILED(*progress.reset)) {
        log_failed_d3d("Reset", *progress.reset);
        debug_log("Frames pass straight through until a Reset succeeds");
        return *progress.reset;
    }
    hand_back_single_screen(s, game, params, ask);
    return *progress.reset;
}

}  // namespace

D3DPRESENT_PARAMETERS output_parameters(const ResolvedScreens& screens, const D3DPRESENT_PARAMETERS& game,
                                        HWND window)
{
    D3DPRESENT_PARAMETERS wide = game;
    wide.hDeviceWindow = window;
    wide.BackBufferWidth = screens.output_width;
    wide.BackBufferHeight = screens.output_height;
    wide.Windowed = TRUE;
    wide.EnableAutoDepthStencil = FALSE;
    // The output only receives copies, so it needs no multisampling, and a
    // copying swap effect keeps its picture across Present: a side screen
    // left out at half rate is not copied again. (A copying swap chain has
    // one back buffer and no multisampling, by Direct3D's rules.)
    wide.SwapEffect = D3DSWAPEFFECT_COPY;
    wide.BackBufferCount = 1;
    wide.MultiSampleType = D3DMULTISAMPLE_NONE;
    wide.MultiSampleQuality = 0;
    wide.FullScreen_RefreshRateInHz = 0;  // Direct3D requires 0 for a windowed device
    // Windowed, only these intervals are valid; a fullscreen game's TWO to FOUR becomes ONE.
    UINT interval = game.PresentationInterval;
    if (interval != D3DPRESENT_INTERVAL_DEFAULT && interval != D3DPRESENT_INTERVAL_ONE &&
        interval != D3DPRESENT_INTERVAL_IMMEDIATE)
        wide.PresentationInterval = D3DPRESENT_INTERVAL_ONE;
    return wide;
}

std::string output_limit_refusal(const D3DCAPS9& caps, UINT width, UINT height)
{
    // Wider swap chains are still created, and Present answers D3D_OK, but they show black.
    if (width == 0 || height == 0)
        return "the screens add up to no picture";
    if ((caps.MaxTextureWidth != 0 && width > caps.MaxTextureWidth) ||
        (caps.MaxTextureHeight != 0 && height > caps.MaxTextureHeight))
        return "the device makes at most " + std::to_string(caps.MaxTextureWidth) + " x " +
               std::to_string(caps.MaxTextureHeight);
    return {};
}

HRESULT create_game_device(Session& s, const DeviceRequest& request, HWND window, const D3DCAPS9& caps,
                           D3DPRESENT_PARAMETERS& params, Creation& made)
{
    OutputAsk ask = ask_for_new_device(s, window, caps, params);
    if (ask.refusal.empty())
        make_device(request, ask, made);
    if (ask.refusal.empty())
        adopt_device(s, request, ask, made);
    if (!ask.refusal.empty())
        return create_single_screen(s, request, window, params, ask, made);
    hand_back(*s.device, params, ask);
    return made.result;
}

HRESULT create_after_failure(Session& s, const DeviceRequest& request, const D3DPRESENT_PARAMETERS& original,
                             D3DPRESENT_PARAMETERS& params, Creation& made)
{
    if (made.device != nullptr && !made.own) {
        if (s.device != nullptr && s.device->device == made.device)
            s.device.reset();
        made.device->Release();
        made.device = nullptr;
    }
    if (made.device == nullptr) {
        params = original;
        made.result = request.create(&params, &made.device);
    }
    return made.result;
}

HRESULT reset_game_device(Session& s, GameDevice& old, D3DPRESENT_PARAMETERS& params, ResetProgress& progress)
{
    // Ask: the game's size behind the one we handed it, and the output's.
    OutputAsk ask;
    restore_host_size(old, params);
    ask.game = params;
    ask.record = std::make_unique<GameDevice>(old.device, old.window);
    ask.record->vertex_shaders = old.vertex_shaders;  // shaders survive a Reset
    take_waiting_values(s);  // what a changed file's sizes waited for
    ask_for_output(s, ask, old.window);
    D3DCAPS9 caps{};
    HRESULT described = old.device->GetDeviceCaps(&caps);
    if (FAILED(described))
        log_failed_d3d("GetDeviceCaps", described);
    else if (ask.refusal.empty())
        ask.refusal = output_limit_refusal(caps, ask.wide.BackBufferWidth, ask.wide.BackBufferHeight);
    // The side screens keep their yaw until the next projection update.
    const ResolvedScreens before = old.screens;

    GameDevice& game = reset_composed(s, old, ask, progress);
    if (ask.refusal.empty()) {
        adopt_resources(s, ask, ask.refusal);
        if (ask.refusal.empty()) {
            std::copy(std::begin(before.yaw_offset), std::end(before.yaw_offset), game.screens.yaw_offset);
            s.frame.camera_changed();
            s.frame.window_placed = false;  // placed again if the size or the window's styles changed
            progress.composed_in_force = false;
        }
    }
    if (!ask.refusal.empty())
        return reset_single_screen(s, game, params, ask, progress);
    hand_back(game, params, ask);
    return *progress.reset;
}

HRESULT reset_after_failure(Session& s, IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params,
                            ResetProgress& progress)
{
    if (progress.reset && !progress.composed_in_force)
        return *progress.reset;
    if (GameDevice* game = s.game_device(self))
        game->release_resources();
    progress.reset = reset_hook.trampoline(self, params);
    return *progress.reset;
}
