// The file and the game side by side: the values in force are the file's
// with the game's changes over them (the menu's switches, the calibration
// keys' values). `base` is what the game's changes are measured from: the
// file's values as the device took them. Pure: records in, records out.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/config_record.h"

// What taking a reloaded file's values did.
struct FileTaken {
    bool waits_for_reset = false;     // the file changed a value that needs new targets or a new window
    std::vector<std::string> file_won;  // keys the game had changed and the file changed too ("screen 1 angle")
};

// The file read again (old_file as last read, new_file now) into base and
// now: a key the game changed (now differs from base) and the file did not
// keeps the game's value; every other key takes the file's. Values that need
// new targets wait for the next Reset or device (whole: that is now); so do
// all of the screens' when the file changed their number.
FileTaken take_file_values(const Config& old_file, const Config& new_file, Config& base, Config& now, bool whole);

// The game changed a value (now differs from base in a key the file writes).
bool has_game_changes(const Config& base, const Config& now);

// onto (the file's values as they are now) with the game's changes over it:
// what a save writes.
Config with_game_changes(const Config& base, const Config& now, const Config& onto);

// Values that save to the same text: NaN is NaN, -0 is not 0.
bool same_value(double a, double b);
