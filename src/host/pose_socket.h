// The plugin's own UDP socket for a head tracker's datagrams (opentrack's
// "UDP over network"), drained by a thread of its own: under Wine any call
// on a socket, even one that finds nothing, costs the caller tens of
// microseconds, so the frame never makes one. The thread decodes each
// datagram and hands the newest pose over through a sequence lock the
// frame never waits on.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "core/head_tracking.h"

static_assert(std::atomic<uint64_t>::is_always_lock_free, "the frame must never wait on the receiver");

// The newest pose and what became of every datagram, written by the
// receiver thread only.
struct PoseMailbox {
    std::atomic<uint32_t> sequence{0};  // odd while a pose is being written; bumped twice per pose
    std::atomic<uint64_t> values[6] = {};  // the pose's doubles, as bits
    std::atomic<uint32_t> counts[4] = {};  // datagrams by PoseVerdict
    std::atomic<uint32_t> first_wrong_length{0};  // the first datagram of another length, for the log
};

struct PoseReceiver {
    uintptr_t socket = ~uintptr_t(0);  // a SOCKET; INVALID_SOCKET while closed
    void* thread = nullptr;            // the receiver's HANDLE while it runs
    std::string address;               // what the socket is bound to, while open
    int32_t port = 0;
    std::atomic<bool> stopping{false};
    PoseMailbox mailbox;

    bool open() const { return socket != ~uintptr_t(0); }
};

// Binds a UDP socket to address:port (starting Winsock the first time) and
// starts the thread that reads it. False with the reason (the call and its
// error code) when it cannot be.
bool start_pose_receiver(PoseReceiver& receiver, const std::string& address, int32_t port, std::string& reason);

// Closes the socket, which ends the thread's wait, and waits for the thread.
void stop_pose_receiver(PoseReceiver& receiver);

// Gives back Winsock, once it was started: at unload, after stop_pose_receiver.
void stop_winsock();

// The newest pose, when one newer than `seen` (a sequence number the caller
// keeps) has arrived. Never blocks: a pose being written right now waits
// for the next frame.
bool take_newest_pose(const PoseReceiver& receiver, uint32_t& seen, TrackerPose& pose);
