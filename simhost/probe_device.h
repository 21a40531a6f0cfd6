// A device of the simulated game's own on a hidden window, made before any
// plugin is loaded: the method tables of IDirect3D9 and IDirect3DDevice9 are
// shared by every object of the DLL, so slots patched through it are what
// the plugin reads when it hooks, and its hooks sit over ours, as over a
// driver's layer.
#pragma once

#include <d3d9.h>

// Calls patch with the probe's objects, then releases them; patch's answer,
// false when there is no probe device.
bool with_probe_device(bool (*patch)(IDirect3D9* d3d, IDirect3DDevice9* device));
