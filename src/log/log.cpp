/*
 * Builds each line in a fixed stack buffer; the string overload forwards to the other.
 */
#include "log/log.h"

#include <cstring>

#include <windows.h>

void debug_log(const std::string& message)
{
    debug_log(message.c_str());
}

void debug_log(const char* message) noexcept
{
    char line[256] = "[Wraparc] ";
    std::size_t at = std::strlen(line);
    // Stops at 254, leaving room for the line feed and terminator.
    for (const char* p = message; *p != '\0' && at < sizeof line - 2; ++p)
        line[at++] = *p;
    line[at++] = '\n';
    line[at] = '\0';
    OutputDebugStringA(line);
}
