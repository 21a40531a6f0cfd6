// The one place where configuration diagnostics reach the user: the message
// boxes they ask for, and a debug log line for each value that was replaced.
#pragma once

#include <vector>

#include "core/config.h"
#include "core/diagnostics.h"

// Shows every box the diagnostics ask for, in order, and logs each replaced
// value once since the last tell_loaded_file.
void tell_user(const std::vector<Diagnostic>& diagnostics);

// What loading a file for a width x height back buffer found, told afresh:
// its diagnostics and the rectangles the screens cannot use at that size.
void tell_loaded_file(const LoadedConfig& file, int32_t width, int32_t height);

// A message box with no owner and an OK button; it blocks until closed.
void show_user_message(const UserMessage& message);
