// What we make for a game device: the per-screen surfaces and the wide
// output swap chain, and the host's sizes behind the one we hand it.
#pragma once

#include <d3d9.h>

#include "frame/session.h"

// Resolves the configuration for the caller's back buffer into game, creates
// every screen's targets at screen 0's size, widens the caller's presentation
// parameters, creates the output swap chain on them and sets up the rbr_rx
// cooperation. Returns the swap chain's creation code; without the swap
// chain frames pass straight through.
HRESULT create_screen_resources(Session& s, GameDevice& game, D3DPRESENT_PARAMETERS& params);

// The host's own back-buffer size behind a size we handed it (game's record):
// after creation its presentation parameters hold the wide size, and a Reset
// with them unchanged means the host's size as before; so does a windowed
// zero size.
void restore_host_size(const GameDevice& game, D3DPRESENT_PARAMETERS& params);
