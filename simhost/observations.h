// Everything the simulated game observes goes to one JSON-lines file as it
// happens, so a crash still leaves what came before it. Each line is one
// object with a "type"; most carry the "frame" they belong to (-1 before the
// first frame).
#pragma once

#include <string>

#include <windows.h>

#include "json_line.h"

bool open_observations(const std::string& path);
void emit(JsonLine& line);  // thread-safe; adds nothing, writes and flushes the line
void set_observed_frame(int frame);
int observed_frame();

// OutputDebugStringA text (type "log"), through a vectored exception handler.
void start_debug_capture();
// Message boxes of this process (type "message_box"): recorded and answered OK.
void start_message_box_watcher(HWND host_window_hint);
void set_message_box_owner_hint(HWND host_window);
// An unhandled exception is recorded (type "crash") before the process dies.
void start_crash_recording();
