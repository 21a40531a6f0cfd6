#include "device/device_resources.h"

#include <cstdio>
#include <string>

#include "frame/render_flow.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "log/log.h"

namespace {

// Multisampling costs most on the side screens, which the switch spares. A
// scaled screen gets none: StretchRect resolves a multisampled surface only
// at its own size, not stretched.
D3DMULTISAMPLE_TYPE screen_multisample(const Config& config, const ScreenConfig& screen, std::size_t index,
                                       D3DMULTISAMPLE_TYPE host_type)
{
    if (scaled(screen))
        return D3DMULTISAMPLE_NONE;
    return index > 0 && config.anti_alias_center_screen_only ? D3DMULTISAMPLE_NONE : host_type;
}

void cooperate_with_rbr_rx(Session& s, HWND focus_window)
{
    s.rbr_rx = find_rbr_rx();
    if (s.rbr_rx.render_target_function == 0)
        return;
    auto function = reinterpret_cast<void*>(s.rbr_rx.render_target_function);
    // A Reset or a second device keeps the redirect in place, or does not try again.
    hook_scope(focus_window, [&] { install_once(function, &hooked_rx_render_target, rx_render_target_hook); });
}

// A scaled screen's colour target as a render-target texture, drawn into the
// output as a quad; false when the device makes none (the screen then gets a
// plain target, stretched by StretchRect).
bool create_target_texture(IDirect3DDevice9* device, ScreenTarget& target, D3DFORMAT format, uint32_t width,
                           uint32_t height)
{
    if (FAILED(device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                     &target.texture, nullptr))) {
        target.texture = nullptr;
        debug_log("Scaled screen: no render-target texture; its picture is stretched by StretchRect");
        return false;
    }
    if (SUCCEEDED(target.texture->GetSurfaceLevel(0, &target.surface)))
        return true;
    target.surface = nullptr;
    target.texture->Release();
    target.texture = nullptr;
    return false;
}

// Creates both surfaces of one screen; true when both were made.
bool create_render_target(IDirect3DDevice9* device, ScreenTarget& target, bool as_texture, D3DFORMAT format,
                          D3DFORMAT depth_format, D3DMULTISAMPLE_TYPE multisample, uint32_t width, uint32_t height)
{
    bool texture = as_texture && create_target_texture(device, target, format, width, height);
    debug_log(std::string("create_render_target: ") + (texture ? "texture " : "") + "fmt: " +
              std::to_string(int32_t(format)) + " depth_fmt: " + std::to_string(int32_t(depth_format)) +
              " msaa: " + std::to_string(int32_t(multisample)) + " w: " + std::to_string(width) +
              " h: " + std::to_string(height));
    HRESULT colour = texture ? D3D_OK
                             : device->CreateRenderTarget(width, height, format, multisample, 0, FALSE, &target.surface,
                                                          nullptr);
    HRESULT depth = device->CreateDepthStencilSurface(width, height, depth_format, multisample, 0, TRUE,
                                                      &target.depth_surface, nullptr);
    if (FAILED(colour) || FAILED(depth)) {
        debug_log("D3D initialization failed: CreateRenderTarget");
        return false;
    }
    return true;
}

}  // namespace

std::string d3d_error_text(HRESULT result)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(result));
    return text;
}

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

std::string create_screen_resources(Session& s, GameDevice& game, const D3DPRESENT_PARAMETERS& made)
{
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    game.screen_targets.resize(screens.size());
    auto w = uint32_t(screens[0].w), h = uint32_t(screens[0].h);
    for (std::size_t i = 0; i < screens.size(); ++i) {
        ScreenTarget& target = game.screen_targets[i];
        TargetSize size = target_size(screens[i]);
        // Scaled targets have no multisampling, so they can be textures.
        if (!create_render_target(game.device, target, scaled(screens[i]), made.BackBufferFormat,
                                  made.AutoDepthStencilFormat, screen_multisample(s.config, screens[i], i, made.MultiSampleType),
                                  size.width, size.height)) {
            game.release_resources();
            return "a screen's render target and depth surface could not be made";
        }
    }
    HRESULT result = game.device->CreateRenderTarget(w, h, made.BackBufferFormat, made.MultiSampleType, 0, FALSE,
                                                     &game.host_target.surface, nullptr);
    if (SUCCEEDED(result))
        result = game.device->CreateDepthStencilSurface(w, h, made.AutoDepthStencilFormat, made.MultiSampleType, 0,
                                                        TRUE, &game.host_target.depth_surface, nullptr);
    if (SUCCEEDED(result))
        result = game.device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &game.output_back_buffer);
    if (FAILED(result)) {
        debug_log("D3D initialization failed: CreateRenderTarget");
        game.release_resources();
        return "Direct3D error " + d3d_error_text(result);
    }
    game.device->SetRenderTarget(0, game.host_target.surface);
    game.device->SetDepthStencilSurface(game.host_target.depth_surface);
    cooperate_with_rbr_rx(s, game.window);
    return {};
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

void hand_back_parameters(GameDevice& game, D3DPRESENT_PARAMETERS& params, const D3DPRESENT_PARAMETERS& own,
                          const D3DPRESENT_PARAMETERS* wide)
{
    params = own;
    game.host_width = own.BackBufferWidth;
    game.host_height = own.BackBufferHeight;
    if (wide != nullptr) {
        params.BackBufferWidth = wide->BackBufferWidth;
        params.BackBufferHeight = wide->BackBufferHeight;
        params.hDeviceWindow = wide->hDeviceWindow;
    }
    game.handed_width = params.BackBufferWidth;
    game.handed_height = params.BackBufferHeight;
}

void note_fullscreen_request(const D3DPRESENT_PARAMETERS& game)
{
    if (!game.Windowed)
        debug_log("Exclusive fullscreen asked: the device is made windowed and the window a borderless popup "
                  "over the screens");
}
