// The one log sink: each line goes to the debugger output as
// "[Wraparc] <message>" and, once open_log_file has run, into
// Plugins\Wraparc.log as "<time> <level> <message>" (log/log_file.cpp).
// Lines under the configured level are dropped from both.
#pragma once

#include <cstdint>
#include <string>

enum class LogLevel { error, warning, info, debug };

// Lines at or above level are kept; info until the configuration says otherwise.
void set_log_level(LogLevel level) noexcept;
LogLevel log_level() noexcept;

// One line at level. The char* form builds the line on the stack (cut at 255
// characters) and allocates nothing, for the failure paths.
void log_line(LogLevel level, const char* message) noexcept;
void log_line(LogLevel level, const std::string& message);

// An info line for Plugins\Wraparc.log only, at every level: the run's
// report (versions, adapter, window, screens), which a player sends and a
// debugger needs not.
void report_line(const std::string& message);

// An info line: what the plugin did and why.
void debug_log(const std::string& message);
void debug_log(const char* message) noexcept;

// "8876086C": a Direct3D result as the user finds it in documentation.
std::string d3d_error_text(long result);

// A failed Direct3D call, an error line "<call> failed: HRESULT 8876086C".
// The _once forms are for calls made every frame: each call and code is
// logged once for the process's life.
void log_failed_d3d(const char* call, long result) noexcept;
void log_failed_d3d_once(const char* call, long result) noexcept;
// A failed Win32 call, "<call> failed: error 5" (GetLastError's code).
void log_failed_win32(const char* call, unsigned long error) noexcept;
void log_failed_win32_once(const char* call, unsigned long error) noexcept;
