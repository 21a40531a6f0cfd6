/*
 * Keeps the text carried by debug-print exceptions. The vectored handler runs on whichever thread
 * raised one and appends to a list that tests copy or empty under the same mutex.
 */
#include "support/debug_capture.h"

#include <mutex>

#include <windows.h>

namespace {

std::mutex lines_mutex;
std::vector<std::string> lines;
PVOID handler = nullptr;

LONG CALLBACK on_exception(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    auto length = static_cast<size_t>(record->ExceptionInformation[0]);  // includes the NUL
    auto text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    std::lock_guard lock(lines_mutex);
    lines.emplace_back(text, length > 0 ? length - 1 : 0);
    // Stops the search here: the raising thread carries on and no later handler sees the
    // exception.
    return EXCEPTION_CONTINUE_EXECUTION;
}

}  // namespace

void start_debug_capture()
{
    if (handler == nullptr)
        handler = AddVectoredExceptionHandler(1, on_exception);
}

std::vector<std::string> debug_lines()
{
    std::lock_guard lock(lines_mutex);
    return lines;
}

void clear_debug_lines()
{
    std::lock_guard lock(lines_mutex);
    lines.clear();
}
