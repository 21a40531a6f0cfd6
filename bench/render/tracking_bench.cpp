// render-tracking-bench: what head tracking costs the game's render thread a
// frame: the newest pose taken from the receiver (nothing new, one pose, a
// burst of ten, a flood of 200 arriving meanwhile on the receiver's own
// thread), the offset stepped, and every screen's frustum and camera solved
// again for the moved eye; a counting operator new shows whether any of it
// allocates.
#include <algorithm>
#include <cstdio>

#include <winsock2.h>

#include "core/config.h"
#include "core/layout.h"
#include "core/projection.h"
#include "counting_new.h"
#include "support/udp_port.h"
#include "frame/camera.h"
#include "frame/head_tracking.h"
#include "frame/session.h"

namespace {

constexpr int default_frames = 20000;

const char* config = R"(
[rig]
eye_distance = 650
[head_tracking]
udp_port = 4242
smoothing_ms = 15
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
)";

double now_us()
{
    LARGE_INTEGER t{}, f{};
    QueryPerformanceCounter(&t);
    QueryPerformanceFrequency(&f);
    return double(t.QuadPart) * 1e6 / double(f.QuadPart);
}

// What a frame with tracking adds: the socket read and the offset, the
// frustums of every screen from the moved eye, and each screen's camera.
void tracked_frame(Session& s, GameDevice& game)
{
    update_head_tracking(s, game);
    const ResolvedRig& rig = game.screens.rig;
    for (std::size_t i = 0; i < game.screens.screens.size(); ++i) {
        s.frame.screen_projections[i] =
            rig_projection(extents_from_eye(rig.geometry[i], s.frame.eye_offset), 0.5f, far_plane);
        volatile float sink = screen_camera(s.frame, game, i)[0][0];
        (void)sink;
    }
}

struct Figure {
    double us_per_frame;
    long allocations;
};

template <typename Before>
Figure measure(Session& s, GameDevice& game, Before before, int frames = default_frames)
{
    double best = 1e30;
    long allocations = 0;
    for (int round = 0; round < 5; ++round) {
        double spent = 0;
        long first = allocation_count();
        for (int i = 0; i < frames / 5; ++i) {
            before(i);
            double start = now_us();
            tracked_frame(s, game);
            spent += now_us() - start;
        }
        allocations += allocation_count() - first;
        best = std::min(best, spent / (frames / 5));
    }
    return {best, allocations};
}

}  // namespace

int main()
{
    Session& s = session();
    s.config = read_config_text(config, 0, 0, 1920, 1080).config;
    const int port = free_udp_port();
    s.config.head_tracking.udp_port = port;
    GameDevice game(nullptr, nullptr);
    resolve_screens(s.config, 1920, 1080, 75.0f, 1, game.screens);
    if (!game.screens.rig.on) {
        std::printf("render-tracking-bench: the rig is not on\n");
        return 1;
    }
    adopt_head_tracking(s, game);
    if (!head_tracking_on(s, game)) {
        std::printf("render-tracking-bench: no socket on port %d\n", port);
        return 1;
    }
    SOCKET sender = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(port);
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    double pose[6] = {3, -1, 4, 10, 0, 0};
    auto send = [&](int count) {
        for (int k = 0; k < count; ++k) {
            pose[0] = (k % 11) - 5;
            sendto(sender, reinterpret_cast<const char*>(pose), sizeof pose, 0, reinterpret_cast<sockaddr*>(&to),
                   sizeof to);
        }
    };
    for (int i = 0; i < 100; ++i) {  // warm: the first pose, the first reads
        send(1);
        tracked_frame(s, game);
    }
    std::printf("Head tracking per frame on the render thread (the newest pose taken, every screen solved again)\n");
    auto line = [](const char* what, const Figure& f) {
        std::printf("  %-52s %8.2f us/frame  (target 20)  allocations: %ld\n", what, f.us_per_frame, f.allocations);
    };
    line("nothing arrived", measure(s, game, [&](int) {}));
    line("one pose arrived", measure(s, game, [&](int) { send(1); }));
    line("a burst of ten arrived", measure(s, game, [&](int) { send(10); }));
    line("a flood: 200 sent before each frame", measure(s, game, [&](int) { send(200); }, 500));
    stop_head_tracking(s);
    return 0;
}
