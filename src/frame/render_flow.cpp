// One host frame becomes one pass per screen, each into that screen's own
// targets; Present composes them side by side into the wide swap chain.
#include <windows.h>

#include "core/half_rate.h"
#include "core/layout.h"
#include "frame/detours.h"
#include "frame/device_state.h"
#include "frame/render_state.h"
#include "hooks/hook_records.h"
#include "host/host_game.h"
#include "host/rbr_rx.h"
#include "log/log.h"

namespace {

IDirect3DSurface9* saved_render_target = nullptr;
IDirect3DSurface9* saved_depth_surface = nullptr;
int32_t half_rate_skip = 1;
bool window_placed = false;

constexpr DWORD clear_all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;

// Before the device exists, after a failed Reset, or while the device is lost,
// the host's frames pass straight through.
bool resources_ready()
{
    return device != nullptr && output_swap_chain != nullptr && !screen_targets.empty() &&
           !current_config.screens.empty() && device->TestCooperativeLevel() == D3D_OK;
}

void clear_bound_targets()
{
    if (FAILED(device->Clear(0, nullptr, clear_all, 0, 1.0f, 0)))
        debug_log("Failed to clear surface");
}


void place_window()
{
    D3DPRESENT_PARAMETERS params = {};
    output_swap_chain->GetPresentParameters(&params);
    const ScreenConfig& leftmost = current_config.screens[leftmost_screen(current_config.screens)];
    SetWindowPos(device_window, nullptr, leftmost.x, 0, int(params.BackBufferWidth), int(params.BackBufferHeight),
                 SWP_NOOWNERZORDER | SWP_FRAMECHANGED);
}

bool prepare_frame(HostGame& host_game)
{
    if (!window_placed) {
        place_window();
        window_placed = true;
    }
    set_game_mode(host_game.game_mode);
    find_camera_block();
    if (host_game.inhibit != 0)
        return false;
    switch (game_mode) {
    case 1: case 2: case 3: case 8: case 10:
        update_projections(host_game);
        break;
    default:
        break;  // the table keeps its last contents
    }
    return true;
}

void select_screen(int32_t index, bool clear)
{
    const ScreenTarget& target = screen_targets[std::size_t(index)];
    if (target.surface == nullptr || target.depth_surface == nullptr)
        return;
    // SetRenderTarget resets the viewport to the whole target.
    if (FAILED(device->SetRenderTarget(0, target.surface)))
        debug_log("Failed to set render target");
    if (FAILED(device->SetDepthStencilSurface(target.depth_surface)))
        debug_log("Failed to set depth surface");
    if (clear)
        clear_bound_targets();
    current_screen = index;
    pass_has_screen = true;
    camera_changed();
}

}  // namespace

// References are taken once per frame and given back once; a frame may lack
// either half (Present without a scene, a scene without Present).
void release_frame_references()
{
    if (saved_render_target != nullptr)
        saved_render_target->Release();
    if (saved_depth_surface != nullptr)
        saved_depth_surface->Release();
    saved_render_target = nullptr;
    saved_depth_surface = nullptr;
}

void replace_window()
{
    window_placed = false;
}

void __thiscall hooked_render_scene(void* host)
{
    if (!resources_ready()) {
        render_scene_hook.trampoline(host);
        return;
    }
    HostGame& host_game = *static_cast<HostGame*>(host);
    bool draw = prepare_frame(host_game);

    release_frame_references();  // a previous frame that never reached Present
    if (FAILED(device->GetRenderTarget(0, &saved_render_target))) {
        saved_render_target = nullptr;
        debug_log("Could not get render original target");
    }
    if (FAILED(device->GetDepthStencilSurface(&saved_depth_surface))) {
        saved_depth_surface = nullptr;
        debug_log("Could not get render original depth stencil surface");
    }
    if (!draw)
        return;

    auto count = int32_t(current_config.screens.size());
    in_screen_pass = true;
    camera_changed();
    for (int32_t i = 0; i < count; ++i) {
        if (half_rate_leaves_out(i, half_rate_skip, current_config, is_btb_stage()))
            continue;
        pass_has_screen = false;
        select_screen(i, true);
        render_scene_hook.trampoline(host);
    }
    half_rate_skip = half_rate_skip == 2 ? 1 : 2;
    // Whatever the host draws until Present (HUD, menus, other plugins) lands on the centre screen.
    select_screen(0, false);
    in_screen_pass = false;
    camera_changed();
}

// rbr_rx sets its own render target through this function; sending it to the
// device keeps its drawing on the target the current pass bound.
HRESULT WINAPI hooked_rx_render_target(void*, DWORD index, IDirect3DSurface9* surface)
{
    return device->SetRenderTarget(index, surface);
}

HRESULT WINAPI hooked_present(IDirect3DDevice9* self, const RECT* source, const RECT* dest,
                              HWND dest_window_override, const RGNDATA* dirty_region)
{
    if (self != device || !resources_ready())
        return present_hook.trampoline(self, source, dest, dest_window_override, dirty_region);

    // The host starts its next frame on its own, cleared targets.
    if (saved_render_target != nullptr) {
        if (FAILED(device->SetRenderTarget(0, saved_render_target)))
            debug_log("Failed to reset render target to original");
        if (saved_depth_surface != nullptr && FAILED(device->SetDepthStencilSurface(saved_depth_surface)))
            debug_log("Failed to reset depth stencil surface to original");
        clear_bound_targets();
    }

    IDirect3DSurface9* back_buffer = nullptr;
    output_swap_chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    if (back_buffer != nullptr) {
        const std::vector<ScreenConfig>& screens = current_config.screens;
        int32_t offset = composition_offset(screens);
        for (std::size_t i = 0; i < screens.size() && i < screen_targets.size(); ++i) {
            if (screen_targets[i].surface == nullptr)
                continue;
            PixelRect from = source_rect(screens[i]);
            PixelRect to = dest_rect(screens[i], offset);
            RECT source_rect_ = {from.left, from.top, from.right, from.bottom};
            RECT dest_rect_ = {to.left, to.top, to.right, to.bottom};
            device->StretchRect(screen_targets[i].surface, &source_rect_, back_buffer, &dest_rect_, D3DTEXF_NONE);
        }
        back_buffer->Release();
    }
    HRESULT result = output_swap_chain->Present(nullptr, nullptr, nullptr, nullptr, 0);
    release_frame_references();
    return result;
}
