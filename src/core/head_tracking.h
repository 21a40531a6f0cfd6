// Head tracking: the [head_tracking] table, opentrack's datagram, and the
// eye offset a stream of poses gives, frame by frame. Pure: the socket lives
// in host/pose_socket.h, the clock is the caller's.
//
// The offset is in the rig's eye space (rig.h): millimetres right, up and
// toward the screens from the rig's own eye.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include <glm/glm.hpp>

// What the file's [head_tracking] table says; the defaults where it says nothing.
struct HeadTrackingKeys {
    int32_t udp_port = 0;               // 0: off; opentrack sends to 4242 by default
    std::string listen = "127.0.0.1";   // the address the socket is bound to
    double scale[3] = {1.0, 1.0, 1.0};  // x, y, z: rig millimetres per tracker millimetre
    double sign[3] = {1.0, 1.0, 1.0};   // +1 or -1: the tracker's axis onto the rig's right, up, forward
    double max_offset_mm = 300.0;       // the offset's clamp, per axis
    double smoothing_ms = 15.0;         // the time constant of the smoothing; 0: none
    double timeout_ms = 500.0;          // a tracker silent this long eases back to the rig's eye

    friend bool operator==(const HeadTrackingKeys&, const HeadTrackingKeys&) = default;
};

inline constexpr int32_t opentrack_default_port = 4242;

// How far (mm, each axis) a tracked eye may move from the rig's: 0 when tracking is off.
inline double tracking_reach(const HeadTrackingKeys& keys)
{
    return keys.udp_port != 0 ? keys.max_offset_mm : 0.0;
}

// The keys' limits: a value outside them takes its default.
inline constexpr double max_tracking_scale = 100.0;
inline constexpr double max_tracking_offset_mm = 1000.0;
inline constexpr double max_tracking_time_ms = 60000.0;

// Why a [head_tracking] number cannot be used; empty when it can.
std::string unusable_tracking_reason(std::string_view key, double value);

// The listen address as four bytes (127.0.0.1 and the like); false for
// anything that is not a dotted IPv4 address.
bool parse_ipv4(std::string_view text, uint8_t (&address)[4]);

// 127.x.x.x: only this machine can send to it.
bool loopback_address(std::string_view text);

// opentrack's "UDP over network" datagram: six little-endian IEEE doubles.
struct TrackerPose {
    double x, y, z;           // centimetres
    double yaw, pitch, roll;  // degrees
};
inline constexpr std::size_t pose_datagram_size = 48;

enum class PoseVerdict : uint8_t { accepted, wrong_length, not_finite, absurd };

// Reads one datagram. Beyond 10 m or a full turn no head can be: absurd.
PoseVerdict decode_pose(const uint8_t* bytes, std::size_t length, TrackerPose& pose);

// The datagram a pose makes (the simulated game's sender, the tests).
void encode_pose(const TrackerPose& pose, uint8_t (&bytes)[pose_datagram_size]);

// What the poses received so far make of the eye. Times are microseconds on
// the caller's clock; nothing here allocates.
struct HeadTracker {
    bool has_pose = false;
    glm::dvec3 head{0.0};     // the last pose on the rig's axes, millimetres, before recentring
    glm::dvec3 centre{0.0};   // the head position that is the rig's eye (recentre)
    glm::dvec3 offset{0.0};   // the eye's offset in force, smoothed and clamped
    int64_t last_pose_us = 0;
    int64_t last_step_us = 0;
    bool stepped = false;
};

// A pose received at now_us.
void receive_pose(HeadTracker& tracker, const HeadTrackingKeys& keys, const TrackerPose& pose, int64_t now_us);

// Moves the offset on to now_us: toward the last pose (smoothed), or back to
// the rig's eye once the tracker has been silent for timeout_ms. Returns it.
glm::dvec3 step_tracker(HeadTracker& tracker, const HeadTrackingKeys& keys, int64_t now_us);

// The current head position becomes the rig's eye.
void recentre(HeadTracker& tracker);

// The clamped offset a head position makes, before smoothing.
glm::dvec3 clamped_offset(const HeadTrackingKeys& keys, const glm::dvec3& head, const glm::dvec3& centre);

// The easing back after a timeout: this time constant at least.
inline constexpr double ease_back_ms = 250.0;

// The overlay's line for the eye in force: "EYE X +12 Y -3 Z +40 MM"
// (right, up, toward the screens), whole millimetres; no allocation.
void eye_offset_text(const glm::dvec3& offset, char (&out)[48]);
