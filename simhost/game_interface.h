// The game's IGame object as the plugin sees it: MSVC layout, a hand-built
// table of 13 __thiscall slots (2 draw_text, 5 draw_box, 6 draw_selection_bar,
// 10 set_font, 11 set_menu_color, 12 set_color; the rest unused). Every call
// is recorded (type "igame") and drawn into the bound render target with the
// game's bitmap font, in an 800x600 front-end space scaled to the back buffer.
#pragma once

void* game_interface();         // the object handed to RBR_CreatePlugin
void reset_game_interface_state();  // font and colours at the start of a page
