// A native multi-screen game, the plugin's yardstick: it draws its scene once
// per screen, each into a cleared target of the screen's size with a depth
// surface of its own and the screen's camera (the side ones turned by the
// centre's horizontal field of view), puts its HUD on the centre, copies the
// screens side by side into its own wide back buffer and presents it.
#pragma once

#include <d3d9.h>

// The screens' targets, at the scenario's resolution each.
bool create_reference_targets();

// One frame's drawing and its Present; the Present's result.
HRESULT run_reference_frame(bool skip_scene);
