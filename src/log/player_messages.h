// The one way the plugin tells the player something. Before the game runs
// (until its device's first Present) a message box, which a starting game
// can wait for. From then on never a box: a box inside a call the game waits
// on (Present, Reset, a menu call) stops the game behind it, out of sight in
// fullscreen. The text goes into the log and waits as a notice, drawn over
// the composed picture for a while (frame/player_notice.cpp).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Tells the player: a box now (owner: a window, or null), or the log and the notice.
void tell_player(const char* caption, const std::string& text, void* owner = nullptr);

// The game's device presented its first frame: no box from now on.
void note_game_running() noexcept;
bool game_running() noexcept;

inline constexpr std::size_t notice_capacity = 320;

// The notice waiting to be shown: its text and a number that changes with each new one (0: none yet).
struct PlayerNotice {
    char text[notice_capacity] = {};
    uint32_t number = 0;
};
PlayerNotice current_notice() noexcept;
uint32_t notice_number() noexcept;  // current_notice().number, without the copy
