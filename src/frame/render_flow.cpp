// One host frame becomes one pass per screen, each into that screen's own
// targets; Present composes them side by side into the wide swap chain.
#include "frame/render_flow.h"

#include <windows.h>

#include "frame/camera.h"
#include "hooks/guard.h"
#include "hooks/hook_records.h"
#include "host/camera_block.h"
#include "log/log.h"

namespace {

constexpr DWORD clear_all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

void clear_bound_targets(IDirect3DDevice9* device)
{
    if (FAILED(device->Clear(0, nullptr, clear_all, 0, 1.0f, 0)))
        debug_log("Failed to clear surface");
}

void place_window(const GameDevice& game)
{
    D3DPRESENT_PARAMETERS params = {};
    game.output_swap_chain->GetPresentParameters(&params);
    const ScreenConfig& leftmost = game.screens.screens[leftmost_screen(game.screens.screens)];
    SetWindowPos(game.window, nullptr, leftmost.x, 0, int(params.BackBufferWidth), int(params.BackBufferHeight),
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

bool prepare_frame(Session& s, GameDevice& game, HostGame& host_game)
{
    FrameState& frame = s.frame;
    if (!frame.window_placed) {
        place_window(game);
        frame.window_placed = true;
    }
    set_game_mode(frame, host_game.game_mode);
    find_camera_block(s.host);
    if (host_game.inhibit != 0)
        return false;
    switch (frame.game_mode) {
    case 1: case 2: case 3: case 8: case 10:
        update_projections(s, game, host_game);
        break;
    default:
        break;  // the table keeps its last contents
    }
    return true;
}

void select_screen(FrameState& frame, const GameDevice& game, int32_t index, bool clear)
{
    const ScreenTarget& target = game.screen_targets[std::size_t(index)];
    if (target.surface == nullptr || target.depth_surface == nullptr)
        return;
    // SetRenderTarget resets the viewport to the whole target.
    if (FAILED(game.device->SetRenderTarget(0, target.surface)))
        debug_log("Failed to set render target");
    if (FAILED(game.device->SetDepthStencilSurface(target.depth_surface)))
        debug_log("Failed to set depth surface");
    if (clear)
        clear_bound_targets(game.device);
    frame.current_screen = index;
    frame.pass_has_screen = true;
    frame.camera_changed();
}

// Returns whether the host's scene function ran.
bool render_screens(Session& s, GameDevice& game, void* host)
{
    FrameState& frame = s.frame;
    HostGame& host_game = *static_cast<HostGame*>(host);
    bool draw = prepare_frame(s, game, host_game);

    frame.release_frame_references();  // a previous frame that never reached Present
    if (FAILED(game.device->GetRenderTarget(0, &frame.saved_render_target))) {
        frame.saved_render_target = nullptr;
        debug_log("Could not get render original target");
    }
    if (FAILED(game.device->GetDepthStencilSurface(&frame.saved_depth_surface))) {
        frame.saved_depth_surface = nullptr;
        debug_log("Could not get render original depth stencil surface");
    }
    if (!draw)
        return true;  // an inhibited frame draws nothing

    auto count = int32_t(game.screens.screens.size());
    bool btb = s.rbr_rx.btb_stage();
    bool ran = false;
    frame.in_screen_pass = true;
    frame.camera_changed();
    for (int32_t i = 0; i < count; ++i) {
        if (half_rate_leaves_out(i, frame.half_rate_skip, s.config, btb))
            continue;
        frame.pass_has_screen = false;
        select_screen(frame, game, i, true);
        ran = true;
        render_scene_hook.trampoline(host);
    }
    frame.half_rate_skip = frame.half_rate_skip == 2 ? 1 : 2;
    // Whatever the host draws until Present (HUD, menus, other plugins) lands on the centre screen.
    select_screen(frame, game, 0, false);
    frame.in_screen_pass = false;
    frame.camera_changed();
    return ran;
}

void compose(const GameDevice& game)
{
    IDirect3DSurface9* back_buffer = nullptr;
    game.output_swap_chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    if (back_buffer == nullptr)
        return;
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    int32_t offset = composition_offset(screens);
    for (std::size_t i = 0; i < screens.size() && i < game.screen_targets.size(); ++i) {
        if (game.screen_targets[i].surface == nullptr)
            continue;
        PixelRect from = source_rect(screens[i]);
        PixelRect to = dest_rect(screens[i], offset);
        RECT source = {from.left, from.top, from.right, from.bottom};
        RECT dest = {to.left, to.top, to.right, to.bottom};
        game.device->StretchRect(game.screen_targets[i].surface, &source, back_buffer, &dest, D3DTEXF_NONE);
    }
    back_buffer->Release();
}

}  // namespace

void __thiscall hooked_render_scene(void* host)
{
    bool ran = false;
    guarded(
        "RenderScene",
        [&] {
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
    auto unhooked = [&] { return present_hook.trampoline(self, source, dest, dest_window_override, dirty_region); };
    return guarded(
        "Present",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            if (game == nullptr || !game->ready())
                return unhooked();
            FrameState& frame = s.frame;
            // The host starts its next frame on its own, cleared targets.
            if (frame.saved_render_target != nullptr) {
                if (FAILED(self->SetRenderTarget(0, frame.saved_render_target)))
                    debug_log("Failed to reset render target to original");
                if (frame.saved_depth_surface != nullptr && FAILED(self->SetDepthStencilSurface(frame.saved_depth_surface)))
                    debug_log("Failed to reset depth stencil surface to original");
                clear_bound_targets(self);
            }
            compose(*game);
            HRESULT result = game->output_swap_chain->Present(nullptr, nullptr, nullptr, nullptr, 0);
            frame.release_frame_references();
            return result;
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
