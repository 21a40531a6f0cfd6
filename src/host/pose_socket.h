// The plugin's own UDP socket for a head tracker's datagrams (opentrack's
// "UDP over network"): bound to one address and port, never blocking. The
// frame drains it, a bounded number of datagrams at a time; the core decodes them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Datagrams read per frame at most: a flood costs a frame no more than this
// many calls. The socket's small receive buffer drops the rest.
inline constexpr int max_datagrams_per_read = 64;

struct PoseSocket {
    uintptr_t handle = ~uintptr_t(0);  // a SOCKET; INVALID_SOCKET while closed
    std::string address;               // what it is bound to, while open
    int32_t port = 0;

    bool open() const { return handle != ~uintptr_t(0); }
};

// Binds a non-blocking UDP socket to address:port, starting Winsock the first
// time. False with the reason (the call and its error code) when it cannot be.
bool open_pose_socket(PoseSocket& socket, const std::string& address, int32_t port, std::string& reason);

// Closes it, if open.
void close_pose_socket(PoseSocket& socket);

// Closes it and gives back Winsock, once it was started: at unload.
void stop_pose_sockets(PoseSocket& socket);

// What one read brought: each datagram's bytes go to `take` (length as
// received; a datagram larger than `buffer` as size + 1).
struct DatagramSink {
    void (*take)(void* context, const uint8_t* bytes, std::size_t length);
    void* context;
};
int read_datagrams(PoseSocket& socket, const DatagramSink& sink);
