// The host's field of view: from its game object, or for some camera kinds
// from the camera block behind the pointer chain.
#pragma once

#include "host/host_game.h"
#include "host/host_layout.h"

// Fills the camera-kind cell once the chain from the host's pointer cell is complete.
void find_camera_block(const HostAddresses& host);

// The camera block behind the chain now, or null where a link is null.
CameraBlock* camera_block_now(const HostAddresses& host);

// F, the host's field of view in degrees; false when the chain to read it is null.
bool read_host_fov(const HostAddresses& host, const HostGame& host_game, float& fov);
