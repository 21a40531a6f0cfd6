// check_states=1: what a plugin's Present leaves of the device's state. Just
// before Present the game sets states a Present has no business changing
// (render, sampler 0 and texture stage states, texture 0, the shaders, the
// vertex format and stream 0) to values of its own, and after it one
// "states" line names each that Present left otherwise.
#pragma once

#include <d3d9.h>

// Sets the game's values; call just before Present.
void set_checked_states(IDirect3DDevice9* device);

// Emits this frame's "states" line: "changed", the names of the states that
// no longer hold the game's values.
void record_checked_states(IDirect3DDevice9* device);
