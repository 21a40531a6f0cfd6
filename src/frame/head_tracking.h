// Head tracking through the frame: the receiver started when the device is
// adopted; at each scene call the newest pose it has received moves that
// frame's cameras. The eye offset is FrameState::eye_offset.
#pragma once

#include "frame/session.h"

// Opens, keeps or closes the socket for the configuration in force. A port
// that cannot be had is one log line, and tracking stays off.
void adopt_head_tracking(Session& s, const GameDevice& game);

// Takes the newest pose (one read of memory, no call on the socket) and
// moves the frame's eye offset on; the rig's eye when tracking is off.
void update_head_tracking(Session& s, const GameDevice& game);

// The current head position becomes the rig's eye.
void recentre_head_tracking(Session& s);

// Whether poses move the eye: the socket is open and the screens are a rig.
bool head_tracking_on(const Session& s, const GameDevice& game);

// At unload: the socket closed, Winsock given back.
void stop_head_tracking(Session& s);
