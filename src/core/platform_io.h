// What the configuration code needs from the platform, declared here and
// defined elsewhere: on Windows by host/platform_io_windows.cpp (the
// wraparc_platform_io target), in native builds by platform_io_native.cpp.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string_view>

// Writes bytes to a temporary file beside path, flushes it to disk and then
// replaces path with it in one step. False, with path as it was (or still
// absent) and no temporary file left, when any step fails or path is marked
// read-only.
bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes);

// Runs work(arg) to its end on a stack of at least large_stack_bytes, or on
// the caller's own when no such thread can be had.
inline constexpr std::size_t large_stack_bytes = std::size_t(8) << 20;
void run_on_large_stack(void (*work)(void*), void* arg);

// Convenience over run_on_large_stack for a callable.
template <typename Fn>
void run_on_large_stack(Fn&& fn)
{
    run_on_large_stack([](void* f) { (*static_cast<Fn*>(f))(); }, static_cast<void*>(&fn));
}

// The platform's line end for files written from scratch: CRLF on Windows.
extern const char* const native_line_end;

// What tells that a file changed without reading it.
struct FileStamp {
    bool exists = false;
    uint64_t write_time = 0;  // the last write, in the platform's units
    uint64_t size = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// The file's stamp; allocates nothing, so a frame may ask.
FileStamp file_stamp(const char* path) noexcept;

// The file carries the read-only mark. Asked before replacing a file, since
// a process may be able to write it anyway (Wine run as root ignores the mark).
bool marked_read_only(const std::filesystem::path& path);
