/*
 * Writes the run's record, one JSON object per line. Besides direct calls to emit, lines come from
 * a handler for debug strings, a filter for unhandled exceptions and a thread that answers message
 * boxes. These can run on different threads, so emit writes each line whole under sink_lock, and
 * they share the frame number through an interlocked store. open_observations has to be called
 * first, because it initialises that lock.
 */
#include "observations.h"

#include <cstdio>
#include <set>

namespace {

FILE* sink = nullptr;
CRITICAL_SECTION sink_lock;
volatile LONG current_frame = -1;
HWND owner_hint = nullptr;

LONG CALLBACK on_debug_string(EXCEPTION_POINTERS* info)
{
    const EXCEPTION_RECORD* record = info->ExceptionRecord;
    // OutputDebugString arrives as this exception, with the length and the address of the text as
    // its parameters. Anything else is passed on to the next handler.
    if (record->ExceptionCode != DBG_PRINTEXCEPTION_C || record->NumberParameters < 2)
        return EXCEPTION_CONTINUE_SEARCH;
    auto length = static_cast<size_t>(record->ExceptionInformation[0]);  // includes the NUL
    auto text = reinterpret_cast<const char*>(record->ExceptionInformation[1]);
    JsonLine line("log");
    // Drops the NUL: a length of 6 for "hello" gives five characters, and a length of 0 gives an
    // empty string.
    line.integer("frame", observed_frame()).text("text", std::string(text, length > 0 ? length - 1 : 0));
    emit(line);
    // Marks the exception as handled, so the caller of OutputDebugString simply carries on.
    return EXCEPTION_CONTINUE_EXECUTION;
}

LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info)
{
    JsonLine line("crash");
    line.integer("frame", observed_frame())
        .hex("code", info->ExceptionRecord->ExceptionCode)
        .hex("address", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(info->ExceptionRecord->ExceptionAddress)));
    emit(line);
    std::fprintf(stderr, "simhost: crashed with exception 0x%08lx at %p\n", info->ExceptionRecord->ExceptionCode,
                 info->ExceptionRecord->ExceptionAddress);
    // Lets the process end without the system's own error dialog, which would hold up an
    // unattended run.
    return EXCEPTION_EXECUTE_HANDLER;
}

std::string window_text(HWND window)
{
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Returning FALSE stops the enumeration at the first static control with text; one without, as an
// icon's may be, is passed over.
BOOL CALLBACK find_static_text(HWND child, LPARAM out)
{
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") != 0)
        return TRUE;
    std::string text = window_text(child);
    if (text.empty())
        return TRUE;
    *reinterpret_cast<std::string*>(out) = text;
    return FALSE;
}

// Boxes already recorded. Used only on the watcher's thread, so it needs no lock.
std::set<HWND> answered;

BOOL CALLBACK answer_message_box(HWND window, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    if (answered.insert(window).second) {
        std::string text;
        EnumChildWindows(window, find_static_text, reinterpret_cast<LPARAM>(&text));
        HWND owner = GetWindow(window, GW_OWNER);
        JsonLine line("message_box");
        line.integer("frame", observed_frame())
            .text("caption", window_text(window))
            .text("text", text)
            .hex("owner", static_cast<uint32_t>(reinterpret_cast<uintptr_t>(owner)))
            .boolean("owner_is_host_window", owner != nullptr && owner == owner_hint);
        emit(line);
    }
    // Sent again on every pass while the box is open, although it is recorded once. Posting does
    // not wait for the box's thread.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

DWORD WINAPI watch_message_boxes(LPVOID)
{
    for (;;) {
        EnumWindows(answer_message_box, 0);
        for (auto it = answered.begin(); it != answered.end();)
            it = IsWindow(*it) ? std::next(it) : answered.erase(it);  // a closed box's handle may come back
        Sleep(5);
    }
}

}  // namespace

bool open_observations(const std::string& path)
{
    InitializeCriticalSection(&sink_lock);
    sink = std::fopen(path.c_str(), "wb");
    return sink != nullptr;
}

void emit(JsonLine& line)
{
    const std::string& text = line.finish();
    EnterCriticalSection(&sink_lock);
    if (sink != nullptr) {
        std::fwrite(text.data(), 1, text.size(), sink);
        std::fputc('\n', sink);
        // Flushed line by line, so what was recorded survives a crash.
        std::fflush(sink);
    }
    LeaveCriticalSection(&sink_lock);
}

void set_observed_frame(int frame)
{
    InterlockedExchange(&current_frame, frame);
}

int observed_frame()
{
    return current_frame;
}

void start_debug_capture()
{
    AddVectoredExceptionHandler(1, on_debug_string);
}

void set_message_box_owner_hint(HWND host_window)
{
    owner_hint = host_window;
}

void start_message_box_watcher(HWND host_window_hint)
{
    owner_hint = host_window_hint;
    // Closing the handle does not stop the thread, which loops until the process ends.
    CloseHandle(CreateThread(nullptr, 0, watch_message_boxes, nullptr, 0, nullptr));
}

void start_crash_recording()
{
    SetUnhandledExceptionFilter(on_unhandled);
}
