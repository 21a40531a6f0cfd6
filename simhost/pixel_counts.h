// count_pixels=1: the pixels that Clear, StretchRect and Present touch, added
// up per frame. The device's method table is patched, so every caller is
// counted alike: the game, and a plugin calling the device it was given.
// Clear is counted beneath any plugin's hook (patched before the plugin
// loads, as a driver's layer), so a clear a plugin answers itself is not
// counted; StretchRect and Present over it, on the game's device.
#pragma once

// Patches the shared Clear entry; before the plugin is loaded. False when it cannot.
bool start_clear_counts();

// Patches the method table of the game's device; false when it cannot.
bool start_pixel_counts();

// This frame's "pixels" line; the counts start again.
void record_pixel_counts();
