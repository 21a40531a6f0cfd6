#include "frame/camera.h"

#include <cmath>
#include <numbers>
#include <string>

#include "core/angles.h"
#include "core/plain_screens.h"
#include "core/projection.h"
#include "core/toml_edit.h"
#include "host/camera_block.h"
#include "host/host_game.h"
#include "host/view_widening.h"
#include "log/log.h"

namespace {

glm::mat4 turn_of(const FrameState& frame, const GameDevice& game, std::size_t index)
{
    const ResolvedScreens& screens = game.screens;
    const ScreenConfig& screen = screens.screens[index];
    float yaw = screens.rig.on ? rig_screen_yaw(screens.rig, screens.screens, index)
                               : screen_yaw(screen.angle, screens.yaw_offset[index], int32_t(index));
    glm::mat4 adjustment = mode_view_adjustment(frame.game_mode);
    if (screens.rig.on && frame.eye_offset != glm::dvec3(0.0)) {
        // The tracked eye moves in the driver's view space, before the monitor's turn.
        glm::vec3 eye(frame.eye_offset * world_units_per_mm);
        adjustment = screen_shift(-eye.x, -eye.y, -eye.z) * adjustment;
    }
    glm::mat4 rotation = yaw_rotation(yaw, adjustment);
    return screen_shift(screen.translatex, screen.translatey, screen.translatez) * rotation;
}

// The current screen's camera: identities outside the passes.
glm::mat4 screen_turn(const FrameState& frame, const GameDevice& game)
{
    if (!frame.in_screen_pass || !frame.current_screen)
        return glm::mat4(1.0f);
    return turn_of(frame, game, std::size_t(*frame.current_screen));
}

// Once per solution: whether the monitors now size the pictures, or why not.
void report_rig(ResolvedRig& rig)
{
    if (rig.reported)
        return;
    rig.reported = true;
    if (rig.on)
        debug_log("Rig: the field of view follows the monitors; the game's FOV setting and each screen's fov "
                  "no longer size the pictures");
    else if (!rig.error.empty() && rig.keys.unusable.empty())  // that one is told with the file's other values
        debug_log("Rig ignored: " + rig.error);
}

}  // namespace

glm::mat4 screen_camera(const FrameState& frame, const GameDevice& game, std::size_t index)
{
    // An index past the configured screens gives the zero matrix, which is no valid camera; the
    // check also guards the table read below.
    if (index >= game.screens.screens.size())
        return glm::mat4(0.0f);
    // Calls turn_of directly because screen_turn gives the identity once the passes have ended.
    return frame.screen_projections[index] * turn_of(frame, game, index);
}

void set_game_mode(FrameState& frame, int32_t mode)
{
    if (mode != frame.game_mode) {
        frame.game_mode = mode;
        frame.camera_changed();  // game mode 3 pitches the view
    }
}

bool camera_available(const FrameState& frame)
{
    // current_screen keeps its value from the previous pass, so it alone can't show that this pass
    // bound its targets.
    return !frame.in_screen_pass || (frame.current_screen.has_value() && frame.pass_has_screen);
}

const CameraProducts& camera_products(FrameState& frame, const GameDevice& game)
{
    CameraProducts& products = frame.products;
    if (products.generation == frame.camera_generation)
        return products;
    products.projection = frame.screen_projections[frame.current_screen.value_or(0)];
    products.turn = screen_turn(frame, game);
    products.c0_usable = frame.game_projection_invertible;
    // Transposed factors multiply in reverse: the host's (P·V·W)ᵀ times this gives
    // (P'·turn·P⁻¹·P·V·W)ᵀ, so P cancels out and the screen's P' takes its place.
    if (products.c0_usable)
        products.c0_transposed = glm::transpose(products.projection * products.turn * frame.game_projection_inverse);
    products.c20_transposed = glm::transpose(products.turn);
    products.generation = frame.camera_generation;
    return products;
}

namespace {

// A screen's fov that brings the game's vertical field of view to 0 or half a
// turn gives no picture: the game's own is used instead, said once for as
// long as it lasts.
double usable_fov(FrameState& frame, std::size_t screen, double fov, float v)
{
    double total = double(float(fov) + v);
    bool usable = total > 0 && total < std::numbers::pi;
    if (!usable && !frame.fov_told[screen])
        debug_log("Wraparc.toml: screen " + std::to_string(screen) + ": \"fov\" = " + toml_number_text(fov) +
                  " makes a vertical field of view of " +
                  std::to_string(int(std::lround(total * degrees_per_radian))) + " degrees; the plugin uses 0");
    frame.fov_told[screen] = !usable;
    return usable ? fov : 0.0;
}

}  // namespace

void update_projections(Session& s, GameDevice& game, HostGame& host_game)
{
    // The host fills its camera late; never read through a null link.
    float fov = 0.0f;
    if (!read_host_fov(s.camera_chain, s.host, host_game, fov) || host_game.view_widener == 0)
        return;
    if (fov == 0.0f)
        return;
    FrameState& frame = s.frame;
    resolve_screens(s.config, int32_t(game.host_width), int32_t(game.host_height), fov, frame.game_mode,
                    game.screens);
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    float v = vertical_fov(fov, frame.game_mode);
    float zn = clamp_near_plane(host_game.near_plane);
    host_game.near_plane = zn;
    const ResolvedRig& rig = game.screens.rig;
    for (std::size_t i = 0; i < screens.size(); ++i) {
        if (rig.on) {
            // The monitor stays, the eye moves: its frustum is solved again from the eye.
            frame.screen_projections[i] =
                rig_projection(frame.eye_offset == glm::dvec3(0.0) ? rig.target[i]
                                                                   : extents_from_eye(rig.geometry[i], frame.eye_offset),
                               zn, far_plane);
            continue;
        }
        double screen_fov = usable_fov(frame, i, screens[i].fov, v);
        frame.screen_projections[i] =
            centre_shaped(screens, i) ? screen_projection(v, screen_fov, zn, screens[0].w, screens[0].h)
                                      : rig_projection(plain_extents(v, screen_fov, screens, i), zn, far_plane);
    }
    frame.camera_changed();
    report_rig(game.screens.rig);
    if (!s.rbr_rx.btb_stage())
        widen_host_view(s.widening, s.host, host_game, fov, rig.on ? float(rig.widened_fov) : plain_widened_fov);
}
