// Head tracking's pure half: opentrack's datagram, the [head_tracking] keys,
// the eye offset a stream of poses makes (scale, sign, clamp, smoothing, the
// timeout's ease back, recentre), and the rig's frustums from a moved eye,
// checked against the monitors' corners.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

#include <glm/gtc/matrix_transform.hpp>

#include "core/config.h"
#include "core/head_tracking.h"
#include "core/layout.h"
#include "core/rig.h"

namespace {

constexpr int64_t ms = 1000;  // the tracker's clock is in microseconds

TEST(PoseDatagram, SixLittleEndianDoublesAndNothingElse)
{
    // Position in centimetres, then yaw, pitch and roll in degrees. The values differ from one
    // another, so two fields swapped in the datagram would show.
    const TrackerPose pose{1.5, -2.25, 30.0, 10.0, -5.0, 170.0};
    uint8_t bytes[pose_datagram_size];
    encode_pose(pose, bytes);
    // 1.5 is 0x3FF8000000000000: its lowest byte comes first.
    EXPECT_EQ(bytes[0], 0x00);
    EXPECT_EQ(bytes[6], 0xF8);
    EXPECT_EQ(bytes[7], 0x3F);
    TrackerPose read{};
    ASSERT_EQ(decode_pose(bytes, sizeof bytes, read), PoseVerdict::accepted);
    // Compared bit for bit: the doubles must come back exactly, not just nearly.
    EXPECT_EQ(std::memcmp(&read, &pose, sizeof pose), 0);

    struct Case {
        const char* name;
        std::size_t length;
        // Counts the pose's doubles from x, so 0 is x, 2 is z, 3 is yaw and 5 is roll.
        int field;  // -1: none changed
        double value;
        PoseVerdict verdict;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
    // A wrong length is told apart from a value that is not finite and from one no head could
    // have. A position of 1000 cm is still taken and 2000 cm is not.
    const Case cases[] = {
        {"short", 47, -1, 0, PoseVerdict::wrong_length},
        {"long", 49, -1, 0, PoseVerdict::wrong_length},
        {"empty", 0, -1, 0, PoseVerdict::wrong_length},
        {"nan x", 48, 0, nan, PoseVerdict::not_finite},
        {"infinite roll", 48, 5, -inf, PoseVerdict::not_finite},
        {"head 20 m away", 48, 2, 2000.0, PoseVerdict::absurd},
        {"yaw of two turns", 48, 3, 720.0, PoseVerdict::absurd},
        {"at the limits", 48, 1, -1000.0, PoseVerdict::accepted},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Larger than a datagram, so that the case of 49 bytes still names bytes inside the array.
        uint8_t buffer[64];
        TrackerPose changed = pose;
        if (c.field >= 0)
            (&changed.x)[c.field] = c.value;
        encode_pose(changed, *reinterpret_cast<uint8_t(*)[pose_datagram_size]>(buffer));
        TrackerPose out{};
        EXPECT_EQ(decode_pose(buffer, c.length, out), c.verdict);
    }
}

TEST(HeadTrackingKeys, ReadWithDefaultsForWhatCannotBeUsed)
{
    LoadedConfig none = read_config_text("[[screen]]\n", 0, 0, 1920, 1080);
    EXPECT_EQ(none.config.head_tracking, HeadTrackingKeys{});
    EXPECT_EQ(none.config.head_tracking.udp_port, 0) << "off unless the player turns it on";

    // Sets some keys and leaves others out, so the checks below cover both. Index 0 of scale and
    // sign is x and index 2 is z, and listen keeps its default.
    LoadedConfig good = read_config_text(R"([head_tracking]
udp_port = 4242
scale_x = 1.5
sign_z = -1
max_offset_mm = 200
smoothing_ms = 0
timeout_ms = 1000
[[screen]]
)",
                                         0, 0, 1920, 1080);
    const HeadTrackingKeys& k = good.config.head_tracking;
    EXPECT_EQ(k.udp_port, 4242);
    EXPECT_EQ(k.listen, "127.0.0.1");
    EXPECT_EQ(k.scale[0], 1.5);
    EXPECT_EQ(k.sign[2], -1.0);
    EXPECT_EQ(k.max_offset_mm, 200.0);
    EXPECT_EQ(k.smoothing_ms, 0.0);
    EXPECT_EQ(k.timeout_ms, 1000.0);
    // The message is put together only when the check fails, which is when there is a first
    // diagnostic to read.
    EXPECT_TRUE(good.diagnostics.empty()) << good.diagnostics[0].text;

    struct Case {
        const char* line;
        const char* key;
        const char* said;  // part of the diagnostic
    };
    // One unusable value each: the wrong type, out of range, or not finite. Port 70000 is above
    // 65535, the largest a UDP port can be, and a scale of 0 would hold the eye still on that
    // axis.
    const Case cases[] = {
        {"udp_port = 70000", "udp_port", "head tracking off"},
        {"udp_port = \"4242\"", "udp_port", "not a number"},
        {"udp_port = 42.5", "udp_port", "no port"},
        {"listen = \"localhost\"", "listen", "uses 127.0.0.1"},
        {"listen = 5", "listen", "not an address"},
        {"scale_y = 0", "scale_y", "uses 1"},
        {"sign_x = 0.5", "sign_x", "1 or -1"},
        {"max_offset_mm = -3", "max_offset_mm", "uses 300"},
        {"smoothing_ms = nan", "smoothing_ms", "not a finite number"},
        {"timeout_ms = 1e9", "timeout_ms", "uses 500"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        LoadedConfig bad =
            read_config_text(std::string("[head_tracking]\n") + c.line + "\n[[screen]]\n", 0, 0, 1920, 1080);
        // Compares all the keys, so one bad value must leave its own key at the default and the
        // others untouched. For udp_port the default is 0, which leaves tracking off.
        EXPECT_EQ(bad.config.head_tracking, HeadTrackingKeys{}) << "the default stays";
        ASSERT_EQ(bad.diagnostics.size(), 1u);
        const Diagnostic& d = bad.diagnostics[0];
        EXPECT_EQ(d.kind, DiagnosticKind::replaced);
        EXPECT_EQ(d.key, c.key);
        EXPECT_EQ(d.line, 2);
        EXPECT_NE(d.text.find(c.said), std::string::npos) << d.text;
    }

    LoadedConfig open = read_config_text("[head_tracking]\nudp_port = 4242\nlisten = \"0.0.0.0\"\n[[screen]]\n", 0,
                                         0, 1920, 1080);
    EXPECT_EQ(open.config.head_tracking.listen, "0.0.0.0") << "written by the player: kept";
    ASSERT_EQ(open.diagnostics.size(), 1u);
    EXPECT_EQ(open.diagnostics[0].kind, DiagnosticKind::note);
    EXPECT_NE(open.diagnostics[0].text.find("other machines"), std::string::npos);

    LoadedConfig typo = read_config_text("[head_tracking]\nudp_prot = 4242\n[[screen]]\n", 0, 0, 1920, 1080);
    ASSERT_EQ(typo.diagnostics.size(), 1u);
    EXPECT_NE(typo.diagnostics[0].text.find("unknown key \"udp_prot\""), std::string::npos);
}

// Keys with tracking on and no smoothing, so that a single step carries the offset all the way to
// the pose and a test can compare exact values.
HeadTrackingKeys immediate()
{
    HeadTrackingKeys keys;
    keys.udp_port = 4242;
    keys.smoothing_ms = 0;
    return keys;
}

TEST(HeadTracker, ScaleSignAndClampPerAxis)
{
    HeadTrackingKeys keys = immediate();
    keys.scale[1] = 2.0;
    keys.sign[2] = -1.0;
    keys.max_offset_mm = 100.0;
    struct Case {
        TrackerPose pose;
        glm::dvec3 offset;
    };
    // The last case goes through all the steps. x is -25 cm, -250 mm, held at -100. y is 80 mm,
    // doubled to 160, held at 100. z is -300 mm, turned to 300 by its sign, held at 100. The limit
    // therefore applies after scale and sign, and the yaw of 90 moves nothing.
    const Case cases[] = {
        {{1, 0, 0, 0, 0, 0}, {10, 0, 0}},            // centimetres into millimetres
        {{0, 3, 0, 0, 0, 0}, {0, 60, 0}},            // scaled
        {{0, 0, 4, 0, 0, 0}, {0, 0, -40}},           // signed
        {{-25, 8, -30, 90, 0, 0}, {-100, 100, 100}},  // clamped each axis on its own; turns ignored
    };
    for (const Case& c : cases) {
        // A new tracker for each case, since one keeps its offset and centre between steps.
        HeadTracker tracker;
        receive_pose(tracker, keys, c.pose, 0);
        glm::dvec3 offset = step_tracker(tracker, keys, 0);
        for (int i = 0; i < 3; ++i)
            EXPECT_DOUBLE_EQ(offset[i], c.offset[i]) << "axis " << i;
    }
}

TEST(HeadTracker, SmoothingInTimeTimeoutEasesBackRecentre)
{
    HeadTrackingKeys keys = immediate();
    keys.smoothing_ms = 20;
    keys.timeout_ms = 300;
    HeadTracker tracker;
    EXPECT_EQ(step_tracker(tracker, keys, 0), glm::dvec3(0.0)) << "no pose yet: the rig's eye";
    receive_pose(tracker, keys, {5, 0, 0, 0, 0, 0}, 0);
    // The pose is 5 cm, 50 mm. After 20 ms, one time constant, the offset has gone 1 - 1/e of the
    // way, about 31.6 mm.
    double after_one = step_tracker(tracker, keys, 20 * ms).x;
    EXPECT_NEAR(after_one, 50 * (1 - std::exp(-1.0)), 1e-9) << "one time constant";
    // The same time in smaller steps gives the same offset.
    HeadTracker fine;
    receive_pose(fine, keys, {5, 0, 0, 0, 0, 0}, 0);
    // The tracker above was stepped at time 0 as well. Both then cover the same 20 ms, one in a
    // single step and the other in twenty, so the result must not depend on the frame rate.
    step_tracker(fine, keys, 0);
    for (int t = 1; t <= 20; ++t)
        step_tracker(fine, keys, t * ms);
    EXPECT_NEAR(fine.offset.x, after_one, 1e-9);

    for (int t = 40; t <= 300; t += 20)
        step_tracker(tracker, keys, t * ms);
    // Exponential smoothing alone would still be about 0.00002 mm short after 300 ms, more than
    // this comparison allows, so the tracker has to close the last small gap itself. At 300 ms the
    // pose is exactly as old as the timeout and still counts.
    EXPECT_DOUBLE_EQ(tracker.offset.x, 50.0) << "settled";

    // Silent past the timeout: eased back, not dropped, and all the way in the end.
    double eased = step_tracker(tracker, keys, 320 * ms).x;
    EXPECT_NEAR(eased, 50.0 * std::exp(-20.0 / ease_back_ms), 1e-9) << "easing from when the timeout ran out";
    double previous = eased;
    for (int t = 340; t <= 4000; t += 20) {
        double x = step_tracker(tracker, keys, t * ms).x;
        // The way back never turns round, and the check after the loop wants exactly zero, not
        // merely something small.
        EXPECT_LE(x, previous);
        previous = x;
    }
    EXPECT_EQ(tracker.offset, glm::dvec3(0.0));

    // A pose again: back to it; recentre makes that head position the rig's eye.
    receive_pose(tracker, keys, {5, -2, 1, 0, 0, 0}, 4000 * ms);
    // Smoothing is off from here, so each step lands on its target and the offsets can be compared
    // exactly.
    keys.smoothing_ms = 0;
    EXPECT_EQ(step_tracker(tracker, keys, 4010 * ms), glm::dvec3(50, -20, 10));
    // Takes the head's present position as the centre. The pose at x = 6 cm below is then 1 cm
    // from it, which gives 10 mm, while y and z have not moved and give 0.
    recentre(tracker);
    EXPECT_EQ(step_tracker(tracker, keys, 4020 * ms), glm::dvec3(0.0));
    receive_pose(tracker, keys, {6, -2, 1, 0, 0, 0}, 4030 * ms);
    EXPECT_EQ(step_tracker(tracker, keys, 4030 * ms), glm::dvec3(10, 0, 0)) << "measured from the new centre";
}

TEST(HeadTracker, TheOverlaysLineSaysTheEyeInWholeMillimetres)
{
    char text[48];
    // Rounded to the nearest millimetre and always signed, zero included. Values are held to five
    // digits, so the longest line has 33 characters and fits the buffer with its terminator.
    eye_offset_text({12.4, -3.6, 0.0}, text);
    EXPECT_STREQ(text, "EYE X +12 Y -4 Z +0 MM");
    eye_offset_text({1e9, -1e9, 300.0}, text);
    EXPECT_STREQ(text, "EYE X +99999 Y -99999 Z +300 MM") << "never longer than its buffer";
}

// A 45-degree rig of 597 x 335.8 mm pictures, 10 mm frames, 650 mm to the eye.
RigSolution worked()
{
    // The sides give nothing but their mount angle; with their sizes left empty they take the
    // centre's picture and frame.
    Rig rig{650.0, 0.0, 0.0,
            {{RigSide::centre, 597.0, 335.8, 10.0, std::nullopt},
             {RigSide::left, {}, {}, {}, 45.0},
             {RigSide::right, {}, {}, {}, 45.0}}};
    return solve_rig(rig);
}

// Each corner of each picture, seen from the moved eye through the screen's
// camera (rotation, the eye's shift, the frustum from that eye), lands on the
// corner of clip space.
TEST(MovedEye, EveryFrustumStillEndsAtItsMonitorsCorners)
{
    RigSolution solution = worked();
    ASSERT_TRUE(solution.error.empty());
    // Millimetres from the rig's own eye: at rest, moved along each axis alone, and moved on all
    // three at once.
    const glm::dvec3 eyes[] = {{0, 0, 0}, {120, 0, 0}, {0, 80, 0}, {0, 0, 200}, {-150, -60, -100}};
    // Where the corners belong in clip space: bottom left, bottom right, top right, top left. The
    // geometry's corners have to come in the same order.
    const double corner_x[] = {-1, 1, 1, -1}, corner_y[] = {-1, -1, 1, 1};
    for (const glm::dvec3& eye : eyes) {
        for (std::size_t i = 0; i < solution.screens.size(); ++i) {
            SCOPED_TRACE("screen " + std::to_string(i) + " eye " + std::to_string(eye.x) + "," +
                         std::to_string(eye.y) + "," + std::to_string(eye.z));
            const ScreenGeometry& g = solution.screens[i];
            // Read from the right: the world is shifted so that the moved eye is the origin,
            // turned to face the monitor, then projected. The extents and the shift must use the
            // same eye, or the corners miss their places.
            glm::mat4 camera = rig_projection(extents_from_eye(g, eye), 0.5f, 10000.0f) * rig_rotation(g) *
                               glm::translate(glm::mat4(1.0f), -glm::vec3(eye));
            for (int c = 0; c < 4; ++c) {
                glm::vec4 clip = camera * glm::vec4(glm::vec3(g.corners[c]), 1.0f);
                EXPECT_NEAR(clip.x / clip.w, corner_x[c], 1e-4) << "corner " << c;
                EXPECT_NEAR(clip.y / clip.w, corner_y[c], 1e-4) << "corner " << c;
            }
        }
    }
    const FrustumExtents& solved = solution.screens[1].extents;
    FrustumExtents same = extents_from_eye(solution.screens[1], glm::dvec3(0.0));
    // Exactly equal, not nearly: with no offset the picture is the same as with tracking off.
    EXPECT_EQ(same.left, solved.left);
    EXPECT_EQ(same.top, solved.top);
}

TEST(MovedEye, TheWidenedViewHoldsTheWholeReach)
{
    RigSolution solution = worked();
    // The extent for an eye that may move up to 300 mm along each axis. Its left and bottom are
    // the smaller values, so a wider view lowers them and raises right and top.
    RigExtent still = rig_extent(solution), within = rig_extent_within(solution, 300.0);
    EXPECT_LT(within.left, still.left);
    EXPECT_GT(within.right, still.right);
    EXPECT_LT(within.bottom, still.bottom);
    EXPECT_GT(within.top, still.top);
    // Any eye in the box sees every corner inside it.
    for (double x : {-300.0, -100.0, 0.0, 250.0, 300.0})
        for (double z : {-300.0, 0.0, 300.0})
            for (const ScreenGeometry& g : solution.screens)
                for (const glm::dvec3& corner : g.corners) {
                    // The height of the eye plays no part here, because the azimuth comes from x
                    // and z alone.
                    glm::dvec3 seen = corner - glm::dvec3(x, 300.0, z);
                    double azimuth = std::atan2(seen.x, seen.z);
                    // The small slack is for rounding, since an eye at the edge of the box can see
                    // a corner exactly at the limit.
                    EXPECT_GE(azimuth, within.left - 1e-12);
                    EXPECT_LE(azimuth, within.right + 1e-12);
                }

    // Through the resolved screens: tracking on widens the host's view, off leaves it.
    Config config = read_config_text(R"(
[rig]
eye_distance = 650
[head_tracking]
max_offset_mm = 300
[[screen]]
primary = true
x = 1920
width_mm = 597
height_mm = 335.8
bezel_mm = 10
[[screen]]
x = 0
mount_angle = 45
[[screen]]
x = 3840
mount_angle = 45
)",
                                     0, 0, 1920, 1080)
                        .config;
    // The same config is resolved twice and only the port changes in between. The first time
    // max_offset_mm is set but the port is 0, so the reach alone must not widen the view.
    ResolvedScreens off, on;
    resolve_screens(config, 1920, 1080, 75.0f, 1, off);
    config.head_tracking.udp_port = 4242;
    resolve_screens(config, 1920, 1080, 75.0f, 1, on);
    // Both must have solved as rigs, or the widened views compared next would mean nothing.
    ASSERT_TRUE(off.rig.on && on.rig.on);
    EXPECT_GT(on.rig.widened_fov, off.rig.widened_fov);
}

}  // namespace
