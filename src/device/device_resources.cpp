#include "device/device_resources.h"

#include <cstdio>
#include <string>

#include "core/config.h"
#include "core/layout.h"
#include "frame/detours.h"
#include "frame/device_state.h"
#include "frame/render_state.h"
#include "hooks/hook.h"
#include "hooks/hook_records.h"
#include "host/rbr_rx.h"
#include "log/log.h"

namespace {

// The size the host asked for and the wide size we wrote back in its place.
UINT host_width = 0, host_height = 0;
UINT handed_width = 0, handed_height = 0;

std::string hex(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// Multisampling costs most on the side screens, which the switch spares.
D3DMULTISAMPLE_TYPE screen_multisample(std::size_t screen, D3DMULTISAMPLE_TYPE host_type)
{
    return screen > 0 && current_config.anti_alias_center_screen_only ? D3DMULTISAMPLE_NONE : host_type;
}

void cooperate_with_rbr_rx(HWND focus_window)
{
    HMODULE rx = GetModuleHandleA("Plugins\\rbr_rx.dll");  // only when the host loaded it
    if (rx == nullptr || rx_render_target_hook.target != nullptr)
        return;  // a reset or second device keeps the redirect already in place
    auto base = reinterpret_cast<uintptr_t>(rx);
    rx_btb_flag = reinterpret_cast<const volatile uint8_t*>(base + rx_btb_flag_offset);
    auto function = reinterpret_cast<void*>(
        static_cast<uintptr_t>(*reinterpret_cast<const uint32_t*>(base + rx_render_target_cell_offset)));
    hook_scope(focus_window, [&] { install_hook(function, &hooked_rx_render_target, rx_render_target_hook); });
}

}  // namespace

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

HRESULT create_screen_resources(D3DPRESENT_PARAMETERS& params, HWND focus_window)
{
    const std::vector<ScreenConfig>& screens = current_config.screens;
    screen_targets.resize(screens.size());
    for (std::size_t i = 0; i < screens.size(); ++i) {
        create_render_target(device, &screen_targets[i].surface, &screen_targets[i].depth_surface,
                             params.BackBufferFormat, params.AutoDepthStencilFormat,
                             screen_multisample(i, params.MultiSampleType), uint32_t(screens[0].w),
                             uint32_t(screens[0].h));
    }

    host_width = params.BackBufferWidth;
    host_height = params.BackBufferHeight;
    params.hDeviceWindow = focus_window;
    params.BackBufferWidth = output_width(screens);
    params.BackBufferHeight = uint32_t(screens[0].h);
    handed_width = params.BackBufferWidth;
    handed_height = params.BackBufferHeight;
    HRESULT result = device->CreateAdditionalSwapChain(&params, &output_swap_chain);
    if (FAILED(result)) {
        debug_log("D3D initialization failed: CreateAdditionalSwapChain");
        return result;
    }
    cooperate_with_rbr_rx(focus_window);
    return result;
}

void release_screen_resources()
{
    release_frame_references();
    for (ScreenTarget& target : screen_targets) {
        if (target.surface != nullptr)
            target.surface->Release();
        if (target.depth_surface != nullptr)
            target.depth_surface->Release();
        target = {};
    }
    if (output_swap_chain != nullptr)
        output_swap_chain->Release();
    output_swap_chain = nullptr;
}

void restore_host_size(D3DPRESENT_PARAMETERS& params)
{
    if (handed_width == 0)
        return;
    if (params.BackBufferWidth == handed_width && params.BackBufferHeight == handed_height) {
        params.BackBufferWidth = host_width;
        params.BackBufferHeight = host_height;
    }
    // Windowed, a zero takes the window's client size, and the window is ours
    // now: as wide as all screens.
    if (params.Windowed && params.BackBufferWidth == 0)
        params.BackBufferWidth = host_width;
    if (params.Windowed && params.BackBufferHeight == 0)
        params.BackBufferHeight = host_height;
}
