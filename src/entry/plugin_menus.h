// The plugin's two pages: the settings menu and the licence text.
#pragma once

#include <string>

#include "entry/menu.h"

extern Menu main_menu;            // "Wraparc": the switches, Licenses, Save
extern LicenseMenu license_menu;  // "Wraparc licenses": one entry per licence line

// The half-rate setting as one word: "OFF", "BTB only" or "ON".
std::string half_fps_word();

// Forwards OFF -> BTB only -> ON -> OFF; backwards the reverse.
void cycle_half_fps_mode(bool forwards);

// The Save entry's text: why saving is unavailable when the file did not load.
std::string save_text();

// Grey while the configuration in force is the one last loaded or saved, or
// saving is unavailable; white when saving would change the file.
Color save_color();

// Writes what changed in the configuration in force (the file's values with
// the menu's switches) into Plugins\Wraparc.toml, in place; on success it is
// the saved one, on failure a box says so. Does nothing when the file did
// not load.
void save_current_config();

// "Wraparc <version> - <address>", under every page.
std::string footer_text();
