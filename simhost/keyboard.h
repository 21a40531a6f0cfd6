// The keyboard as a player uses it: keys go down and up through the system's
// input (SendInput), so whatever reads them (the game's window messages,
// GetAsyncKeyState in a plugin) sees what it would with real keys. The game
// records what it sees of its own keys each frame.
#pragma once

#include <windows.h>

#include "scenario.h"

// This frame's presses and releases (and the last frame's taps let go), and
// the foreground window as the scenario asks.
void apply_keyboard(const FrameChanges& changes);

// Every key still held goes up: the keyboard state is the display's, shared
// with the runs that follow.
void release_all_keys();

// The game window's key messages: called from its window procedure.
void note_key_message(UINT message, WPARAM key, LPARAM flags);

// The keys the game reads this frame: the held ones by GetAsyncKeyState, the
// key-down messages its window got; as JSON arrays of virtual-key codes.
std::string keys_held_json();
std::string keys_pressed_json();  // the keys the scenario holds down now, as sent
std::string key_downs_json();
void keyboard_begin_frame();
