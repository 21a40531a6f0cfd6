// Captures OutputDebugStringA text inside the test process: under Wine a
// vectored handler sees DBG_PRINTEXCEPTION_C with the text's length and pointer.
#pragma once

#include <string>
#include <vector>

void start_debug_capture();               // idempotent
std::vector<std::string> debug_lines();  // each OutputDebugStringA call's text, in order
void clear_debug_lines();
