#include "log/log.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "log/log_file.h"

namespace {

// Read on every line from any thread; written once the configuration is read.
volatile LONG kept_level = LONG(LogLevel::info);

// The calls and codes logged by the _once forms: a fixed table, so that
// logging a failure allocates nothing, behind one lock (any thread may log).
struct Cause {
    const char* call;
    unsigned long code;
};
constexpr int cause_capacity = 128;
Cause causes[cause_capacity];
int cause_count = 0;
SRWLOCK cause_lock = SRWLOCK_INIT;

// True the first time call and code come; a full table says true (a line too many beats one lost).
bool first_time(const char* call, unsigned long code) noexcept
{
    AcquireSRWLockExclusive(&cause_lock);
    bool first = true;
    for (int i = 0; i < cause_count && first; ++i)
        first = !(causes[i].code == code && std::strcmp(causes[i].call, call) == 0);
    if (first && cause_count < cause_capacity)
        causes[cause_count++] = {call, code};
    ReleaseSRWLockExclusive(&cause_lock);
    return first;
}

void failed_call(const char* call, const char* format, unsigned long code) noexcept
{
    char line[160];
    std::snprintf(line, sizeof line, format, call, code);
    log_line(LogLevel::error, line);
}

}  // namespace

void set_log_level(LogLevel level) noexcept
{
    InterlockedExchange(&kept_level, LONG(level));
}

LogLevel log_level() noexcept
{
    return LogLevel(InterlockedCompareExchange(&kept_level, 0, 0));
}

void log_line(LogLevel level, const char* message) noexcept
{
    if (level > log_level())
        return;
    char line[256] = "[Wraparc] ";
    std::size_t at = std::strlen(line);
    std::size_t start = at;
    for (const char* p = message; *p != '\0' && at < sizeof line - 2; ++p)
        line[at++] = *p;
    line[at] = '\0';
    append_to_log_file(level, line + start);
    line[at++] = '\n';
    line[at] = '\0';
    OutputDebugStringA(line);
}

void log_line(LogLevel level, const std::string& message)
{
    log_line(level, message.c_str());
}

void report_line(const std::string& message)
{
    append_to_log_file(LogLevel::info, message.c_str());
}

void debug_log(const std::string& message)
{
    log_line(LogLevel::info, message.c_str());
}

void debug_log(const char* message) noexcept
{
    log_line(LogLevel::info, message);
}

std::string d3d_error_text(long result)
{
    char text[16];
    std::snprintf(text, sizeof text, "%08lX", static_cast<unsigned long>(result));
    return text;
}

void log_failed_d3d(const char* call, long result) noexcept
{
    failed_call(call, "%s failed: HRESULT %08lX", static_cast<unsigned long>(result));
}

void log_failed_d3d_once(const char* call, long result) noexcept
{
    if (first_time(call, static_cast<unsigned long>(result)))
        log_failed_d3d(call, result);
}

void log_failed_win32(const char* call, unsigned long error) noexcept
{
    failed_call(call, "%s failed: error %lu", error);
}

void log_failed_win32_once(const char* call, unsigned long error) noexcept
{
    if (first_time(call, error))
        log_failed_win32(call, error);
}
