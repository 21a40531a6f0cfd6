/*
 * Gives both menu functions empty bodies: calls return without effect.
 */
#include "menu/menu_page.h"

void draw_menu_page(IGame&) {}
void handle_menu_input(bool, bool, bool, bool, bool) {}
