// The player's notice (log/player_messages.h) drawn over the composed
// picture at Present: the latest message, in red on a dark panel at the
// bottom of the centre screen, for notice_milliseconds after it came.
#pragma once

#include <cstdint>
#include <memory>

#include "core/alignment_grid.h"
#include "core/layout.h"

inline constexpr uint64_t notice_milliseconds = 10000;
inline constexpr std::size_t notice_vertex_capacity = 24576;

// What is drawn and since when; its triangles are made when a notice comes
// or the centre screen moves, into storage made for the first one.
struct NoticeView {
    uint32_t number = 0;        // the notice drawn (player_messages' number)
    uint64_t since = 0;         // GetTickCount64 when it came
    PixelRect place{};          // the centre screen's place it was laid out for
    std::unique_ptr<OverlayVertex[]> vertices;
    std::size_t count = 0;
};

struct Session;
class GameDevice;

// Draws the current notice into the output's back buffer while it lasts; a
// frame without one costs a number compared.
void draw_player_notice(Session& s, GameDevice& game);
