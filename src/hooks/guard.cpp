/*
 * Joins where and what in a fixed stack buffer, cutting long text to fit: after 100 characters of
 * where, what gets at most 114.
 */
#include "hooks/guard.h"

#include <cstring>

#include "log/log.h"

void report_guarded_failure(const char* where, const char* what) noexcept
{
    char line[224] = {};
    std::strncat(line, where, 100);
    std::strcat(line, " failed: ");
    std::strncat(line, what, sizeof line - std::strlen(line) - 1);
    debug_log(line);
}
