// The Windows body of core/platform_io.h: the core declares what it needs and
// stays free of <windows.h>; the plugin and the Windows checker link this.
#include "core/platform_io.h"

#include <exception>

#include <windows.h>

FileStamp file_stamp(const char* path) noexcept
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path, GetFileExInfoStandard, &data))
        return {};
    return {true, (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32) | data.ftLastWriteTime.dwLowDateTime,
            (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
}

bool marked_read_only(const std::filesystem::path& path)
{
    DWORD attributes = GetFileAttributesW(path.wstring().c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY) != 0;
}

bool write_file_atomically(const std::filesystem::path& path, std::string_view bytes)
{
    if (marked_read_only(path))
        return false;
    std::wstring target = path.wstring();
    std::wstring temporary = target + L".tmp";
    HANDLE file = CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                              nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) && written == bytes.size() &&
              FlushFileBuffers(file);
    ok = CloseHandle(file) && ok;
    // MoveFileEx replaces in one step; a target held open by another program
    // refuses it (sharing violation) and stays whole.
    ok = ok && MoveFileExW(temporary.c_str(), target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH);
    if (!ok)
        DeleteFileW(temporary.c_str());
    return ok;
}

const char* const native_line_end = "\r\n";

namespace {

struct StackWork {
    void (*work)(void*);
    void* arg;
    std::exception_ptr error;
};

DWORD WINAPI run_stack_work(LPVOID p)
{
    auto* w = static_cast<StackWork*>(p);
    try {
        w->work(w->arg);
    } catch (...) {
        w->error = std::current_exception();
    }
    return 0;
}

}  // namespace

// CreateThread rather than std::thread: winpthreads gives a std::thread the
// executable's default reserve, which is 1 MiB in the MSVC-built game, and
// the standard offers no way to ask for more.
void run_on_large_stack(void (*work)(void*), void* arg)
{
    StackWork w{work, arg, nullptr};
    HANDLE thread = CreateThread(nullptr, large_stack_bytes, run_stack_work, &w, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (thread == nullptr) {
        work(arg);  // within the reader's bounds the caller's 1 MiB still holds
        return;
    }
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    if (w.error)
        std::rethrow_exception(w.error);
}
