/*
 * Turns tracker datagrams into a smoothed eye offset in millimetres. decode_pose checks the bytes,
 * receive_pose stores the scaled head position in the HeadTracker, and step_tracker moves the
 * offset toward that position on each call, or back to zero once poses stop. recentre makes the
 * current head position the new zero. Receiving and stepping must take their times from the same
 * microsecond clock, since the two are subtracted.
 */
#include "core/head_tracking.h"

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdio>
#include <string_view>

namespace {

constexpr double millimetres_per_centimetre = 10.0;
constexpr double farthest_head_cm = 1000.0;
constexpr double widest_turn_degrees = 360.0;

// Byte 0 is the least significant; assembling the bits by shifts gives the same value whatever the
// machine's own byte order.
double read_double(const uint8_t* bytes)
{
    uint64_t bits = 0;
    for (int i = 7; i >= 0; --i)
        bits = bits << 8 | bytes[i];
    double value;
    std::memcpy(&value, &bits, sizeof value);  // emscripten's library has no std::bit_cast
    return value;
}

void write_double(double value, uint8_t* bytes)
{
    uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    for (int i = 0; i < 8; ++i)
        bytes[i] = uint8_t(bits >> (8 * i));
}

std::string range_text(double low, double high, const char* unit)
{
    auto text = [](double v) {
        std::string t = std::to_string(v);
        // std::to_string gives six decimals. 1000 arrives as "1000.000000"; the erase stops at the
        // point, so the number's own zeros survive, and the point is dropped next.
        t.erase(t.find_last_not_of('0') + 1);
        if (!t.empty() && t.back() == '.')
            t.pop_back();
        return t;
    };
    return "lies outside " + text(low) + " to " + text(high) + unit;
}

}  // namespace

std::string unusable_tracking_reason(std::string_view key, double value)
{
    if (!std::isfinite(value))
        return "is not a finite number";
    if (key == "udp_port") {
        if (value < 0 || value > 65535 || value != std::trunc(value))
            return "is no port: a whole number 1 to 65535, or 0 for off";
    } else if (key == "scale_x" || key == "scale_y" || key == "scale_z") {
        if (value <= 0 || value > max_tracking_scale)
            return "is no scale: a number above 0, at most " + std::to_string(int(max_tracking_scale));
    } else if (key == "sign_x" || key == "sign_y" || key == "sign_z") {
        if (value != 1 && value != -1)
            return "is no sign: 1 or -1";
    } else if (key == "max_offset_mm") {
        if (value < 0 || value > max_tracking_offset_mm)
            return range_text(0, max_tracking_offset_mm, " mm");
    } else if (key == "smoothing_ms" || key == "timeout_ms") {
        if (value < 0 || value > max_tracking_time_ms)
            return range_text(0, max_tracking_time_ms, " ms");
    }
    return "";
}

bool parse_ipv4(std::string_view text, uint8_t (&address)[4])
{
    for (int part = 0; part < 4; ++part) {
        if (part > 0) {
            if (text.empty() || text.front() != '.')
                return false;
            text.remove_prefix(1);
        }
        int value = 0, digits = 0;
        // At most three digits are taken, so in "1234" the 4 is left over and fails the dot test
        // or the final empty test. That also keeps value small enough not to overflow.
        while (!text.empty() && text.front() >= '0' && text.front() <= '9' && digits < 3) {
            value = value * 10 + (text.front() - '0');
            text.remove_prefix(1);
            ++digits;
        }
        if (digits == 0 || value > 255)
            return false;
        address[part] = uint8_t(value);
    }
    return text.empty();
}

bool loopback_address(std::string_view text)
{
    uint8_t address[4];
    // The order matters: address is filled in completely only when parsing succeeds. Any 127.x.x.x
    // counts, but a host name does not.
    return parse_ipv4(text, address) && address[0] == 127;
}

PoseVerdict decode_pose(const uint8_t* bytes, std::size_t length, TrackerPose& pose)
{
    if (length != pose_datagram_size || bytes == nullptr)
        return PoseVerdict::wrong_length;
    double v[6];
    for (int i = 0; i < 6; ++i)
        v[i] = read_double(bytes + 8 * i);
    // NaN would pass the size limits below, as its comparisons are false. The caller's pose is
    // written only after all the tests, so a rejected datagram leaves it unchanged.
    for (double value : v)
        if (!std::isfinite(value))
            return PoseVerdict::not_finite;
    for (int i = 0; i < 3; ++i)
        if (std::abs(v[i]) > farthest_head_cm || std::abs(v[i + 3]) > widest_turn_degrees)
            return PoseVerdict::absurd;
    pose = {v[0], v[1], v[2], v[3], v[4], v[5]};
    return PoseVerdict::accepted;
}

void encode_pose(const TrackerPose& pose, uint8_t (&bytes)[pose_datagram_size])
{
    const double v[6] = {pose.x, pose.y, pose.z, pose.yaw, pose.pitch, pose.roll};
    for (int i = 0; i < 6; ++i)
        write_double(v[i], bytes + 8 * i);
}

glm::dvec3 clamped_offset(const HeadTrackingKeys& keys, const glm::dvec3& head, const glm::dvec3& centre)
{
    double limit = keys.max_offset_mm;
    // Each axis is limited by itself: with a limit of 200, a head at (250, -30, 0) from the centre
    // gives (200, -30, 0).
    return glm::clamp(head - centre, glm::dvec3(-limit), glm::dvec3(limit));
}

void receive_pose(HeadTracker& tracker, const HeadTrackingKeys& keys, const TrackerPose& pose, int64_t now_us)
{
    const double axes[3] = {pose.x, pose.y, pose.z};
    // Centimetres become millimetres here: 12 cm with scale 1 and sign -1 is stored as -120. The
    // offset does not move until the next step.
    for (int i = 0; i < 3; ++i)
        tracker.head[i] = axes[i] * millimetres_per_centimetre * keys.scale[i] * keys.sign[i];
    tracker.has_pose = true;
    tracker.last_pose_us = now_us;
}

glm::dvec3 step_tracker(HeadTracker& tracker, const HeadTrackingKeys& keys, int64_t now_us)
{
    // The first step has no earlier one to measure from, so its elapsed time is zero.
    int64_t since_us = tracker.stepped ? tracker.last_step_us : now_us;
    bool silent = !tracker.has_pose || double(now_us - tracker.last_pose_us) / 1000.0 > keys.timeout_ms;
    // With a 500 ms timeout, a last pose at 1000 ms, a last step at 1490 and now 1510, easing
    // counts from 1500: 10 ms, not 20.
    if (silent && tracker.has_pose)  // the easing back starts when the timeout ran out, not at the last frame
        since_us = std::max(since_us, tracker.last_pose_us + int64_t(keys.timeout_ms * 1000.0));
    double elapsed_ms = double(now_us - since_us) / 1000.0;
    tracker.last_step_us = now_us;
    tracker.stepped = true;
    glm::dvec3 target = silent ? glm::dvec3(0.0) : clamped_offset(keys, tracker.head, tracker.centre);
    // Going back to zero uses at least ease_back_ms, however short the smoothing is.
    double time_constant = silent ? std::max(keys.smoothing_ms, ease_back_ms) : keys.smoothing_ms;
    // Handled apart because the formula below divides by the time constant.
    if (time_constant <= 0.0) {
        tracker.offset = target;
    } else {
        // Exponential smoothing in time, not per frame: the same at any frame rate.
        double kept = std::exp(-std::max(elapsed_ms, 0.0) / time_constant);
        tracker.offset = target + (tracker.offset - target) * kept;
        // The tail of an exponential never arrives: within a micrometre it has.
        if (glm::all(glm::lessThan(glm::abs(tracker.offset - target), glm::dvec3(1e-3))))
            tracker.offset = target;
    }
    return tracker.offset;
}

void recentre(HeadTracker& tracker)
{
    // Before the first pose there is no head position to adopt. The offset is left as it is, so
    // the view moves to the new centre through the following steps.
    if (tracker.has_pose)
        tracker.centre = tracker.head;
}

void eye_offset_text(const glm::dvec3& offset, char (&out)[48])
{
    // The clamp bounds the text as well as the conversion to int: at five digits and a sign per
    // axis it takes 33 characters, which fits the buffer with its terminator.
    auto whole = [](double mm) { return int(std::lround(std::clamp(mm, -99999.0, 99999.0))); };
    std::snprintf(out, sizeof out, "EYE X %+d Y %+d Z %+d MM", whole(offset.x), whole(offset.y), whole(offset.z));
}
