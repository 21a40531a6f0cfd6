// A head tracker as opentrack's "UDP over network" output is: 48-byte
// datagrams of six little-endian doubles (x, y, z in cm; yaw, pitch, roll in
// degrees) to 127.0.0.1 at the scenario's tracker_port. The game's side of
// the test: it knows nothing of the plugin's reader.
#pragma once

#include "scenario.h"

// Sends what the frame's statements ask for; the streamed pose goes on
// every frame until silenced. Returns how many datagrams went out.
int send_tracker_datagrams(const Scenario& scenario, const FrameChanges& changes);

// Whether this process can bind 127.0.0.1 at the port now: nobody else holds it.
bool tracker_port_free(int port);
