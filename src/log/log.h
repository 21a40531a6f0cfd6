// The one log sink: "[Wraparc] <message>\n" to the debugger output.
#pragma once

#include <string>

void debug_log(const std::string& message);

// The same without allocating, for the failure paths (a failed allocation
// among them): the line is built on the stack and cut at 255 characters.
void debug_log(const char* message) noexcept;
