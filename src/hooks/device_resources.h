// The per-screen surfaces and the wide output swap chain.
#pragma once

#include <d3d9.h>

// Creates every screen's targets at screen 0's size, widens the caller's
// presentation parameters, creates the output swap chain on them and sets up
// the rbr_rx cooperation. Returns the swap chain's creation code.
HRESULT create_screen_resources(D3DPRESENT_PARAMETERS& params, HWND focus_window);
