// The log a player can send: Plugins\Wraparc.log, one line per log line,
// written as it comes (a crash loses at most the line being written), capped
// at log_file_cap bytes; the previous run's file is kept as Wraparc.log.1.
#pragma once

#include <cstdint>

#include "log/log.h"

inline constexpr uint32_t log_file_cap = 1024 * 1024;

// Starts this run's file at path, the previous one moved to path + ".1"; while
// one is open, nothing (the host may make the plugin object again).
// Lines logged before go to the debugger output only. False when the file
// cannot be made (the reason is logged); the debugger output goes on.
bool open_log_file(const char* path) noexcept;

// Whether this run's file is open and still below its cap.
bool log_file_open() noexcept;

// Appends "<date> <time> <level> <text>\r\n" while the file is open and below its cap.
void append_to_log_file(LogLevel level, const char* text) noexcept;

// Closes the file (tests; the plugin keeps it for the process's life).
void close_log_file() noexcept;
