// The plugin's front-end page: drawing the current menu and handling its keys.
#pragma once

#include <vector>

#include "entry/host_interface.h"
#include "entry/menu.h"

// One frame of the page: the current menu, its entries, the footer and the
// selected entry's help lines. A failure throws: the plugin's
// guard logs it and the rest of the frame is left undrawn.
void draw_menu_page(IGame& game);

// The host's keys in a fixed order: select, up, down, left, right. Each goes
// to the current menu as it stands then, so a select that changes the page
// routes the later keys to the new one.
void handle_menu_input(bool up, bool down, bool left, bool right, bool select);

// The entry lines, from the first line's position down by line_height, then
// the footer.
void draw_entries(IGame& game, const std::vector<MenuEntry>& entries, float line_height);
