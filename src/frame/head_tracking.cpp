/*
 * Turns poses arriving over UDP into the eye offset that the frame's cameras use. Adoption
 * compares the configured keys with those last applied and opens, keeps or closes the receiver.
 * Each update then takes the newest pose from the receiver's mailbox, feeds it to the tracker and
 * steps the tracker to the current time. Receiver, tracker, last seen sequence and told faults
 * live together in the session's tracking state, so adoption has to come before updates can move
 * anything.
 */
#include "frame/head_tracking.h"

#include <cstdio>

#include <windows.h>

#include "log/log.h"

namespace {

int64_t now_us()
{
    LARGE_INTEGER ticks{}, frequency{};
    QueryPerformanceCounter(&ticks);
    QueryPerformanceFrequency(&frequency);
    // The product is taken in double because ticks times a million could overflow 64 bits. At
    // 10,000,000 ticks a second, 25,000,000 ticks give 2,500,000 µs.
    return int64_t(double(ticks.QuadPart) * 1e6 / double(frequency.QuadPart));
}

// Said once per kind for as long as the plugin runs: a misconfigured sender
// sends the same fault at its own rate. The receiver counts, the frame tells.
void tell_faults(HeadTracking& t)
{
    const PoseMailbox& m = t.receiver.mailbox;
    for (PoseVerdict verdict : {PoseVerdict::wrong_length, PoseVerdict::not_finite, PoseVerdict::absurd}) {
        // One bit per verdict: a verdict of value 2 owns bit 4, so telling one kind leaves the
        // others still to be told.
        uint32_t bit = 1u << unsigned(verdict);
        if ((t.told_faults & bit) != 0 || m.counts[int(verdict)].load(std::memory_order_relaxed) == 0)
            continue;
        t.told_faults |= bit;
        char line[160];
        if (verdict == PoseVerdict::wrong_length)
            std::snprintf(line, sizeof line,
                          "Head tracking: a datagram of %u bytes ignored (a pose is 48: six doubles); such are counted",
                          unsigned(m.first_wrong_length.load(std::memory_order_relaxed)));
        else if (verdict == PoseVerdict::not_finite)
            std::snprintf(line, sizeof line,
                          "Head tracking: a pose with a value that is not a number ignored; such are counted");
        else
            std::snprintf(line, sizeof line, "Head tracking: a pose beyond 10 m or a full turn ignored; such are counted");
        debug_log(static_cast<const char*>(line));
    }
}

}  // namespace

bool head_tracking_on(const Session& s, const GameDevice& game)
{
    return s.tracking.receiver.open() && game.screens.rig.on;
}

void adopt_head_tracking(Session& s, const GameDevice& game)
{
    HeadTracking& t = s.tracking;
    const HeadTrackingKeys& keys = s.config.head_tracking;
    bool wanted = keys.udp_port != 0 && game.screens.rig.on;
    bool single_screen = game.screens.screens.empty();  // the game's own device: no screens of ours
    if (keys.udp_port != 0 && !game.screens.rig.on && !single_screen && !t.rig_needed_told) {
        t.rig_needed_told = true;
        debug_log("Head tracking off: it moves the rig's eye, and Wraparc.toml describes no rig ([rig] eye_distance "
                  "and the centre screen's width_mm and height_mm)");
    }
    // Compared before t.keys is overwritten below. Only port and address reopen the socket; a
    // change to another key keeps it and reaches the tracker at the next update.
    bool same_keys = keys.udp_port == t.keys.udp_port && keys.listen == t.keys.listen;
    if (!wanted || !same_keys)
        stop_pose_receiver(t.receiver);
    bool refused_before = t.refused && same_keys;
    t.keys = keys;
    // Unwanted tracking clears the refusal, so switching it on again tries the same port once
    // more.
    t.refused = wanted && refused_before;
    if (!wanted || t.receiver.open() || refused_before)
        return;  // a port once refused is not asked for again until the file names another
    std::string reason;
    if (!start_pose_receiver(t.receiver, keys.listen, keys.udp_port, reason)) {
        t.refused = true;
        debug_log("Head tracking off: UDP port " + std::to_string(keys.udp_port) + " on " + keys.listen +
                  " cannot be had: " + reason);
        return;
    }
    t.refused = false;
    // A new socket starts with a default tracker, dropping whatever earlier poses or a recentring
    // left in it.
    t.tracker = HeadTracker{};
    t.seen = t.receiver.mailbox.sequence.load(std::memory_order_acquire);  // nothing before this socket
    debug_log("Head tracking: listening for opentrack's poses on " + keys.listen + ":" +
              std::to_string(keys.udp_port) +
              (loopback_address(keys.listen) ? "" : " (other machines on the network can move the view)"));
}

void update_head_tracking(Session& s, const GameDevice& game)
{
    HeadTracking& t = s.tracking;
    glm::dvec3& offset = s.frame.eye_offset;
    if (!head_tracking_on(s, game)) {
        offset = glm::dvec3(0.0);
        return;
    }
    int64_t now = now_us();
    TrackerPose pose;
    if (take_newest_pose(t.receiver, t.seen, pose))
        receive_pose(t.tracker, t.keys, pose, now);
    tell_faults(t);
    // Stepped even when no new pose came, so the offset can go on changing between poses.
    glm::dvec3 next = step_tracker(t.tracker, t.keys, now);
    if (next != offset) {
        offset = next;
        s.frame.camera_changed();
    }
}

void recentre_head_tracking(Session& s)
{
    recentre(s.tracking.tracker);
    debug_log("Head tracking: recentred; the head's position now is the rig's eye");
}

void stop_head_tracking(Session& s)
{
    // The receiver stops first, since its socket needs Winsock still running.
    stop_pose_receiver(s.tracking.receiver);
    stop_winsock();
}
