#include "log/player_messages.h"

#include <cstring>

#include <windows.h>

#include "log/log.h"
#include "log/log_file.h"

namespace {

// Written from whichever thread tells (the render thread, in practice),
// read at Present: one lock.
SRWLOCK notice_lock = SRWLOCK_INIT;
PlayerNotice notice;
volatile LONG running = 0;

}  // namespace

void tell_player(const char* caption, const std::string& text, void* owner)
{
    if (!game_running()) {
        // The box's text in the file too: the report holds what the player saw.
        append_to_log_file(LogLevel::error, (std::string(caption) + ": " + text).c_str());
        // Its owner's window is the game's, so the box stays in front of it.
        MessageBoxA(static_cast<HWND>(owner), text.c_str(), caption, MB_OK);
        return;
    }
    log_line(LogLevel::error, std::string(caption) + " (shown over the picture): " + text);
    AcquireSRWLockExclusive(&notice_lock);
    std::strncpy(notice.text, text.c_str(), notice_capacity - 1);
    notice.text[notice_capacity - 1] = '\0';
    ++notice.number;
    ReleaseSRWLockExclusive(&notice_lock);
}

void note_game_running() noexcept
{
    InterlockedExchange(&running, 1);
}

bool game_running() noexcept
{
    return InterlockedCompareExchange(&running, 0, 0) != 0;
}

uint32_t notice_number() noexcept
{
    AcquireSRWLockShared(&notice_lock);
    uint32_t number = notice.number;
    ReleaseSRWLockShared(&notice_lock);
    return number;
}

PlayerNotice current_notice() noexcept
{
    AcquireSRWLockShared(&notice_lock);
    PlayerNotice copy = notice;
    ReleaseSRWLockShared(&notice_lock);
    return copy;
}
