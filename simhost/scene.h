// The game's scene: its stage resources, the scene-render function the game
// calls through its fixed address every frame, and the two fixed functions the
// plugin calls to widen the view. Each records what it saw.
#pragma once

#include <cstdint>

bool create_scene_resources();   // the 41 vertex shaders, the stage's vertex buffer
bool rebuild_stage();            // after the markers changed
void release_scene_resources();  // before the game gives its device up

// The fixed functions, reached through the thunks at their RVAs.
void* render_scene_function();
void* view_fov_function();
void* widen_view_function();

// Calls the scene-render function as the game does: through module base +
// 0x7E1E0, on the game object.
void call_render_scene();

// The patch site in HedgeHog3D.dll (null without it).
const uint8_t* engine_patch_site();
