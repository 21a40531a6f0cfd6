// The plugin's front-end page: drawing it and handling its keys.
#pragma once

#include "plugin/host_interface.h"

void draw_menu_page(IGame& game);
void handle_menu_input(bool up, bool down, bool left, bool right, bool select);
