// Head tracking in the simulated game: it sends opentrack's datagrams over
// loopback and the pictures are read back. Posts land where the rays from the
// moved eye to them meet the physical monitors, on all three screens; the
// clamp, the timeout's ease back, recentre, a flood, garbage and a port that
// another program holds.
//
// The monitors are modelled here from the measurements alone (as in the rig
// test): a picture is a segment seen from above; a post is a point 50 m
// away, so the eye's few centimetres move it a little against the monitors too.
#include <gtest/gtest.h>

#include <winsock2.h>

#include <algorithm>
#include <cstdio>

#include "render_runs.h"
#include "support/udp_port.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr double picture_w = 597.0, picture_h = 335.8, bezel = 10.0, distance = 650.0, mount = 45.0;
constexpr double metres = 1000.0;  // the game's world is in metres, the rig in millimetres

struct Eye {
    double x = 0, y = 0, z = 0;  // mm: right, up, toward the screens
};

// A picture from above: its edge that is left as seen from the rig's eye,
// and the direction along it to the right (x right, z forward).
struct Picture {
    double left_x, left_z, ux, uz;
};

Picture monitor(int screen)
{
    double t = mount * degrees;
    double centre_left = -picture_w / 2;
    if (screen == 0)
        return {centre_left, distance, 1.0, 0.0};
    if (screen == 2) {
        double hinge = picture_w / 2 + bezel;
        return {hinge + bezel * std::cos(t), distance - bezel * std::sin(t), std::cos(t), -std::sin(t)};
    }
    double hinge = centre_left - bezel, outer = bezel + picture_w;
    return {hinge - outer * std::cos(t), distance - outer * std::sin(t), std::cos(t), std::sin(t)};
}

// The column (pixel centres) where the ray from the eye toward the point
// (px, pz) meets the picture, or a negative value when it misses it.
double column_toward(const Picture& p, const Eye& eye, double px, double pz)
{
    double dx = px - eye.x, dz = pz - eye.z;
    // eye + lambda d = left + s u
    double det = p.ux * dz - p.uz * dx;
    if (std::fabs(det) < 1e-12)
        return -1;
    double ox = p.left_x - eye.x, oz = p.left_z - eye.z;
    double lambda = (p.ux * oz - p.uz * ox) / det;
    double s = (dx * oz - dz * ox) / det;
    if (lambda <= 0 || s < 0 || s > picture_w)
        return -1;
    return s / picture_w * width - 0.5;
}

// Post k, 50 m away.
double post_column(const Picture& p, const Eye& eye, int k)
{
    double a = k * 10.0 * degrees;
    return column_toward(p, eye, post_radius * metres * std::sin(a), post_radius * metres * std::cos(a));
}

std::string config(int port, const std::string& tracking = "smoothing_ms = 0\ntimeout_ms = 10000\n")
{
    char text[1024];
    std::snprintf(text, sizeof text,
                  "side_monitors_half_hz = false\n\n[rig]\neye_distance = %.1f\n\n[head_tracking]\nudp_port = %d\n%s"
                  "\n[[screen]]\nprimary = true\nx = %d\nwidth_mm = %.1f\nheight_mm = %.1f\nbezel_mm = %.1f\n"
                  "\n[[screen]]\nx = 0\nmount_angle = %.1f\n\n[[screen]]\nx = %d\nmount_angle = %.1f\n",
                  distance, port, tracking.c_str(), width, picture_w, picture_h, bezel, mount, 2 * width,
                  mount);
    return text;
}

std::string pose(const Eye& eye_mm)
{
    char text[96];
    std::snprintf(text, sizeof text, "pose=%g,%g,%g,15,-5,3", eye_mm.x / 10, eye_mm.y / 10, eye_mm.z / 10);
    return text;
}

// Every post well inside a screen's picture stands where its ray from the eye meets that monitor.
void expect_posts_for_eye(const SimhostImage& image, const Eye& eye)
{
    // A level ray from the eye meets every picture at the eye's height: the
    // horizon's row. The posts are read just above it.
    double horizon = height / 2.0 - eye.y / picture_h * height;
    std::vector<ColourRun> runs = colour_runs(image, int(horizon) - 10, is_post);
    const int screen_at[] = {1, 0, 2};  // picture slots from the left
    for (int slot = 0; slot < 3; ++slot) {
        int screen = screen_at[slot], left = slot * width;
        SCOPED_TRACE("screen " + std::to_string(screen));
        Picture p = monitor(screen);
        int checked = 0;
        for (int k = 0; k < post_count; ++k) {
            double column = post_column(p, eye, k);
            const ColourRun* found = nullptr;
            for (const ColourRun& run : runs)
                if (post_of(run.colour) == k && run.first >= left && run.last < left + width)
                    found = &run;
            if (column < 8 || column > width - 9)
                continue;
            ASSERT_NE(found, nullptr) << "post " << k << " missing near column " << left + column;
            EXPECT_NEAR(found->centre() - left, column, 1.0) << "post " << k;
            ++checked;
        }
        EXPECT_GE(checked, 2);
    }
    for (int slot = 0; slot < 3; ++slot)
        EXPECT_NEAR(horizon_row(image, slot * width + 40, slot * width + 80), std::ceil(horizon - 0.5), 1.0)
            << "the first row of ground, slot " << slot;
}

// Each frame's eye (mm) as the centre screen's pass moved the game's view:
// the centre turns by nothing, so the view's shift is the eye's.
std::vector<Eye> eyes_per_frame(const SimhostResult& r)
{
    std::vector<Eye> eyes(r.of_type("frame").size());
    for (const auto& [key, m] : pass_matrices(r)) {
        if (key.second != 2 || m.view.size() != 16 || size_t(key.first) >= eyes.size())
            continue;  // the centre's pass is the last of three
        eyes[size_t(key.first)] = {(m.view_sent[12] - m.view[12]) * metres, (m.view_sent[13] - m.view[13]) * metres,
                                   (m.view_sent[14] - m.view[14]) * metres};
    }
    return eyes;
}

int count_lines(const SimhostResult& r, const std::string& part)
{
    int n = 0;
    for (const std::string& line : r.log_lines())
        n += line.find(part) != std::string::npos;
    return n;
}

TEST(HeadTracking, PostsLandWhereRaysFromTheMovedEyeMeetTheMonitors)
{
    struct Case {
        const char* name;
        Eye eye;
    };
    const Case cases[] = {
        {"right", {100, 0, 0}},
        {"up", {0, 80, 0}},
        {"forward", {0, 0, 150}},
        {"left_down_back", {-120, -40, -100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int port = free_udp_port();
        SimhostRun run;
        run.name = std::string("tracked_") + c.name;
        run.config = config(port);
        // The first frame's pose is not the one shown: the last frame's,
        // received before its scene call, must be in its own picture.
        run.statements = {"frames=3", "tracker_port=" + std::to_string(port), pose({30, 30, 30}),
                          "@2:" + pose(c.eye)};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        ASSERT_EQ(r.image.width, 3 * width);
        expect_posts_for_eye(r.image, c.eye);
        std::vector<Eye> eyes = eyes_per_frame(r);
        ASSERT_EQ(eyes.size(), 3u);
        EXPECT_NEAR(eyes[0].x, 30, 0.01) << "the first frame shows its own pose";
        EXPECT_NEAR(eyes[2].x, c.eye.x, 0.01);
        EXPECT_NEAR(eyes[2].y, c.eye.y, 0.01);
        EXPECT_NEAR(eyes[2].z, c.eye.z, 0.01);
        EXPECT_EQ(count_lines(r, "listening for opentrack's poses on 127.0.0.1:" + std::to_string(port)), 1);
    }
}

TEST(HeadTracking, ClampTimeoutEaseBackAndRecentre)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_over_time";
    run.config = config(port, "smoothing_ms = 0\ntimeout_ms = 300\nmax_offset_mm = 60\n");
    run.statements = {"frames=12", "tracker_port=" + std::to_string(port), pose({200, -30, 0}),
                      "@2:tap=ctrl+f7",          // recentre: the head now is the rig's eye
                      "@4:" + pose({240, -30, 0}),  // 40 mm right of the new centre
                      "@5:silence=1", "@6:sleep=350", "@7:sleep=100", "@8:sleep=100", "@11:sleep=3000"};
    SimhostResult r = run_simhost(run);
    for (int attempt = 1; attempt < 3 && r.ok() && keyboard_taken(r); ++attempt)
        r = run_simhost(run);  // another window had the keyboard when recentre's keys went down
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_FALSE(keyboard_taken(r));
    std::vector<Eye> eyes = eyes_per_frame(r);
    ASSERT_EQ(eyes.size(), 12u);
    EXPECT_NEAR(eyes[0].x, 60, 0.01) << "clamped per axis";
    EXPECT_NEAR(eyes[0].y, -30, 0.01) << "within the clamp";
    EXPECT_NEAR(eyes[2].x, 60, 0.01) << "recentred at this frame's Present";
    EXPECT_NEAR(eyes[3].x, 0, 0.01);
    EXPECT_NEAR(eyes[3].y, 0, 0.01);
    EXPECT_NEAR(eyes[4].x, 40, 0.01);
    EXPECT_NEAR(eyes[5].x, 40, 0.01) << "silent for less than the timeout";
    // Past the timeout the eye eases back, neither jumping nor staying.
    EXPECT_LT(eyes[6].x, 40);
    EXPECT_GT(eyes[6].x, 5);
    EXPECT_LT(eyes[7].x, eyes[6].x);
    EXPECT_LT(eyes[8].x, eyes[7].x);
    EXPECT_NEAR(eyes[11].x, 0, 1e-3) << "back at the rig's eye";
    expect_posts_for_eye(r.image, {});
    EXPECT_EQ(count_lines(r, "recentred"), 1);
}

TEST(HeadTracking, NewestWinsGarbageIsIgnoredAFloodCostsNothing)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_flood";
    run.config = config(port);
    const Eye shown{80, 20, 50};
    // Decoys 50 cm to the left go out before the pose in a burst: a few of
    // them at frame 60, a flood of them in every frame from 80 to 149.
    run.statements = {"frames=160", "tracker_port=" + std::to_string(port), pose(shown),
                      "@40:garbage=short,long,nan,absurd", "@60:burst=5"};
    for (int f = 80; f < 150; ++f) {
        char burst[32];
        std::snprintf(burst, sizeof burst, "@%d:burst=300", f);
        run.statements.push_back(burst);
    }
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<Eye> eyes = eyes_per_frame(r);
    ASSERT_EQ(eyes.size(), 160u);
    for (size_t f = 0; f < 160; ++f) {
        if (f >= 80 && f < 150)
            continue;  // under the flood the socket keeps what it had room for
        ASSERT_NEAR(eyes[f].x, shown.x, 0.01) << "frame " << f << ": the newest pose wins, garbage changes nothing";
    }
    expect_posts_for_eye(r.image, shown);
    EXPECT_EQ(count_lines(r, "a datagram of 47 bytes ignored"), 1);
    EXPECT_EQ(count_lines(r, "not a number ignored"), 1);
    EXPECT_EQ(count_lines(r, "beyond 10 m or a full turn ignored"), 1);

    std::vector<Json> frames = r.of_type("frame");
    auto median_us = [&](size_t first, size_t last) {
        std::vector<double> t;
        for (size_t f = first; f < last; ++f)
            t.push_back(frames[f]["frame_us"].number);
        std::sort(t.begin(), t.end());
        return t[t.size() / 2];
    };
    double quiet = median_us(45, 80), flood = median_us(85, 150);
    std::printf("[ flood ] median frame %.0f us quiet, %.0f us under 300 datagrams a frame (%.2f)\n", quiet, flood,
                flood / quiet);
    EXPECT_EQ(frames[100]["tracker_sent"].as_int(), 301);
    // Within noise: the receiver drains the flood on its own thread, and the frame reads one pose from memory.
    EXPECT_LT(flood, quiet * 1.5 + 1000);
}

// The alignment overlay's lines are directions from the eye: with the eye
// moved they stand where those directions from it meet the monitors, and
// the centre screen says the eye's offset in a third line of text.
TEST(HeadTracking, TheOverlaysLinesFollowTheEye)
{
    const Rgb8 cyan{64, 224, 255}, white{255, 255, 255};
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_overlay";
    run.config = config(port);
    const Eye eye{100, 0, 120};
    run.statements = {"frames=4", "tracker_port=" + std::to_string(port), pose(eye), "@1:tap=ctrl+f9"};
    SimhostResult r = run_simhost(run);
    for (int attempt = 1; attempt < 3 && r.ok() && keyboard_taken(r); ++attempt)
        r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_FALSE(keyboard_taken(r));
    const int screen_at[] = {1, 0, 2};
    for (int slot = 0; slot < 3; ++slot) {
        SCOPED_TRACE("screen " + std::to_string(screen_at[slot]));
        Picture p = monitor(screen_at[slot]);
        int found = 0;
        for (int k = -36; k < 36; ++k) {
            double a = k * 5.0 * degrees;
            double column = column_toward(p, eye, eye.x + 1e9 * std::sin(a), eye.z + 1e9 * std::cos(a));
            if (column < 3 || column > width - 4)
                continue;
            double want = slot * width + column;
            bool seen = false;
            for (int y : {300, 290, 320, 335})  // an elevation line may cross one of them
                for (const ColourRun& run : colour_runs(r.image, y, [&](Rgb8 c) { return c == cyan; }))
                    seen = seen || std::fabs(run.centre() - want) <= 1.0;
            EXPECT_TRUE(seen) << "no line at azimuth " << k * 5 << " near column " << want;
            ++found;
        }
        EXPECT_GE(found, 6);
    }
    // The eye's line, "EYE X +100 Y +0 Z +120 MM", under the screen's name and the status line.
    int lit = 0;
    for (int y = 30; y < 80; ++y)  // below the first line at either text size
        for (int x = width + 8; x < width + 8 + 24 * 12; ++x)
            lit += r.image.at(x, y) == white;
    EXPECT_GT(lit, 100);
}

// Datagram to picture: a pose received before a frame's scene call is in
// that frame's picture. Sent right before the scene call, it may reach the
// receiver a moment too late for it: then the next frame shows it, and never later.
TEST(HeadTracking, LatencyOfOneFrameAtMost)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_latency";
    run.config = config(port);
    constexpr int frames = 64;
    run.statements = {"frames=64", "tracker_port=" + std::to_string(port), "tracker_lead_ms=0", "capture=0"};
    // A new pose every other frame; the frame after a change starts 50 ms on.
    for (int f = 0; f < frames; f += 2) {
        char pose[64], wait[32];
        std::snprintf(pose, sizeof pose, "@%d:pose=%d,0,0", f, f % 16 + 1);
        std::snprintf(wait, sizeof wait, "@%d:sleep=50", f + 1);
        run.statements.push_back(pose);
        run.statements.push_back(wait);
    }
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<Eye> eyes = eyes_per_frame(r);
    std::vector<Json> lines = r.of_type("frame");
    ASSERT_EQ(eyes.size(), size_t(frames));
    int same_frame = 0;
    std::vector<double> latency_us;
    for (int f = 2; f + 1 < frames; f += 2) {
        double wanted = (f % 16 + 1) * 10.0;
        int shown = std::fabs(eyes[size_t(f)].x - wanted) < 0.01 ? f : std::fabs(eyes[size_t(f + 1)].x - wanted) < 0.01 ? f + 1 : -1;
        ASSERT_NE(shown, -1) << "the pose sent at frame " << f << " is in neither its frame nor the next";
        same_frame += shown == f;
        latency_us.push_back(lines[size_t(shown)]["presented_at_us"].number - lines[size_t(f)]["sent_at_us"].number);
    }
    EXPECT_GT(same_frame + int(latency_us.size()), 0);

    // The figure, without the waits: a new pose before every frame's scene
    // call, as a tracker faster than the game sends them.
    SimhostRun steady = run;
    steady.name = "tracked_latency_steady";
    port = free_udp_port();  // the last run's process may still hold its port a moment
    steady.config = config(port);
    steady.statements = {"frames=64", "tracker_port=" + std::to_string(port), "tracker_lead_ms=0", "capture=0"};
    for (int f = 0; f < frames; ++f) {
        char pose[64];
        std::snprintf(pose, sizeof pose, "@%d:pose=%d,0,0", f, f % 16 + 1);
        steady.statements.push_back(pose);
    }
    r = run_simhost(steady);
    ASSERT_TRUE(r.ok()) << r.describe();
    eyes = eyes_per_frame(r);
    lines = r.of_type("frame");
    int late[3] = {0, 0, 0};  // in its frame, the next, later
    latency_us.clear();
    for (int f = 8; f + 2 < frames; ++f) {
        double wanted = (f % 16 + 1) * 10.0;
        int shown = -1;
        for (int g = f; g < frames && g < f + 8 && shown < 0; ++g)
            if (std::fabs(eyes[size_t(g)].x - wanted) < 0.01)
                shown = g;
        if (shown < 0)
            continue;  // overtaken by the next pose before any frame showed it
        ++late[std::min(shown - f, 2)];
        latency_us.push_back(lines[size_t(shown)]["presented_at_us"].number - lines[size_t(f)]["sent_at_us"].number);
    }
    ASSERT_FALSE(latency_us.empty());
    std::sort(latency_us.begin(), latency_us.end());
    std::printf("[ latency ] a pose sent right before each scene call: %d in that frame's picture, %d in the next, "
                "%d later; datagram to presented picture median %.0f us, at most %.0f us\n",
                late[0], late[1], late[2], latency_us[latency_us.size() / 2], latency_us.back());
}

TEST(HeadTracking, APortAnotherProgramHoldsIsOneLogLineAndTheGameRuns)
{
    WSADATA data{};
    WSAStartup(MAKEWORD(2, 2), &data);
    SOCKET holder = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(bind(holder, reinterpret_cast<const sockaddr*>(&at), sizeof at), 0);
    int length = sizeof at;
    getsockname(holder, reinterpret_cast<sockaddr*>(&at), &length);
    int port = ntohs(at.sin_port);

    SimhostRun run;
    run.name = "tracked_port_taken";
    run.config = config(port);
    run.statements = {"frames=3", "tracker_port=" + std::to_string(port), pose({100, 0, 0}), "@1:recreate_device=1"};
    SimhostResult r = run_simhost(run);
    closesocket(holder);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(count_lines(r, "Head tracking off: UDP port " + std::to_string(port)), 1) << "once, not per device";
    EXPECT_TRUE(r.of_type("message_box").empty());
    expect_posts_for_eye(r.image, {});  // the rig's own eye
}

TEST(HeadTracking, TurnedOnInTheFileWhileTheGameRuns)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_live";
    std::string text = config(port);
    std::string on = "udp_port = " + std::to_string(port);
    text.replace(text.find(on), on.size(), "udp_port = 0");
    run.config = text;
    run.statements = {"frames=6", "tracker_port=" + std::to_string(port), pose({100, 0, 0}),
                      "@2:config_replace=udp_port = 0|" + on, "@3:sleep=700", "@4:sleep=100"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<Eye> eyes = eyes_per_frame(r);
    ASSERT_EQ(eyes.size(), 6u);
    EXPECT_NEAR(eyes[1].x, 0, 1e-3) << "off as the file was";
    EXPECT_NEAR(eyes[5].x, 100, 0.01) << "on once the file says so";
    EXPECT_EQ(count_lines(r, "listening for opentrack's poses"), 1);
}

TEST(HeadTracking, TheSocketClosesWithThePlugin)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_deleted";
    run.config = config(port);
    run.statements = {"frames=2", "tracker_port=" + std::to_string(port), pose({50, 0, 0}), "delete_plugin=1",
                      "capture=0"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    const Json* deleted = r.first("plugin_deleted");
    ASSERT_NE(deleted, nullptr);
    EXPECT_EQ((*deleted)["stack_left"].as_int(), 0);
    EXPECT_FALSE((*deleted)["tracker_port_free_before"].boolean) << "the plugin holds its port while it lives";
    EXPECT_TRUE((*deleted)["tracker_port_free"].boolean) << "and gives it back when the game deletes it";
    EXPECT_NEAR(eyes_per_frame(r)[1].x, 50, 0.01);
}

TEST(HeadTracking, WithoutARigTrackingIsOff)
{
    int port = free_udp_port();
    SimhostRun run;
    run.name = "tracked_no_rig";
    run.config = "[head_tracking]\nudp_port = " + std::to_string(port) + "\n\n[[screen]]\nprimary = true\nx = 640\n" +
                 "\n[[screen]]\nx = 0\n\n[[screen]]\nx = 1280\n";
    run.statements = {"frames=2", "tracker_port=" + std::to_string(port), pose({100, 0, 0})};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(count_lines(r, "Head tracking off: it moves the rig's eye"), 1);
    EXPECT_EQ(count_lines(r, "listening"), 0);
    for (const Eye& eye : eyes_per_frame(r))
        EXPECT_NEAR(eye.x, 0, 1e-3);
}

}  // namespace
