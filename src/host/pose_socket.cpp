#include "host/pose_socket.h"

#include <bit>

#include <winsock2.h>

namespace {

bool winsock_started = false;

// A few datagrams of backlog: the receiver drains the socket as fast as they
// come, and a flood it cannot keep up with is dropped by the system.
constexpr int receive_buffer_bytes = 4096;
constexpr DWORD receiver_stack_bytes = 64 * 1024;
constexpr DWORD stop_wait_ms = 2000;

std::string call_failed(const char* call, int code)
{
    return std::string(call) + " failed with error code " + std::to_string(code);
}

void publish(PoseMailbox& m, const TrackerPose& pose)
{
    const double v[6] = {pose.x, pose.y, pose.z, pose.yaw, pose.pitch, pose.roll};
    uint32_t s = m.sequence.load(std::memory_order_relaxed);
    m.sequence.store(s + 1, std::memory_order_relaxed);
    std::atomic_thread_fence(std::memory_order_release);
    for (int i = 0; i < 6; ++i)
        m.values[i].store(std::bit_cast<uint64_t>(v[i]), std::memory_order_relaxed);
    m.sequence.store(s + 2, std::memory_order_release);
}

DWORD WINAPI receive(LPVOID parameter)
{
    PoseReceiver& r = *static_cast<PoseReceiver*>(parameter);
    SOCKET socket = SOCKET(r.socket);
    // Larger than a pose, so that a longer datagram shows as one.
    uint8_t buffer[64];
    while (!r.stopping.load(std::memory_order_acquire)) {
        int length = recv(socket, reinterpret_cast<char*>(buffer), sizeof buffer, 0);
        std::size_t received = std::size_t(length);
        if (length == SOCKET_ERROR) {
            int code = WSAGetLastError();
            if (code == WSAECONNRESET)
                continue;  // a port-unreachable answer to something sent: says nothing of what is queued
            if (code != WSAEMSGSIZE)
                return 0;  // closed: the plugin stops
            received = sizeof buffer + 1;  // truncated, and gone from the queue
        }
        TrackerPose pose;
        PoseVerdict verdict = decode_pose(buffer, received, pose);
        r.mailbox.counts[int(verdict)].fetch_add(1, std::memory_order_relaxed);
        if (verdict == PoseVerdict::wrong_length) {
            uint32_t none = 0;
            r.mailbox.first_wrong_length.compare_exchange_strong(none, uint32_t(received));
        }
        if (verdict == PoseVerdict::accepted)
            publish(r.mailbox, pose);
    }
    return 0;
}

}  // namespace

bool start_pose_receiver(PoseReceiver& r, const std::string& address, int32_t port, std::string& reason)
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
    where.sin_addr.s_addr = inet_addr(address.c_str());  // a dotted address: the reader checked it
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
    if (bind(handle, reinterpret_cast<const sockaddr*>(&where), sizeof where) != 0) {
        int code = WSAGetLastError();
        closesocket(handle);
        reason = call_failed("bind", code);
        if (code == WSAEADDRINUSE || code == WSAEACCES)
            reason += " (another program holds the port)";
        return false;
    }
    r.socket = uintptr_t(handle);
    r.stopping.store(false, std::memory_order_release);
    HANDLE thread = CreateThread(nullptr, receiver_stack_bytes, &receive, &r, STACK_SIZE_PARAM_IS_A_RESERVATION,
                                 nullptr);
    if (thread == nullptr) {
        reason = call_failed("CreateThread", int(GetLastError()));
        closesocket(handle);
        r.socket = ~uintptr_t(0);
        return false;
    }
    r.thread = thread;
    r.address = address;
    r.port = port;
    return true;
}

void stop_pose_receiver(PoseReceiver& r)
{
    if (!r.open())
        return;
    r.stopping.store(true, std::memory_order_release);
    closesocket(SOCKET(r.socket));  // ends the thread's recv
    r.socket = ~uintptr_t(0);
    r.port = 0;
    if (r.thread != nullptr) {
        // It only reads and publishes: should it not end in time, it is left
        // to end on its own rather than be killed inside Winsock.
        WaitForSingleObject(HANDLE(r.thread), stop_wait_ms);
        CloseHandle(HANDLE(r.thread));
        r.thread = nullptr;
    }
}

void stop_winsock()
{
    if (winsock_started)
        WSACleanup();
    winsock_started = false;
}

bool take_newest_pose(const PoseReceiver& r, uint32_t& seen, TrackerPose& pose)
{
    const PoseMailbox& m = r.mailbox;
    uint32_t before = m.sequence.load(std::memory_order_acquire);
    if (before == seen || (before & 1u) != 0)
        return false;
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = std::bit_cast<double>(m.values[i].load(std::memory_order_relaxed));
    std::atomic_thread_fence(std::memory_order_acquire);
    if (m.sequence.load(std::memory_order_relaxed) != before)
        return false;  // written meanwhile: the next frame takes the newer one
    seen = before;
    pose = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return true;
}
