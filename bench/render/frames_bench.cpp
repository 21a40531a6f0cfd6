// render-frames-bench: whole frames in the simulated game. The game times
// each frame from its Clear to the end of Present; the figure is the median
// frame after a warm-up, and the median of a few rounds in which every setup
// runs once, so all setups see the same machine.
//
// Then a build of the plugin whose operator new reports every allocation runs
// through frames that take every path (half rate, BTB stage, game modes, the
// inhibit word, another FOV source), and the allocations are counted by frame.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "build_paths.h"
#include "support/simhost_harness.h"

namespace {

constexpr int frames = 300;
constexpr int warm_up = 50;
constexpr int rounds = 3;

struct Setup {
    const char* name;
    bool plugin;
    int screens;
    bool half_rate;
    int scene_calls;  // for the game alone
};

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::string config(int screens, bool half_rate, int width)
{
    std::string text = std::string("side_monitors_half_hz = ") + (half_rate ? "true" : "false") +
                       "\nside_monitors_half_hz_btb_only = false\n";
    const int xs[] = {width, 0, 2 * width};
    for (int i = 0; i < screens; ++i)
        text += std::string("[[screen]]\n") + (i == 0 ? "primary = true\n" : "") + "x = " + std::to_string(xs[i]) + "\n";
    return text;
}

// Median frame time (ms) after the warm-up; negative when the run failed.
// The median, because a shared machine puts the odd long frame anywhere.
double frame_ms(const Setup& s, const std::string& resolution, int width)
{
    SimhostRun run;
    run.name = "bench";
    run.with_plugin = s.plugin;
    if (s.plugin)
        run.config = config(s.screens, s.half_rate, width);
    run.statements = {"frames=" + std::to_string(frames), "resolution=" + resolution, "record_calls=0", "capture=0",
                      "scene_calls=" + std::to_string(s.scene_calls)};
    SimhostResult r = run_simhost(run);
    if (!r.ok()) {
        std::printf("  %s failed: %s\n", s.name, r.describe().c_str());
        return -1;
    }
    std::vector<double> us;
    for (const Json& f : r.of_type("frame"))
        if (f["frame"].as_int() >= warm_up)
            us.push_back(f["frame_us"].number);
    return us.empty() ? -1 : median(us) / 1000.0;
}

void frame_costs(int width, int height)
{
    std::string resolution = std::to_string(width) + "x" + std::to_string(height);
    const Setup setups[] = {
        {"game alone, scene drawn once", false, 1, false, 1},
        {"game alone, scene drawn 3 times into its target", false, 1, false, 3},
        {"plugin, 1 screen", true, 1, false, 1},
        {"plugin, 2 screens", true, 2, false, 1},
        {"plugin, 3 screens", true, 3, false, 1},
        {"plugin, 3 screens, side screens at half rate", true, 3, true, 1},
    };
    constexpr int count = int(std::size(setups));
    std::vector<double> results[count];
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < count; ++i)
            results[i].push_back(frame_ms(setups[i], resolution, width));
    double ms[count];
    std::printf("Frame time at %s per screen (%d frames, median after %d, median of %d rounds)\n", resolution.c_str(),
                frames, warm_up, rounds);
    for (int i = 0; i < count; ++i) {
        ms[i] = median(results[i]);
        std::printf("  %-50s %7.3f ms\n", setups[i].name, ms[i]);
    }
    std::printf("  plugin at 3 screens / game drawing 3 times:       %6.3f  (target <= 1.05)\n", ms[4] / ms[1]);
    std::printf("  3 screens at half rate / 3 screens at full rate:  %6.3f  (target <= 0.70)\n", ms[5] / ms[4]);
    std::printf("  plugin at 1 screen / game alone:                  %6.3f\n", ms[2] / ms[0]);
}

void allocations_per_frame()
{
    SimhostRun run;
    run.name = "allocations";
    run.plugin_dll = std::string(WRAPARC_BUILD_DIR) + "\\Wraparc_counting.dll";
    run.with_rbr_rx = true;
    run.config = "side_monitors_half_hz = true\nside_monitors_half_hz_btb_only = true\n"
                 "[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n[[screen]]\nx = 1280\n";
    run.statements = {"frames=40",           "capture=0",       "markers=-43.5,43.5", "@8:btb=1",
                      "@12:game_mode=3",     "@15:game_mode=5", "@17:game_mode=1",    "@18:inhibit=1",
                      "@20:inhibit=0",       "@21:btb=0",       "@22:camera_kind=4",  "@22:camera_fov4=90",
                      "@25:near=0",          "@27:fov=0",       "@29:camera_kind=0",  "@29:fov=60",
                      "@31:frontend=1",      "@33:frontend=0",  "@35:yaw=40"};
    SimhostResult r = run_simhost(run);
    if (!r.ok()) {
        std::printf("allocations: the run failed: %s\n", r.describe().c_str());
        return;
    }
    int start_up = 0, in_frames = 0, frames_with = 0, last_frame = -2;
    std::string where;
    for (const Json& line : r.of_type("log")) {
        if (line["text"].string.rfind("[alloc]", 0) != 0)
            continue;
        int frame = int(line["frame"].as_int());
        if (frame < 0) {
            ++start_up;
            continue;
        }
        ++in_frames;
        if (frame != last_frame) {
            ++frames_with;
            where += " " + std::to_string(frame);
            last_frame = frame;
        }
    }
    int frame_count = int(r.of_type("frame").size());
    std::printf("Allocations by the plugin (counting operator new), 3 screens, every per-frame path\n");
    std::printf("  at start-up (configuration, device creation):  %d\n", start_up);
    std::printf("  in %d frames:                                  %d%s%s\n", frame_count, in_frames,
                frames_with ? " in frames" : " (none per frame)", where.c_str());
}

}  // namespace

int main()
{
    allocations_per_frame();
    frame_costs(640, 360);
    frame_costs(1280, 720);
    return 0;
}
