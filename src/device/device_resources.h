// The per-screen surfaces and the wide output swap chain.
#pragma once

#include <d3d9.h>

// Creates every screen's targets at screen 0's size, widens the caller's
// presentation parameters, creates the output swap chain on them and sets up
// the rbr_rx cooperation. Returns the swap chain's creation code.
HRESULT create_screen_resources(D3DPRESENT_PARAMETERS& params, HWND focus_window);

// Gives back every default-pool resource of ours, as Reset requires: the
// per-screen surfaces, the output swap chain and the frame's saved references.
void release_screen_resources();

// The host's own back-buffer size behind a size we handed it: after creation
// its presentation parameters hold the wide size, and a Reset with them
// unchanged means the host's size as before; so does a windowed zero size.
void restore_host_size(D3DPRESENT_PARAMETERS& params);
