/*
 * Gives every simulated screen its own colour target and depth surface, draws the scene into each,
 * then copies them side by side into the host's wide target. The static array is filled by
 * create_reference_targets and read by run_reference_frame, so creation has to succeed before a
 * frame is run. Each screen's turn is put into the shared host state ahead of its scene calls.
 */
#include "reference.h"

#include <cmath>

#include "camera.h"
#include "host_runtime.h"
#include "overlay.h"
#include "scene.h"

namespace {

struct ScreenTargets {
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* depth = nullptr;
};
// parse_scenario caps the reference count at 5, which keeps every index into this array in range.
constexpr int most_screens = 5;
ScreenTargets screens[most_screens];

// The middle one of an odd number of screens, else the first.
int centre_of(int count)
{
    // 3 screens give 1 and 5 give 2; 4 have no middle one and give 0.
    return count % 2 == 1 ? count / 2 : 0;
}

// Left to right: each screen looks one centre's horizontal field of view
// further right than the one left of it.
float screen_turn(int screen, int count)
{
    if (count == 1)
        return 0.0f;
    double v = vertical_fov_radians(host.game.fov);
    // Widens the half angle by the aspect ratio. At 640x360 a vertical 60 degrees gives 2 *
    // atan(0.577 * 1.778), about 91.5 degrees, so three screens turn by -91.5, 0 and 91.5.
    double hfov = 2.0 * std::atan(std::tan(v / 2.0) * host.scenario.width / host.scenario.height) * 180.0 / 3.14159265358979323846;
    return float((screen - centre_of(count)) * hfov);
}

}  // namespace

bool create_reference_targets()
{
    const Scenario& s = host.scenario;
    for (int i = 0; i < s.reference; ++i) {
        if (FAILED(host.device->CreateRenderTarget(UINT(s.width), UINT(s.height), D3DFMT_X8R8G8B8,
                                                   D3DMULTISAMPLE_NONE, 0, FALSE, &screens[i].target, nullptr)) ||
            FAILED(host.device->CreateDepthStencilSurface(UINT(s.width), UINT(s.height), D3DFMT_D24S8,
                                                          D3DMULTISAMPLE_NONE, 0, TRUE, &screens[i].depth, nullptr)))
            return false;
    }
    return true;
}

HRESULT run_reference_frame(bool skip_scene)
{
    const Scenario& s = host.scenario;
    IDirect3DDevice9* d = host.device;
    int count = s.reference, centre = centre_of(count);
    d->BeginScene();
    for (int i = 0; i < count; ++i) {
        d->SetRenderTarget(0, screens[i].target);
        d->SetDepthStencilSurface(screens[i].depth);
        d->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, D3DCOLOR_XRGB(24, 24, 24), 1.0f, 0);
        host.scene_turn = screen_turn(i, count);
        // With skip_scene set the screens are still cleared, given their HUD, copied and
        // presented.
        for (int call = 0; call < s.scene_calls && !skip_scene; ++call)
            call_render_scene();
        if (i == centre)
            draw_overlay_rects({{float(hud_left), float(hud_top), float(hud_right), float(hud_bottom)}},
                               0xFF000000u | (hud_color.r << 16) | (hud_color.g << 8) | hud_color.b);
    }
    // Otherwise the last screen's turn would outlast the frame.
    host.scene_turn = 0.0f;
    d->SetRenderTarget(0, host.host_render_target);
    for (int i = 0; i < count; ++i) {
        // With 640x360 screens, screen 1 fills x 640 to 1280; source and destination sizes match,
        // so no filter is needed.
        RECT place = {i * s.width, 0, (i + 1) * s.width, s.height};
        d->StretchRect(screens[i].target, nullptr, host.host_render_target, &place, D3DTEXF_NONE);
    }
    d->EndScene();
    return d->Present(nullptr, nullptr, nullptr, nullptr);
}
