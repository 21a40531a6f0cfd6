/*
 * Remembers the thread that last called adopt_render_thread and, in builds without NDEBUG, aborts
 * when expect_render_thread runs on another.
 */
#include "hooks/threads.h"

#include <cstdio>
#include <cstdlib>

#include <windows.h>

#include "log/log.h"

namespace {

volatile LONG render_thread = 0;  // 0 until the game's device exists

}  // namespace

void adopt_render_thread() noexcept
{
    InterlockedExchange(&render_thread, LONG(GetCurrentThreadId()));
}

#ifndef NDEBUG
void expect_render_thread(const char* where) noexcept
{
    // Exchanging 0 for 0 changes nothing, which makes this an atomic read; until a thread is
    // adopted, every caller passes.
    LONG owner = InterlockedCompareExchange(&render_thread, 0, 0);
    if (owner == 0 || DWORD(owner) == GetCurrentThreadId())
        return;
    char line[160];
    std::snprintf(line, sizeof line, "%s ran on thread %lu, not the game's render thread %lu", where,
                  GetCurrentThreadId(), static_cast<unsigned long>(owner));
    log_line(LogLevel::error, line);
    std::abort();
}
#endif
