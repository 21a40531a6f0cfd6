// One host frame becomes one pass per screen, each into that screen's own
// targets; Present composes them side by side into the device's own back
// buffer, as wide as all screens, and calls on down the chain once.
#include "frame/render_flow.h"

#include <algorithm>

#include <windows.h>

#include "core/game_mode.h"
#include "frame/calibration.h"
#include "frame/camera.h"
#include "frame/head_tracking.h"
#include "frame/live_file.h"
#include "frame/player_notice.h"
#include "frame/scaled_quads.h"
#include "hooks/guard.h"
#include "hooks/hook_records.h"
#include "hooks/threads.h"
#include "host/camera_block.h"
#include "log/log.h"
#include "log/player_messages.h"

namespace {

constexpr DWORD clear_all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

void clear_bound_targets(IDirect3DDevice9* device)
{
    HRESULT result = device->Clear(0, nullptr, clear_all, 0, 1.0f, 0);
    if (FAILED(result))
        log_failed_d3d_once("Clear (a screen's targets)", result);
}

// Whatever styles the game gave its window, the client area must be exactly
// the composed picture, or Present scales it into a smaller one under a
// caption: caption and frame go (a borderless popup, also for a game that
// asked for exclusive fullscreen).
void place_window(const GameDevice& game)
{
    constexpr LONG frame_styles = WS_CAPTION | WS_THICKFRAME | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX;
    constexpr LONG frame_ex_styles = WS_EX_WINDOWEDGE | WS_EX_CLIENTEDGE | WS_EX_DLGMODALFRAME | WS_EX_STATICEDGE;
    LONG style = GetWindowLongA(game.window, GWL_STYLE);
    LONG ex_style = GetWindowLongA(game.window, GWL_EXSTYLE);
    bool framed = (style & frame_styles) != 0 || (ex_style & frame_ex_styles) != 0;
    if (framed) {
        SetWindowLongA(game.window, GWL_STYLE, (style & ~frame_styles) | WS_POPUP);
        SetWindowLongA(game.window, GWL_EXSTYLE, ex_style & ~frame_ex_styles);
    }
    const ScreenConfig& leftmost = game.screens.screens[leftmost_screen(game.screens.screens)];
    auto width = int(game.screens.output_width);
    auto height = int(game.screens.output_height);
    RECT now{};
    GetWindowRect(game.window, &now);
    if (!framed && now.left == leftmost.x && now.top == 0 && now.right - now.left == width &&
        now.bottom - now.top == height)
        return;  // already there: a Reset at the same size moves nothing
    SetWindowPos(game.window, nullptr, leftmost.x, 0, width, height, SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

bool prepare_frame(Session& s, GameDevice& game, HostGame& host_game)
{
    FrameState& frame = s.frame;
    if (!frame.window_placed) {
        place_window(game);
        frame.window_placed = true;
    }
    set_game_mode(frame, host_game.game_mode);
    find_camera_block(s.camera_chain, s.host);
    if (host_game.inhibit != 0)
        return false;
    // Before the cameras: a pose received by now moves this frame's.
    update_head_tracking(s, game);
    if (draws_through_camera(frame.game_mode))
        update_projections(s, game, host_game);
    return true;
}

void select_screen(FrameState& frame, const GameDevice& game, int32_t index, bool clear)
{
    const ScreenTarget& target = game.screen_targets[std::size_t(index)];
    if (target.surface == nullptr || target.depth_surface == nullptr)
        return;
    // SetRenderTarget resets the viewport to the whole target.
    HRESULT result = game.device->SetRenderTarget(0, target.surface);
    if (FAILED(result))
        log_failed_d3d_once("SetRenderTarget (a screen's target)", result);
    result = game.device->SetDepthStencilSurface(target.depth_surface);
    if (FAILED(result))
        log_failed_d3d_once("SetDepthStencilSurface (a screen's depth surface)", result);
    if (clear)
        clear_bound_targets(game.device);
    frame.current_screen = index;
    frame.pass_has_screen = true;
    frame.camera_changed();
}

// After the passes the centre's targets are still bound, unless the host's
// scene bound others (rbr_rx can hand the game's own target): only then are
// they bound again, so that the HUD still lands on the centre screen.
void keep_centre_bound(FrameState& frame, const GameDevice& game)
{
    IDirect3DSurface9* bound = nullptr;
    if (SUCCEEDED(game.device->GetRenderTarget(0, &bound)) && bound != nullptr) {
        bound->Release();
        if (bound == game.screen_targets[0].surface && frame.current_screen == 0)
            return;
    }
    select_screen(frame, game, 0, false);
}

// Returns whether the host's scene function ran.
bool render_screens(Session& s, GameDevice& game, void* host)
{
    FrameState& frame = s.frame;
    HostGame& host_game = *static_cast<HostGame*>(host);
    bool draw = prepare_frame(s, game, host_game);

    frame.release_frame_references();  // a previous frame that never reached Present
    HRESULT result = game.device->GetRenderTarget(0, &frame.saved_render_target);
    if (FAILED(result)) {
        frame.saved_render_target = nullptr;
        log_failed_d3d_once("GetRenderTarget (the game's own)", result);
    }
    result = game.device->GetDepthStencilSurface(&frame.saved_depth_surface);
    if (FAILED(result) && result != D3DERR_NOTFOUND) {  // NOTFOUND: the game draws without one
        frame.saved_depth_surface = nullptr;
        log_failed_d3d_once("GetDepthStencilSurface (the game's own)", result);
    } else if (FAILED(result)) {
        frame.saved_depth_surface = nullptr;
    }
    if (!draw)
        return true;  // an inhibited frame draws nothing

    auto count = int32_t(game.screens.screens.size());
    bool btb = s.rbr_rx.btb_stage();
    bool ran = false;
    frame.in_screen_pass = true;
    frame.camera_changed();
    // The centre goes last: its targets stay bound, and whatever the host
    // draws until Present (HUD, menus, other plugins) lands on the centre
    // screen without binding them again.
    for (int32_t n = 1; n <= count; ++n) {
        int32_t i = n % count;
        if (half_rate_leaves_out(i, frame.half_rate_skip, s.config, btb))
            continue;
        frame.pass_has_screen = false;
        select_screen(frame, game, i, true);
        game.output_stale[i] = true;
        ran = true;
        render_scene_hook.trampoline(host);
    }
    frame.half_rate_skip = frame.half_rate_skip == 2 ? 1 : 2;
    keep_centre_bound(frame, game);
    frame.in_screen_pass = false;
    frame.camera_changed();
    return ran;
}

bool overlapping(const PixelRect& a, const PixelRect& b)
{
    return a.left < b.right && b.left < a.right && a.top < b.bottom && b.top < a.bottom;
}

// StretchRect refuses a rectangle outside its surface: a place that runs
// past the output (a screen written beyond the others' widths, the output
// being as wide as they add up to) is cut at the output's edge, its source
// by the same fraction. False when nothing of it is inside.
bool clip_to_output(RECT& source, RECT& dest, LONG width, LONG height)
{
    auto cut = [](LONG& s0, LONG& s1, LONG& d0, LONG& d1, LONG limit) {
        int64_t span = int64_t(d1) - d0, from = int64_t(s1) - s0;
        if (span <= 0)
            return false;
        if (d0 < 0) {
            s0 += LONG(-int64_t(d0) * from / span);
            d0 = 0;
        }
        if (d1 > limit) {
            s1 -= LONG((int64_t(d1) - limit) * from / span);
            d1 = limit;
        }
        return d0 < d1 && s0 < s1;
    };
    return cut(source.left, source.right, dest.left, dest.right, width) &&
           cut(source.top, source.bottom, dest.top, dest.bottom, height);
}

// The output keeps its picture between frames (device/device_creation.h), so a
// side screen that half rate left out is not copied again: its part still
// holds its last picture. The centre is copied every frame: the host and
// the overlays hooked over us draw into it after its pass, or without one.
void compose(GameDevice& game, bool copy_all)
{
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    int32_t offset = composition_offset(screens);
    std::size_t count = std::min(screens.size(), game.screen_targets.size());
    PixelRect places[max_screens]{};
    for (std::size_t i = 0; i < count; ++i) {
        places[i] = dest_rect(screens[i], offset);
        for (std::size_t j = 0; j < i; ++j)
            copy_all = copy_all || overlapping(places[i], places[j]);  // a later copy covers an earlier one
    }
    ScaledQuads quads(game);
    for (std::size_t i = 0; i < count; ++i) {
        const ScreenTarget& target = game.screen_targets[i];
        if (target.surface == nullptr || !(i == 0 || copy_all || game.output_stale[i]))
            continue;
        game.output_stale[i] = false;
        PixelRect from = source_rect(screens[i]);
        RECT source = {from.left, from.top, from.right, from.bottom};
        RECT dest = {places[i].left, places[i].top, places[i].right, places[i].bottom};
        if (!clip_to_output(source, dest, LONG(game.screens.output_width), LONG(game.screens.output_height)))
            continue;
        if (target.texture != nullptr) {
            quads.draw(target, source, dest, screens[i].scale_filter);
            continue;
        }
        // A scaled target without a texture (the device made none) is stretched by the copy.
        D3DTEXTUREFILTERTYPE filter = screens[i].scale_filter == ScaleFilter::point ? D3DTEXF_POINT : D3DTEXF_LINEAR;
        HRESULT result = game.device->StretchRect(target.surface, &source, game.output_back_buffer, &dest,
                                                  scaled(screens[i]) ? filter : D3DTEXF_NONE);
        if (FAILED(result))
            log_failed_d3d_once("StretchRect (a screen into the composed picture)", result);
    }
}

// Whatever hooked Present before us draws into, or reads, the composed
// picture: it is bound, and GetBackBuffer gives it. The game's rectangles
// and window are its own size's, so the whole picture is presented as is.
HRESULT present_down_the_chain(FrameState& frame, const GameDevice& game)
{
    game.device->SetRenderTarget(0, game.output_back_buffer);
    game.device->SetDepthStencilSurface(nullptr);  // the output has none: the game's is smaller
    frame.in_present_chain = true;
    HRESULT result = present_hook.trampoline(game.device, nullptr, nullptr, nullptr, nullptr);
    frame.in_present_chain = false;
    return result;
}

// The game's own targets, bound outside the passes, are never shown: the
// passes draw into the screens' cleared targets, and what the game draws in
// frames without passes stays there. A clear of them (its frame-start clear)
// changes nothing anyone sees.
bool clears_only_unshown_targets(IDirect3DDevice9* device, const GameDevice& game, DWORD flags)
{
    if (game.host_target.surface == nullptr)
        return false;
    IDirect3DSurface9* bound = nullptr;
    if (FAILED(device->GetRenderTarget(0, &bound)) || bound == nullptr)
        return false;
    bound->Release();  // compared only
    if (bound != game.host_target.surface)
        return false;
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) == 0)
        return true;
    IDirect3DSurface9* depth = nullptr;
    if (FAILED(device->GetDepthStencilSurface(&depth)) || depth == nullptr)
        return false;  // the device answers such a clear itself (it fails)
    depth->Release();
    return depth == game.host_target.depth_surface;
}

}  // namespace

void __thiscall hooked_render_scene(void* host)
{
    bool ran = false;
    guarded(
        "RenderScene",
        [&] {
            expect_render_thread("RenderScene");
            Session& s = session();
            GameDevice* game = s.device.get();
            if (game == nullptr || !game->ready()) {
                ran = true;
                render_scene_hook.trampoline(host);
                return;
            }
            ran = render_screens(s, *game, host);
        },
        [&] {
            // The passes end here; the host's scene is drawn at least once.
            FrameState& frame = session().frame;
            frame.in_screen_pass = false;
            frame.camera_changed();
            if (!ran)
                render_scene_hook.trampoline(host);
        });
}

HRESULT WINAPI hooked_present(IDirect3DDevice9* self, const RECT* source, const RECT* dest,
                              HWND dest_window_override, const RGNDATA* dirty_region)
{
    bool called_on = false;
    auto unhooked = [&] {
        return called_on ? D3D_OK : present_hook.trampoline(self, source, dest, dest_window_override, dirty_region);
    };
    return guarded(
        "Present",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            if (game != nullptr)
                note_game_running();  // no box from here on
            if (game == nullptr || !game->ready())
                return unhooked();
            FrameState& frame = s.frame;
            // The overlay is drawn over the composition: while it is shown
            // (and in the frame that hides it) no screen keeps last frame's.
            compose(*game, s.present_shared || s.calibration.state.on);
            watch_config_file(s);
            run_calibration(s, *game);
            draw_player_notice(s, *game);
            called_on = true;
            HRESULT result = present_down_the_chain(frame, *game);
            // The host starts its next frame on its own targets: those it had
            // at the start of this one, else the ones made for it. They are
            // not cleared: nothing drawn there is shown or read (the passes
            // draw into cleared screen targets; the host's own receive only
            // frames without passes).
            IDirect3DSurface9* own_target = frame.saved_render_target ? frame.saved_render_target : game->host_target.surface;
            IDirect3DSurface9* own_depth =
                frame.saved_depth_surface ? frame.saved_depth_surface : game->host_target.depth_surface;
            HRESULT given = self->SetRenderTarget(0, own_target);
            if (FAILED(given))
                log_failed_d3d_once("SetRenderTarget (the game's own again)", given);
            given = self->SetDepthStencilSurface(own_depth);
            if (FAILED(given))
                log_failed_d3d_once("SetDepthStencilSurface (the game's own again)", given);
            frame.release_frame_references();
            return result;
        },
        unhooked);
}

namespace {

// What the game's back buffer 0 is outside our Present's chain: the centre
// screen's target; nullptr where the device's own answer stands (another
// device, inside the chain, before the output exists).
IDirect3DSurface9* centre_back_buffer(const Session& s, const GameDevice* game, UINT index)
{
    if (game == nullptr || s.frame.in_present_chain || index != 0 || game->output_back_buffer == nullptr ||
        game->screen_targets.empty())
        return nullptr;
    return game->screen_targets[0].surface;
}

HRESULT hand_out(IDirect3DSurface9* surface, IDirect3DSurface9** back_buffer)
{
    surface->AddRef();
    *back_buffer = surface;
    return D3D_OK;
}

}  // namespace

HRESULT WINAPI hooked_get_back_buffer(IDirect3DDevice9* self, UINT swap_chain, UINT index, D3DBACKBUFFER_TYPE type,
                                      IDirect3DSurface9** back_buffer)
{
    auto unhooked = [&] { return get_back_buffer_hook.trampoline(self, swap_chain, index, type, back_buffer); };
    return guarded(
        "GetBackBuffer",
        [&] {
            Session& s = session();
            IDirect3DSurface9* centre = centre_back_buffer(s, s.game_device(self), index);
            if (centre == nullptr || swap_chain != 0 || back_buffer == nullptr)
                return unhooked();
            return hand_out(centre, back_buffer);
        },
        unhooked);
}

HRESULT WINAPI hooked_swap_chain_get_back_buffer(IDirect3DSwapChain9* self, UINT index, D3DBACKBUFFER_TYPE type,
                                                 IDirect3DSurface9** back_buffer)
{
    auto unhooked = [&] { return swap_chain_get_back_buffer_hook.trampoline(self, index, type, back_buffer); };
    return guarded(
        "GetSwapChain(0)->GetBackBuffer",
        [&] {
            Session& s = session();
            if (back_buffer == nullptr || s.device == nullptr || s.frame.in_present_chain)
                return unhooked();
            // Only the game's implicit swap chain; the references asked for go back at once.
            IDirect3DDevice9* owner = nullptr;
            if (FAILED(self->GetDevice(&owner)) || owner == nullptr)
                return unhooked();
            owner->Release();
            IDirect3DSurface9* centre = centre_back_buffer(s, s.game_device(owner), index);
            IDirect3DSwapChain9* implicit = nullptr;
            if (centre == nullptr || FAILED(owner->GetSwapChain(0, &implicit)) || implicit == nullptr)
                return unhooked();
            implicit->Release();
            return implicit == self ? hand_out(centre, back_buffer) : unhooked();
        },
        unhooked);
}

HRESULT WINAPI hooked_clear(IDirect3DDevice9* self, DWORD rect_count, const D3DRECT* rects, DWORD flags,
                            D3DCOLOR colour, float z, DWORD stencil)
{
    auto unhooked = [&] { return clear_hook.trampoline(self, rect_count, rects, flags, colour, z, stencil); };
    return guarded(
        "Clear",
        [&] {
            Session& s = session();
            const GameDevice* game = s.game_device(self);
            // The passes' own clears, and the host's inside them, go through untested.
            if (game == nullptr || s.frame.in_screen_pass || !clears_only_unshown_targets(self, *game, flags))
                return unhooked();
            return D3D_OK;
        },
        unhooked);
}

// rbr_rx sets its own render target through this function; sending it to the
// device keeps its drawing on the target the current pass bound.
HRESULT WINAPI hooked_rx_render_target(void*, DWORD index, IDirect3DSurface9* surface)
{
    return guarded(
        "rbr_rx render target",
        [&] {
            GameDevice* game = session().device.get();
            return game != nullptr ? game->device->SetRenderTarget(index, surface) : D3DERR_INVALIDCALL;
        },
        [] { return D3DERR_INVALIDCALL; });
}
