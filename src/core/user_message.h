// Tells the user about a configuration problem. On Windows a message box with
// no owner and an OK button, which blocks the calling thread until closed;
// in native builds (fuzzing, the checker) a line on the standard error stream.
#pragma once

#include <string>

void show_user_message(const std::string& text, const std::string& caption);
