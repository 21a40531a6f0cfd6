// What we make for a game device. The device's own swap chain is the output:
// the device is made (and reset) windowed at the composed size; the game
// keeps targets of its own size, and the centre screen's as its back buffer.
#pragma once

#include <string>

#include <d3d9.h>

#include "frame/session.h"

// The parameters that make the device's own swap chain the output: the
// game's, windowed (exclusive fullscreen would keep the picture to one
// monitor's mode), at the composed size of screens, on window, without a
// depth buffer (the game draws into targets of its own size, never into it),
// copying on Present without multisampling (its picture lasts between frames).
D3DPRESENT_PARAMETERS output_parameters(const ResolvedScreens& screens, const D3DPRESENT_PARAMETERS& game,
                                        HWND window);

// Why Direct3D cannot make an output of that size, from the device's stated
// limits; empty when it states none that the size exceeds.
std::string output_limit_refusal(const D3DCAPS9& caps, UINT width, UINT height);

// "8876086C": a Direct3D result as the user finds it in documentation.
std::string d3d_error_text(HRESULT result);

// Creates every screen's targets at its own size and render scale and the
// game's own at screen 0's size, with the formats and multisampling of made
// (the game's parameters), takes the device's own back buffer, binds the
// game's targets and sets up the rbr_rx cooperation. Returns "", or why not (for the user), with nothing
// left made.
std::string create_screen_resources(Session& s, GameDevice& game, const D3DPRESENT_PARAMETERS& made);

// The host's own back-buffer size behind a size we handed it (game's record):
// after creation its presentation parameters hold the composed size, and a
// Reset with them unchanged means the host's size as before; so does a
// windowed zero size.
void restore_host_size(const GameDevice& game, D3DPRESENT_PARAMETERS& params);

// What the game holds afterwards (noted in game's record): its own
// parameters with the composed size and the window, or (wide null: the output
// was refused) exactly its own.
void hand_back_parameters(GameDevice& game, D3DPRESENT_PARAMETERS& params, const D3DPRESENT_PARAMETERS& own,
                          const D3DPRESENT_PARAMETERS* wide);

// Logs that an exclusive fullscreen request became a windowed device.
void note_fullscreen_request(const D3DPRESENT_PARAMETERS& game);
