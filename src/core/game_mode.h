// The host's game mode word (HostGame::game_mode at 0x728), by the names
// the game's modes go by. The word is kept as the game wrote it (any other
// value is possible); these are the ones the plugin acts on.
#pragma once

#include <cstdint>

enum GameMode : int32_t {
    game_mode_driving = 1,
    game_mode_pause = 2,
    game_mode_main_menu = 3,  // the car on show: a fixed camera, pitched down and shifted
    game_mode_loading = 5,
    game_mode_replay = 8,
    game_mode_before_start = 10,
};

// Whether the game draws its 3-D scene through its camera in that mode: the
// projection table follows the camera then, and keeps its last contents otherwise.
constexpr bool draws_through_camera(int32_t mode)
{
    return mode == game_mode_driving || mode == game_mode_pause || mode == game_mode_main_menu ||
           mode == game_mode_replay || mode == game_mode_before_start;
}
