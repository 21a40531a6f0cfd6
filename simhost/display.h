// The game's window, its Direct3D 9 device, and the screen capture of what
// the display shows.
#pragma once

#include <string>

#include <windows.h>
#include <d3d9.h>

#include "picture.h"

bool create_host_window();
// The window's outer size for a client area of width x height, in its style.
SIZE window_size_for(int width, int height);
// The client area in desktop coordinates.
RECT client_rect_on_desktop();
// Loads d3d9.dll (before any plugin: the plugin only looks for a loaded one).
bool load_direct3d();
bool create_direct3d();  // Direct3DCreate9, through the address GetProcAddress gave
bool create_device();    // records the present parameters as the plugin left them
// The parameters the game asks for at width x height, as the scenario sets it up.
D3DPRESENT_PARAMETERS game_parameters(UINT width, UINT height);
std::string present_parameters_json(const D3DPRESENT_PARAMETERS& p);  // one JSON object
void pump_messages();

// The client area's part of the screen, as the X display shows it.
bool capture_window(Picture& picture, std::string& method);
