// Presentation parameters for a test's own device, as a game asks for a
// windowed one: width x height, X8R8G8B8, one back buffer discarded at
// Present; as_game adds what the game's device has (a D24S8 depth buffer,
// no wait for the display).
#pragma once

#include <d3d9.h>

inline D3DPRESENT_PARAMETERS windowed_parameters(UINT width, UINT height, bool as_game = false)
{
    D3DPRESENT_PARAMETERS p = {};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.Windowed = TRUE;
    if (as_game) {
        p.EnableAutoDepthStencil = TRUE;
        p.AutoDepthStencilFormat = D3DFMT_D24S8;
        p.PresentationInterval = D3DPRESENT_INTERVAL_IMMEDIATE;
    }
    return p;
}
