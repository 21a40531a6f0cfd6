// The host's field of view: from its game object, or for some camera kinds
// from the camera block behind the pointer chain.
#pragma once

#include "host/host_game.h"
#include "host/host_layout.h"

// Where the camera block's kind word is, once the chain reached it; kept for
// the process's life (Session::camera_chain).
struct CameraChain {
    const int32_t* kind_cell = nullptr;
};

// Fills the camera-kind cell once the chain from the host's pointer cell is complete.
void find_camera_block(CameraChain& chain, const HostAddresses& host);

// The camera block behind the chain now, or null where a link is null.
CameraBlock* camera_block_now(const HostAddresses& host);

// F, the host's field of view in degrees; false when the chain to read it is null.
bool read_host_fov(const CameraChain& chain, const HostAddresses& host, const HostGame& host_game, float& fov);
