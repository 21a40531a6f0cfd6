// The first lines of Plugins\Wraparc.log, what a player's report must say:
// the plugin's version, Windows (or Wine), the d3d9.dll the game loaded, and
// for each device of the game's the adapter and driver, the window's mode and
// the screens as resolved.
#pragma once

#include <d3d9.h>

#include "core/layout.h"

// The version, the system and the d3d9.dll the game loaded (d3d9, null when it has none).
void log_run_header(HMODULE d3d9);

// The adapter (GetAdapterIdentifier) and the game's window mode, for a device the game asks of d3d.
void log_device_request(IDirect3D9* d3d, UINT adapter, const D3DPRESENT_PARAMETERS& game);

// The screens as resolved for a device or a Reset, and the output they need.
void log_resolved_screens(const ResolvedScreens& screens);
