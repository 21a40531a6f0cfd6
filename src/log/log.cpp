#include "log/log.h"

#include <windows.h>

void debug_log(const std::string& message)
{
    std::string line = "[Wraparc] ";
    line += message;
    line += '\n';
    OutputDebugStringA(line.c_str());
}
