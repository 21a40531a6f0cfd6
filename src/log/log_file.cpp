/*
 * Keeps the current log file and the one before it, which has the same path plus ".1".
 * open_log_file moves the old file aside and creates a new one, append_to_log_file adds lines
 * until the size cap, and close_log_file ends it. The handle, the count and the full flag change
 * only under file_lock. Lines that come while no file is open are dropped here.
 */
#include "log/log_file.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

// The file is the process's, like the debugger output: any thread may log,
// so one lock covers the handle and the count.
SRWLOCK file_lock = SRWLOCK_INIT;
HANDLE file = INVALID_HANDLE_VALUE;
// Bytes of the lines written since the file was opened; a failed write is not counted.
uint32_t written = 0;
bool full = false;

const char* level_name(LogLevel level)
{
    switch (level) {
    case LogLevel::error: return "error";
    case LogLevel::warning: return "warning";
    case LogLevel::info: return "info";
    case LogLevel::debug: return "debug";
    }
    return "info";
}

// The caller holds file_lock. A short write counts as a failure.
bool write_all(const char* text, uint32_t length)
{
    DWORD done = 0;
    return WriteFile(file, text, length, &done, nullptr) && done == length;
}

}  // namespace

bool open_log_file(const char* path) noexcept
{
    // A path that does not fit with its suffix fails before any file is touched.
    char previous[MAX_PATH + 3];
    if (std::snprintf(previous, sizeof previous, "%s.1", path) >= int(sizeof previous))
        return false;
    AcquireSRWLockExclusive(&file_lock);
    if (file != INVALID_HANDLE_VALUE) {  // a plugin object made again: the run goes on
        ReleaseSRWLockExclusive(&file_lock);
        return true;
    }
    // A missing file is the first run: nothing to keep.
    DWORD kept = MoveFileExA(path, previous, MOVEFILE_REPLACE_EXISTING) ? ERROR_SUCCESS : GetLastError();
    // Others may read it while the game runs (a player's editor, a tail).
    file = CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr, CREATE_ALWAYS,
                       FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD opened = file == INVALID_HANDLE_VALUE ? GetLastError() : ERROR_SUCCESS;
    written = 0;
    full = false;
    ReleaseSRWLockExclusive(&file_lock);
    // Logged only after the lock is released: log_failed_win32 comes back through
    // append_to_log_file, which takes file_lock, and a thread that takes an SRW lock twice
    // deadlocks.
    if (kept != ERROR_SUCCESS && kept != ERROR_FILE_NOT_FOUND)
        log_failed_win32("MoveFileEx (keeping the previous Wraparc.log)", kept);
    if (opened != ERROR_SUCCESS)
        log_failed_win32("CreateFile (Wraparc.log)", opened);
    return opened == ERROR_SUCCESS;
}

bool log_file_open() noexcept
{
    AcquireSRWLockShared(&file_lock);
    bool open = file != INVALID_HANDLE_VALUE && !full;
    ReleaseSRWLockShared(&file_lock);
    return open;
}

void append_to_log_file(LogLevel level, const char* text) noexcept
{
    SYSTEMTIME now;
    GetLocalTime(&now);
    char line[320];
    int length = std::snprintf(line, sizeof line, "%04u-%02u-%02u %02u:%02u:%02u.%03u %-7s %s\r\n", now.wYear,
                               now.wMonth, now.wDay, now.wHour, now.wMinute, now.wSecond, now.wMilliseconds,
                               level_name(level), text);
    if (length < 0)
        return;
    // snprintf returns the length it wanted: 400 becomes 319 here, and bytes 317 and 318 become
    // the line end.
    if (length >= int(sizeof line)) {  // cut, still one whole line
        length = int(sizeof line) - 1;
        line[length - 2] = '\r';
        line[length - 1] = '\n';
    }
    static const char full_line[] = "log full: later lines go to the debugger output only\r\n";
    AcquireSRWLockExclusive(&file_lock);
    if (file != INVALID_HANDLE_VALUE && !full) {
        // Room for the closing notice is counted with every line, so the notice itself still fits
        // under the cap.
        if (written + uint32_t(length) + sizeof full_line > log_file_cap) {
            full = true;
            write_all(full_line, sizeof full_line - 1);
        } else if (write_all(line, uint32_t(length))) {
            written += uint32_t(length);
        }
    }
    ReleaseSRWLockExclusive(&file_lock);
}

void close_log_file() noexcept
{
    AcquireSRWLockExclusive(&file_lock);
    if (file != INVALID_HANDLE_VALUE)
        CloseHandle(file);
    // Makes a second close do nothing and lets open_log_file start a new file.
    file = INVALID_HANDLE_VALUE;
    ReleaseSRWLockExclusive(&file_lock);
}
