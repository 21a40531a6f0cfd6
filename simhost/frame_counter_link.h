// The game's side of FrameCounter.dll (frame_counter.h): loading it, letting
// it hook Present before or after the plugin, its throwaway devices, and its
// calls per frame.
#pragma once

// Loads the module, lets it make its throwaway device and hook Present. One
// "frame_counter" line and one "throwaway" line. False when either failed.
bool hook_frame_counter(const char* order);

// The module makes and releases a throwaway device while the game runs (one
// "throwaway" line), loading it first if need be.
bool run_throwaway();

// The counter's Present calls since the last frame, and whether the last one
// was given the game's device; -1 without the module.
int frame_counter_calls_this_frame(bool& on_game_device);
