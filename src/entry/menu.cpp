/*
 * Runs the two menu pages and keeps the pointer to the one in use. Menu moves a selection over
 * entries that may be hidden and runs the selected entry's optional actions. LicenseMenu answers
 * the same calls by scrolling a window over its entries, and goes back to the main menu through
 * set_current_menu.
 */
#include "entry/menu.h"

#include <algorithm>

#include "entry/plugin_menus.h"

namespace {

// An entry without a predicate always shows; otherwise the predicate is asked anew on each call,
// so visibility can change between key presses.
bool hidden(const MenuEntry& entry)
{
    return entry.visible && !(*entry.visible)();
}

// Navigation on a menu with nothing to select would never find a line to stop at.
bool has_visible_entry(const std::vector<MenuEntry>& entries)
{
    return std::any_of(entries.begin(), entries.end(), [](const MenuEntry& e) { return !hidden(e); });
}

void run(const std::optional<std::function<void()>>& action)
{
    if (action)
        (*action)();
}

Menu* const menus[2] = {&main_menu, &license_menu};

}  // namespace

Menu* current_menu = &main_menu;

void set_current_menu(int32_t index)
{
    // The unsigned cast keeps any index inside the table: 2 gives 0, and -1 gives 1.
    current_menu = menus[static_cast<uint32_t>(index) % 2];
}

Menu::Menu(std::string title, std::vector<MenuEntry> entries)
    : menu_title(std::move(title)), menu_entries(std::move(entries))
{
}

const char* Menu::title() const
{
    return menu_title.c_str();
}

void Menu::select()
{
    run(menu_entries.at(selected_index).select);
}

void Menu::left()
{
    run(menu_entries.at(selected_index).left);
}

void Menu::right()
{
    run(menu_entries.at(selected_index).right);
}

void Menu::down()
{
    if (!has_visible_entry(menu_entries))
        return;
    // Wraps at the end: with 3 entries, 2 goes to 0. The check above also rules out a modulo by
    // zero, and the recursion steps over hidden entries.
    selected_index = static_cast<int32_t>((static_cast<uint32_t>(selected_index) + 1) % menu_entries.size());
    if (hidden(menu_entries[selected_index]))
        down();
}

void Menu::up()
{
    if (!has_visible_entry(menu_entries))
        return;
    selected_index -= 1;
    // Stepping up from 0 gives -1, which wraps to the last entry, as does an index beyond the
    // list.
    if (selected_index < 0 || static_cast<std::size_t>(selected_index) >= menu_entries.size())
        selected_index = static_cast<int32_t>(menu_entries.size()) - 1;
    if (hidden(menu_entries[selected_index]))
        up();
}

const std::vector<MenuEntry>& Menu::entries() const
{
    return menu_entries;
}

// Counts only the visible entries before the selection: index 3 with one hidden entry before it is
// row 2.
int32_t Menu::selected_row() const
{
    int32_t row = 0;
    for (int32_t i = 0; i < selected_index && static_cast<std::size_t>(i) < menu_entries.size(); ++i)
        row += hidden(menu_entries[i]) ? 0 : 1;
    return row;
}

float Menu::line_height() const
{
    return 21.0f;
}

LicenseMenu::LicenseMenu(std::string title) : Menu(std::move(title), {}) {}

void LicenseMenu::select()
{
    set_current_menu(0);
}

void LicenseMenu::left()
{
    set_current_menu(0);
}

void LicenseMenu::up()
{
    first_line = std::max(first_line - 1, 0);
}

void LicenseMenu::down()
{
    first_line = std::min(first_line + 1, last_first_line);
}

const std::vector<MenuEntry>& LicenseMenu::entries() const
{
    // Shared by all calls: the returned reference stays valid, but the next call rebuilds its
    // contents.
    static std::vector<MenuEntry> window;
    window.clear();
    window.push_back({.text = [] { return std::string("Press enter or left to go back"); },
                      .font = 0,
                      .menu_color = 3,
                      .position = std::pair{65.0f, 70.0f}});
    window.push_back({.text = [] { return std::string(); }});
    // The table's length bounds the window too, should it ever hold fewer lines.
    int32_t end = std::min({first_line + window_lines, text_lines, static_cast<int32_t>(menu_entries.size())});
    for (int32_t i = std::max(first_line, 0); i < end; ++i)
        window.push_back(menu_entries[i]);
    return window;
}

int32_t LicenseMenu::selected_row() const
{
    return -1;
}

float LicenseMenu::line_height() const
{
    return 14.0f;
}
