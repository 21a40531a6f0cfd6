#include "device/device_resources.h"

#include <cstdio>
#include <string>

#include "frame/render_flow.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

namespace {

std::string hex(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// Multisampling costs most on the side screens, which the switch spares.
D3DMULTISAMPLE_TYPE screen_multisample(const Config& config, std::size_t screen, D3DMULTISAMPLE_TYPE host_type)
{
    return screen > 0 && config.anti_alias_center_screen_only ? D3DMULTISAMPLE_NONE : host_type;
}

void cooperate_with_rbr_rx(Session& s, HWND focus_window)
{
    if (rx_render_target_hook.target != nullptr)
        return;  // a reset or second device keeps the redirect already in place
    s.rbr_rx = find_rbr_rx();
    if (s.rbr_rx.render_target_function == 0)
        return;
    auto function = reinterpret_cast<void*>(s.rbr_rx.render_target_function);
    hook_scope(focus_window, [&] { install_hook(function, &hooked_rx_render_target, rx_render_target_hook); });
}

// Creates both surfaces of one screen into the two slots; true when both were made.
bool create_render_target(IDirect3DDevice9* device, IDirect3DSurface9** surface, IDirect3DSurface9** depth_surface,
                          D3DFORMAT format, D3DFORMAT depth_format, D3DMULTISAMPLE_TYPE multisample, uint32_t width,
                          uint32_t height)
{
    debug_log("create_render_target: surface: " + hex(surface) + " depth_surface: " + hex(depth_surface) +
              " fmt: " + std::to_string(int32_t(format)) + " depth_fmt: " + std::to_string(int32_t(depth_format)) +
              " msaa: " + std::to_string(int32_t(multisample)) + " w: " + std::to_string(width) +
              " h: " + std::to_string(height));
    HRESULT target = device->CreateRenderTarget(width, height, format, multisample, 0, FALSE, surface, nullptr);
    HRESULT depth =
        device->CreateDepthStencilSurface(width, height, depth_format, multisample, 0, TRUE, depth_surface, nullptr);
    if (FAILED(target) || FAILED(depth)) {
        debug_log("D3D initialization failed: CreateRenderTarget");
        return false;
    }
    return true;
}

}  // namespace

HRESULT create_screen_resources(Session& s, GameDevice& game, D3DPRESENT_PARAMETERS& params)
{
    resolve_screens(s.config, int32_t(params.BackBufferWidth), int32_t(params.BackBufferHeight), 0.0f,
                    s.frame.game_mode, game.screens);
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    game.screen_targets.resize(screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
        create_render_target(game.device, &game.screen_targets[i].surface, &game.screen_targets[i].depth_surface,
                             params.BackBufferFormat, params.AutoDepthStencilFormat,
                             screen_multisample(s.config, i, params.MultiSampleType), uint32_t(screens[0].w),
                             uint32_t(screens[0].h));
    }

    game.host_width = params.BackBufferWidth;
    game.host_height = params.BackBufferHeight;
    params.hDeviceWindow = game.window;
    params.BackBufferWidth = game.screens.output_width;
    params.BackBufferHeight = game.screens.output_height;
    game.handed_width = params.BackBufferWidth;
    game.handed_height = params.BackBufferHeight;
    HRESULT result = game.device->CreateAdditionalSwapChain(&params, &game.output_swap_chain);
    if (FAILED(result)) {
        debug_log("D3D initialization failed: CreateAdditionalSwapChain");
        return result;
    }
    cooperate_with_rbr_rx(s, game.window);
    return result;
}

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
