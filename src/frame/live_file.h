// Wraparc.toml is live: edited while the game runs, it is noticed at
// Present and loaded again; saves go into the file as it is on disk then.
#pragma once

#include "frame/session.h"

// At Present: at most twice a second, the file's last-write time and size
// against the ones last read; a change loads it again (load_again). A frame
// in which it did not change reads and allocates nothing.
void watch_config_file(Session& s);

// Loads the file again now if it changed since it was last read (before a
// save, so that the save starts from what the player wrote).
void reload_if_changed(Session& s);

// The file as it is on disk now is the one the plugin read or wrote: after
// loading at device creation and after each save.
void note_config_read(Session& s);

// Values that wait for new targets or a new window (sizes, positions, the
// number of screens, render_scale, anti-aliasing) from the file as last
// read: at the game's Reset, before the device's screens are resolved.
void take_waiting_values(Session& s);

// The menu's and the calibration's Save: reloads a changed file first, then
// writes the game's changes (tuned_only: the tuned values alone) into the
// file as it is on disk. Logs the outcome; the caller shows it.
SaveOutcome save_to_file(Session& s, bool tuned_only);
