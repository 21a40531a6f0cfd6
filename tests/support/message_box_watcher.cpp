/*
 * Polls the desktop from a background thread, recording and then closing this process's dialogs.
 * Each pass enumerates the top-level windows, then drops dead handles; the mutex guards the
 * records, the seen handles and the started flag, since tests read and clear from other threads.
 */
#include "support/message_box_watcher.h"

#include <mutex>
#include <set>

namespace {

std::mutex boxes_mutex;
std::vector<MessageBoxRecord> boxes;
std::set<HWND> seen;
bool started = false;

std::string window_text(HWND window)
{
    char buffer[4096] = {};
    GetWindowTextA(window, buffer, sizeof buffer);
    return buffer;
}

// Stops at the first static control with text, so one without any, such as an icon, is passed
// over.
BOOL CALLBACK find_static_text(HWND child, LPARAM out)
{
    char cls[64] = {};
    GetClassNameA(child, cls, sizeof cls);
    if (lstrcmpiA(cls, "Static") == 0) {
        std::string text = window_text(child);
        if (!text.empty()) {
            *reinterpret_cast<std::string*>(out) = text;
            return FALSE;
        }
    }
    return TRUE;
}

BOOL CALLBACK dismiss_if_message_box(HWND window, LPARAM)
{
    DWORD pid = 0;
    GetWindowThreadProcessId(window, &pid);
    char cls[64] = {};
    GetClassNameA(window, cls, sizeof cls);
    if (pid != GetCurrentProcessId() || lstrcmpA(cls, "#32770") != 0 || !IsWindowVisible(window))
        return TRUE;
    {
        std::lock_guard lock(boxes_mutex);
        // A box can stay up for several passes; only the first one records it.
        if (seen.insert(window).second) {
            MessageBoxRecord record{window_text(window), "", GetWindow(window, GW_OWNER)};
            EnumChildWindows(window, find_static_text, reinterpret_cast<LPARAM>(&record.text));
            boxes.push_back(record);
        }
    }
    // Posted on each pass while the box is visible, recorded or not. Posting doesn't wait for the
    // box's thread, so a busy one can't stall the watcher.
    PostMessageA(window, WM_COMMAND, IDOK, 0);
    return TRUE;
}

BOOL CALLBACK any_window(HWND, LPARAM)
{
    return TRUE;
}

DWORD WINAPI watch(LPVOID)
{
    for (;;) {
        EnumWindows(dismiss_if_message_box, 0);
        {
            // A closed box's handle may come back for the next one.
            std::lock_guard lock(boxes_mutex);
            std::erase_if(seen, [](HWND window) { return !IsWindow(window); });
        }
        Sleep(5);
    }
}

}  // namespace

void start_message_box_watcher()
{
    std::lock_guard lock(boxes_mutex);
    if (started)
        return;
    started = true;
    // The first window call loads Wine's display driver; made from the watcher
    // thread it can deadlock with a DLL loading on this one (d3d9's DllMain).
    EnumWindows(any_window, 0);
    CloseHandle(CreateThread(nullptr, 0, watch, nullptr, 0, nullptr));
}

std::vector<MessageBoxRecord> message_boxes()
{
    std::lock_guard lock(boxes_mutex);
    return boxes;
}

void clear_message_boxes()
{
    std::lock_guard lock(boxes_mutex);
    boxes.clear();
}
