#include <cassert>

#include "core/projection.h"
#include "frame/camera_cache.h"
#include "frame/render_state.h"
#include "host/host_layout.h"
#include "host/rbr_rx.h"

std::optional<int32_t> current_screen;
bool in_screen_pass = false;
bool pass_has_screen = false;

glm::mat4 screen_projections[max_screens] = {glm::mat4(0.0f), glm::mat4(0.0f), glm::mat4(0.0f)};
glm::mat4 game_projection(0.0f);
glm::mat4 game_projection_inverse(0.0f);
bool game_projection_invertible = false;

uint32_t camera_generation = 1;

void camera_changed()
{
    ++camera_generation;
}

void set_game_mode(int32_t mode)
{
    if (mode != game_mode) {
        game_mode = mode;
        camera_changed();  // game mode 3 pitches the view
    }
}

bool camera_available()
{
    return !in_screen_pass || (current_screen.has_value() && pass_has_screen);
}

glm::mat4 screen_rotation()
{
    if (!in_screen_pass || !current_screen)
        return glm::mat4(1.0f);
    const ScreenConfig& screen = current_config.screens[std::size_t(*current_screen)];
    return yaw_rotation(screen_yaw(screen.angle, screen.yaw_offset, *current_screen), mode_view_adjustment(game_mode));
}

glm::mat4 screen_translation()
{
    if (!in_screen_pass || !current_screen)
        return glm::mat4(1.0f);
    const ScreenConfig& screen = current_config.screens[std::size_t(*current_screen)];
    return screen_shift(screen.translatex, screen.translatey, screen.translatez);
}

void update_projections(HostGame& host_game)
{
    // The host fills its camera late; never read through a null link.
    float fov = 0.0f;
    if (!read_host_fov(host_game, fov) || host_game.view_widener == 0)
        return;
    if (fov == 0.0f)
        return;
    std::vector<ScreenConfig>& screens = current_config.screens;
    assert(screens.size() <= max_screens);  // loading keeps three
    float v = vertical_fov(fov, game_mode);
    float zn = clamp_near_plane(host_game.near_plane);
    host_game.near_plane = zn;
    int32_t w0 = screens[0].w;
    int32_t h0 = screens[0].h;
    for (std::size_t i = 0; i < screens.size() && i < max_screens; ++i) {
        screen_projections[i] = screen_projection(v, screens[i].fov, zn, w0, h0);
        if (i != 0)
            screens[i].yaw_offset = side_yaw_offset(v, w0, h0);
    }
    camera_changed();
    if (!is_btb_stage())
        widen_host_view(host_game, fov);
}
