// Live calibration at Present: the keys read once per frame, the tuned
// values changed in the configuration in force (the next frame's cameras
// follow), saved in place or taken back from the file, and the alignment
// overlay drawn over the composed picture.
#pragma once

#include "frame/session.h"

// Reads the keys (while the overlay is off only its toggle) and acts on
// those newly pressed while the game's window is the foreground window;
// then, while the overlay is on, draws it into the output's back buffer.
void run_calibration(Session& s, GameDevice& game);
