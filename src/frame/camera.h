// The current screen's camera: the projection table built from the host's
// field of view, and the products the rewritten uploads use.
#pragma once

#include "frame/session.h"
#include "host/host_game.h"

// Whether a rewrite has a screen to read: outside the passes always; during a
// pass only once this pass bound a screen.
bool camera_available(const FrameState& frame);

// The products for the current state, recomputed only when it changed.
const CameraProducts& camera_products(FrameState& frame, const GameDevice& game);

// Screen index's camera as its picture was drawn: its projection times its
// turn, applied to the driver's view space.
glm::mat4 screen_camera(const FrameState& frame, const GameDevice& game, std::size_t index);

// Rebuilds the projection table and the side screens' yaw from the host's field
// of view, then widens the host's own view outside BTB stages.
void update_projections(Session& s, GameDevice& game, HostGame& host_game);

// Records the host's game mode for this frame.
void set_game_mode(FrameState& frame, int32_t mode);
