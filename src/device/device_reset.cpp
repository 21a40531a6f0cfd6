// Alt-tab and resolution changes reset the device. Direct3D 9 refuses a Reset
// while any default-pool resource lives, so ours go first and come back after.
#include "core/config.h"
#include "core/layout.h"
#include "device/device_detours.h"
#include "device/device_resources.h"
#include "frame/device_state.h"
#include "frame/render_state.h"
#include "hooks/hook_records.h"
#include "log/log.h"

namespace {

// The file's sizes completed again for the new back buffer.
void complete_sizes_for(int32_t width, int32_t height)
{
    std::vector<ScreenConfig>& screens = current_config.screens;
    for (std::size_t i = 0; i < screens.size() && i < saved_config.screens.size(); ++i) {
        screens[i].w = saved_config.screens[i].w;
        screens[i].h = saved_config.screens[i].h;
    }
    complete_screen_sizes(screens, width, height);
    camera_changed();
}

}  // namespace

HRESULT WINAPI hooked_reset(IDirect3DDevice9* self, D3DPRESENT_PARAMETERS* params)
{
    if (self != device || params == nullptr)
        return reset_hook.trampoline(self, params);
    release_screen_resources();
    restore_host_size(*params);
    HRESULT result = reset_hook.trampoline(self, params);
    if (FAILED(result)) {
        debug_log("Reset failed: frames pass straight through until a Reset succeeds");
        return result;
    }
    std::vector<ScreenConfig>& screens = current_config.screens;
    int32_t old_width = screens.empty() ? 0 : int32_t(output_width(screens));
    int32_t old_height = screens.empty() ? 0 : screens[0].h;
    complete_sizes_for(int32_t(params->BackBufferWidth), int32_t(params->BackBufferHeight));
    // The device itself is fine: a missing swap chain only means single-screen frames.
    create_screen_resources(*params, device_window);
    if (int32_t(output_width(screens)) != old_width || screens[0].h != old_height)
        replace_window();
    return result;
}
