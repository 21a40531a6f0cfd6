// count_pixels=1: the pixels that Clear, StretchRect and Present touch, added
// up per frame. The device's method table is patched, so every caller is
// counted alike: the game, and a plugin calling the device it was given.
#pragma once

// Patches the method table of the game's device; false when it cannot.
bool start_pixel_counts();

// This frame's "pixels" line; the counts start again.
void record_pixel_counts();
