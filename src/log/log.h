// The one log sink: "[Wraparc] <message>\n" to the debugger output.
#pragma once

#include <string>

void debug_log(const std::string& message);
