#include "host/pose_socket.h"

#include <winsock2.h>

namespace {

bool winsock_started = false;

// A few datagrams of backlog: the newest pose is what matters, and a flood
// must not queue up frames of stale ones.
constexpr int receive_buffer_bytes = 4096;

std::string call_failed(const char* call, int code)
{
    return std::string(call) + " failed with error code " + std::to_string(code);
}

}  // namespace

bool open_pose_socket(PoseSocket& s, const std::string& address, int32_t port, std::string& reason)
{
    if (!winsock_started) {
        WSADATA data{};
        int code = WSAStartup(MAKEWORD(2, 2), &data);
        if (code != 0) {
            reason = call_failed("WSAStartup", code);
            return false;
        }
        winsock_started = true;
    }
    sockaddr_in where{};
    where.sin_family = AF_INET;
    where.sin_port = htons(u_short(port));
    where.sin_addr.s_addr = inet_addr(address.c_str());
    SOCKET handle = ::socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    if (handle == INVALID_SOCKET) {
        reason = call_failed("socket", WSAGetLastError());
        return false;
    }
    // Another program on the port is refused, not shared: it would take our datagrams.
    BOOL exclusive = TRUE;
    setsockopt(handle, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&exclusive), sizeof exclusive);
    int buffer = receive_buffer_bytes;
    setsockopt(handle, SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer), sizeof buffer);
    u_long non_blocking = 1;
    const char* failed = nullptr;
    if (ioctlsocket(handle, FIONBIO, &non_blocking) != 0)
        failed = "ioctlsocket(FIONBIO)";
    else if (bind(handle, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0)
        failed = "bind";
    if (failed != nullptr) {
        int code = WSAGetLastError();
        closesocket(handle);
        reason = call_failed(failed, code);
        if (code == WSAEADDRINUSE || code == WSAEACCES)
            reason += " (another program holds the port)";
        return false;
    }
    s.handle = uintptr_t(handle);
    s.address = address;
    s.port = port;
    return true;
}

void close_pose_socket(PoseSocket& s)
{
    if (!s.open())
        return;
    closesocket(SOCKET(s.handle));
    s.handle = ~uintptr_t(0);
    s.port = 0;
}

void stop_pose_sockets(PoseSocket& s)
{
    close_pose_socket(s);
    if (winsock_started)
        WSACleanup();
    winsock_started = false;
}

int read_datagrams(PoseSocket& s, const DatagramSink& sink)
{
    if (!s.open())
        return 0;
    // Larger than a pose, so that a longer datagram shows as one.
    uint8_t buffer[64];
    int read = 0;
    while (read < max_datagrams_per_read) {
        int length = recv(SOCKET(s.handle), reinterpret_cast<char*>(buffer), sizeof buffer, 0);
        if (length == SOCKET_ERROR) {
            int code = WSAGetLastError();
            if (code == WSAEMSGSIZE) {  // truncated, and gone from the queue
                ++read;
                sink.take(sink.context, buffer, sizeof buffer + 1);
                continue;
            }
            // WSAEWOULDBLOCK: nothing more; WSAECONNRESET and the like say
            // nothing about the datagrams still queued either.
            break;
        }
        ++read;
        sink.take(sink.context, buffer, std::size_t(length));
    }
    return read;
}
