// Per-frame render state shared by the pass loop and the camera rewriting.
#pragma once

#include <cstdint>
#include <optional>

#include <glm/glm.hpp>

#include "core/config.h"
#include "host/host_game.h"

extern std::optional<int32_t> current_screen;  // whose targets were bound last; never cleared
extern bool in_screen_pass;                    // true while the passes over the screens run
extern bool pass_has_screen;                   // this pass's select_screen bound its targets

extern glm::mat4 screen_projections[max_screens];
extern glm::mat4 game_projection;          // the host's last projection set during a pass
extern glm::mat4 game_projection_inverse;  // valid only while game_projection_invertible
extern bool game_projection_invertible;

// Anything the camera matrices depend on changed: cached products are stale.
void camera_changed();

// The current screen's camera: identities outside the passes.
glm::mat4 screen_rotation();
glm::mat4 screen_translation();

// Whether a rewrite has a screen to read: outside the passes always; during a
// pass only once this pass bound a screen.
bool camera_available();

// Rebuilds the projection table and the side screens' yaw from the host's field
// of view, then widens the host's own view outside BTB stages.
void update_projections(HostGame& host_game);

// Records the host's game mode for this frame.
void set_game_mode(int32_t mode);

// Gives back the host targets saved for this frame, if any.
void release_frame_references();

// The window is placed again on the next frame (after its size changed).
void replace_window();
