// What head tracking keeps between frames: the receiver, the poses' state
// and what has been told about them.
#pragma once

#include <cstdint>

#include "core/head_tracking.h"
#include "host/pose_socket.h"

struct HeadTracking {
    PoseReceiver receiver;
    HeadTracker tracker;
    HeadTrackingKeys keys;       // as the socket was opened for
    bool refused = false;        // the last open failed: not tried again until the keys change
    bool rig_needed_told = false;
    uint32_t seen = 0;           // the receiver's sequence number of the last pose taken
    uint32_t told_faults = 0;    // bit per PoseVerdict: its first datagram is logged
};
