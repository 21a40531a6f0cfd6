// What the game does to its device besides drawing: alt-tab and resolution
// changes (Reset, as it holds its parameters or with fresh ones), a Reset that
// fails, giving up its device for a new one, frames without the scene call, a
// scene call before the device exists, and its configuration file vanishing.
// With count_refs on, every frame also reports the Direct3D reference counts
// it can see and the process's private memory.
#pragma once

#include "scenario.h"

// Runs this frame's device events, before its drawing.
void run_device_events(const FrameChanges& changes);

// Whether the device may be drawn with this frame. After a failed Reset the
// game draws nothing, as Direct3D 9 games do until a Reset succeeds (and as
// Wine needs: its wined3d crashes on draws after a failed Reset).
bool device_drawable();

// The scene-render call a game may make before it has a device.
void call_render_scene_before_device();

// Called in every pass of the scene function: notes the bound targets' counts.
void note_pass_targets();

// After Present: one "resources" line for this frame (count_refs only).
void record_resources();
