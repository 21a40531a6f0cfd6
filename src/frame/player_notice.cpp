/*
 * Keeps the latest player message on the first screen for a limited time. Each frame compares the
 * message number with the one cached in the session's view: a new number or a moved screen lays
 * the text out again as triangles, and other frames redraw the cached ones. The time runs from the
 * first frame that sees the number, not from the message itself.
 */
#include "frame/player_notice.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include <windows.h>

#include "core/overlay_font.h"
#include "frame/alignment_overlay.h"
#include "frame/session.h"
#include "log/player_messages.h"

namespace {

constexpr uint32_t notice_colour = 0xFFFF4040u;
constexpr int notice_scale = 2;
constexpr int notice_margin = 8;
constexpr int notice_lines = 4;

int line_count(const char* text)
{
    // A final newline opens no further line: "a\nb\n" counts as 2.
    int lines = *text != '\0' ? 1 : 0;
    for (const char* p = text; *p != '\0'; ++p)
        lines += *p == '\n' && p[1] != '\0';
    return std::min(lines, notice_lines);
}

// The text in the font's letters at the bottom of the place (the game's HUD
// keeps its top), line by line as the text breaks them, each cut to what the
// place holds.
void lay_out(NoticeView& view, const char* text, const PixelRect& place)
{
    if (view.vertices == nullptr)
        view.vertices.reset(new OverlayVertex[notice_vertex_capacity]);
    OverlayVertices out{view.vertices.get(), notice_vertex_capacity};
    int scale = place.right - place.left >= 640 ? notice_scale : 1;
    // At least one letter, since a negative result would turn into a huge unsigned width on a very
    // narrow screen.
    auto fits = std::size_t(std::max(1, ((place.right - place.left) - 2 * notice_margin) / (glyph_advance * scale) - 4));
    char line[notice_capacity];
    double top = place.bottom - notice_margin - line_count(text) * (glyph_height + 6) * scale;
    const char* p = text;
    for (int n = 0; n < notice_lines && *p != '\0'; ++n) {
        std::size_t length = 0;
        while (p[length] != '\0' && p[length] != '\n' && length < fits && length < notice_capacity - 1) {
            // toupper is undefined for negative values, which a plain char above 127 can be.
            line[length] = char(std::toupper(static_cast<unsigned char>(p[length])));
            ++length;
        }
        add_text(std::string_view(line, length), place.left + notice_margin, top, scale, notice_colour, out);
        top += (glyph_height + 6) * scale;
        p += length;
        while (*p != '\0' && *p != '\n' && length >= fits)
            ++p;  // the rest of a cut line is left out
        if (*p == '\n')
            ++p;
    }
    view.count = out.count - out.count % 3;
    view.place = place;
}

}  // namespace

void draw_player_notice(Session& s, GameDevice& game)
{
    NoticeView& view = s.notice;
    uint32_t number = notice_number();
    if (number == 0)
        return;
    uint64_t now = GetTickCount64();
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    // Leaves before the number is recorded, so the notice's time has not started yet.
    if (screens.empty())
        return;
    PixelRect place = dest_rect(screens[0], composition_offset(screens));
    if (number != view.number) {
        view.number = number;
        view.since = now;
        lay_out(view, current_notice().text, place);
    } else if (now - view.since > notice_milliseconds) {
        // The number stays recorded, so an expired notice remains hidden until another comes.
        return;
    } else if (!(place == view.place)) {
        // Only the layout is renewed; since stays, so moving the screen does not prolong the
        // notice.
        lay_out(view, current_notice().text, place);
    }
    if (view.count > 0)
        draw_overlay_triangles(game, view.vertices.get(), view.count, place);
}
