/*
 * Plays a head tracker by sending UDP datagrams to the loopback address. Each frame's changes
 * update a held pose, which is sent again on later frames until silenced; malformed packets and
 * decoys go out before it. One socket, opened at the first send, serves all later ones.
 */
#include "tracker.h"

#include <cmath>
#include <cstring>
#include <limits>

#include <winsock2.h>

namespace {

SOCKET sender = INVALID_SOCKET;
bool streaming = false;
double streamed[6] = {};

// Opens the socket only when there is none, then fills in the destination on each call.
bool ready(int port, sockaddr_in& to)
{
    if (sender == INVALID_SOCKET) {
        WSADATA data{};
        if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
            return false;
        sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (sender == INVALID_SOCKET)
            return false;
    }
    to = {};
    to.sin_family = AF_INET;
    to.sin_port = htons(u_short(port));
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return true;
}

int send_bytes(const sockaddr_in& to, const void* bytes, int length)
{
    // Yields 1 for a datagram sent whole and 0 otherwise, so callers can add the results up.
    return sendto(sender, static_cast<const char*>(bytes), length, 0, reinterpret_cast<const sockaddr*>(&to),
                  sizeof to) == length;
}

// x86 stores doubles little-endian, as the protocol has them.
int send_pose(const sockaddr_in& to, const double (&pose)[6])
{
    unsigned char bytes[48];
    std::memcpy(bytes, pose, sizeof bytes);
    return send_bytes(to, bytes, sizeof bytes);
}

}  // namespace

int send_tracker_datagrams(const Scenario& scenario, const FrameChanges& c)
{
    // Silence is applied before a new pose, so a frame with both ends up streaming the new one.
    if (c.silence)
        streaming = false;
    if (c.pose) {
        streaming = true;
        for (int i = 0; i < 6; ++i)
            streamed[i] = (*c.pose)[size_t(i)];
    }
    if (!streaming && c.burst == 0 && c.garbage.empty())
        return 0;
    sockaddr_in to{};
    if (!ready(scenario.tracker_port, to))
        return 0;
    int sent = 0;
    for (const std::string& kind : c.garbage) {
        // Seven doubles make 56 bytes, so the 49-byte "long" packet still reads inside the array.
        double pose[7] = {1, 2, 3, 4, 5, 6, 7};
        if (kind == "nan")
            pose[0] = std::numeric_limits<double>::quiet_NaN();
        if (kind == "absurd")
            pose[2] = 1e6;  // ten kilometres
        int length = kind == "short" ? 47 : kind == "long" ? 49 : 48;
        sent += send_bytes(to, pose, length);
    }
    for (int i = 0; i < c.burst; ++i) {
        double decoy[6] = {-50.0, 0, 0, 0, 0, 0};
        sent += send_pose(to, decoy);
    }
    // Sent last, so the held pose is the newest datagram after a burst of decoys.
    if (streaming)
        sent += send_pose(to, streamed);
    return sent;
}

bool tracker_port_free(int port)
{
    WSADATA data{};
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return false;
    SOCKET probe = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_port = htons(u_short(port));
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Binding is the test itself; the socket is closed straight after, so the probe does not keep
    // the port.
    bool bound = probe != INVALID_SOCKET && bind(probe, reinterpret_cast<const sockaddr*>(&at), sizeof at) == 0;
    if (probe != INVALID_SOCKET)
        closesocket(probe);
    return bound;
}
