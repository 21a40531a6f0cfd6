/*
 * Draws current_menu through IGame and hands it the host's key presses. The highlight goes down
 * first so that text lies over it, then the title, the entries with the footer, and last the
 * selected entry's help. Places are worked out by counting rows, so the bar, the band and the text
 * must agree on which entries are visible.
 */
#include "entry/menu_page.h"

#include "entry/plugin_menus.h"

namespace {

bool is_visible(const MenuEntry& entry)
{
    return !entry.visible || (*entry.visible)();
}

// A hidden entry takes no row. The test is the one draw_entries uses; with another, the band and
// the help would drift away from the last drawn line.
int32_t visible_count(const std::vector<MenuEntry>& entries)
{
    int32_t n = 0;
    for (const MenuEntry& entry : entries)
        n += is_visible(entry) ? 1 : 0;
    return n;
}

// The host's front-end layout, in its coordinates.
constexpr float title_x = 65, title_y = 49;
constexpr float list_top = 70;
constexpr float band_width = 800, band_height = 10, fixed_band_y = 88;
constexpr float bar_width = 440, bar_height = 21, bar_above_line = 2;
constexpr float help_x = 65;
constexpr float footer_x = 10, footer_y = 458;

void draw_page(IGame& game)
{
    const int32_t row = current_menu->selected_row();
    const bool has_selection = row >= 0;
    const int32_t n = visible_count(current_menu->entries());
    const float lh = current_menu->line_height();
    // With a line height of 20 and four visible entries this is 20 * 4 + 70 = 150, where a fifth
    // line would start. For row 2 the bar's top is 20 * 2 + 70 - 2 = 108.
    const float bottom = lh * n + list_top;

    if (has_selection) {
        game.draw_box(0, bottom, band_width, band_height);
        game.draw_selection_bar(0, lh * row + list_top - bar_above_line, bar_width, bar_height);
    } else {
        game.draw_box(0, fixed_band_y, band_width, band_height);
    }

    game.set_font(1);
    game.set_menu_color(4);
    game.draw_text(title_x, title_y, current_menu->title());

    draw_entries(game, current_menu->entries(), lh);

    // draw_entries leaves the footer's font and grey in force, so the help lines need their own.
    game.set_font(1);
    game.set_menu_color(3);

    if (!has_selection)
        return;
    const std::vector<MenuEntry>& entries = current_menu->entries();
    const int32_t selected = current_menu->selected_index;
    // This index counts hidden entries too, unlike the rows on screen. Out of range, the page
    // simply has no help.
    if (selected < 0 || static_cast<std::size_t>(selected) >= entries.size())
        return;
    const std::vector<std::string>& help = entries[selected].description;
    for (std::size_t i = 1; i <= help.size(); ++i)
        game.draw_text(help_x, bottom + lh * static_cast<float>(i), help[i - 1].c_str());
}

}  // namespace

void draw_entries(IGame& game, const std::vector<MenuEntry>& entries, float line_height)
{
    float x = 0, y = 0;  // every menu's first entry carries a position
    for (const MenuEntry& entry : entries) {
        // A hidden entry is passed over whole: its font, colour and position do not reach the
        // lines after it.
        if (!is_visible(entry))
            continue;
        // Font and colour are the host's state: a line without its own
        // inherits the previous line's.
        if (entry.font)
            game.set_font(*entry.font);
        if (entry.menu_color) {
            game.set_menu_color(*entry.menu_color);
        } else if (entry.color) {
            Color c = (*entry.color)();
            game.set_color(c.r, c.g, c.b, c.a);
        }
        if (entry.position) {
            x = entry.position->first;
            y = entry.position->second;
        }
        game.draw_text(x, y, entry.text().c_str());
        y += line_height;
    }
    game.set_font(0);
    game.set_color(0.7f, 0.7f, 0.7f, 1.0f);
    game.draw_text(footer_x, footer_y, footer_text().c_str());
}

void draw_menu_page(IGame& game)
{
    draw_page(game);
}

void handle_menu_input(bool up, bool down, bool left, bool right, bool select)
{
    if (select)
        current_menu->select();
    if (up)
        current_menu->up();
    if (down)
        current_menu->down();
    if (left)
        current_menu->left();
    if (right)
        current_menu->right();
}
