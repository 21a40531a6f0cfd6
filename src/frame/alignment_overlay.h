// The alignment overlay drawn with the game's device into the output's back
// buffer, after the composition: each screen's grid through its own camera
// and its line of text, clipped to that screen.
#pragma once

#include "frame/session.h"

// Draws the overlay; the device's state is as before afterwards.
void draw_alignment_overlay(Session& s, GameDevice& game);

// Draws pre-transformed triangles (the player's notice) into the output's
// back buffer with the overlay's states, clipped to clip; the device's state
// is as before afterwards.
void draw_overlay_triangles(GameDevice& game, const OverlayVertex* vertices, std::size_t count,
                            const PixelRect& clip);
