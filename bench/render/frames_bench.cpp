// render-frames-bench: whole frames in the simulated game. The game times
// each frame from its Clear to the end of Present; the figure is the median
// frame after a warm-up, and the median of a few rounds in which every setup
// runs once, so all setups see the same machine.
//
// The test stage alone is far lighter than a real stage, so the plugin's fixed
// work per frame (clears, copies, the wide Present) dominates its figures. The
// table is therefore printed twice at 640x360: with the stage as it is, and
// with a scene weight (copies of the stage per scene call) chosen by measuring
// so that one scene call costs about as much as a real one, a few ms.
//
// Under llvmpipe the heavy table's passes do not add up: the screens after the
// first cost little more than their clears and copies, while the game's three
// calls into its one target add up in full. llvmpipe rasterises the draws of
// different targets side by side on its threads; with one thread
// (LP_NUM_THREADS=1) the plugin's three passes cost as much as the game's
// three calls. That flatters the first ratio and keeps the half-rate one above
// two thirds.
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
constexpr double realistic_scene_ms = 5.5;  // one scene call of a real stage, aimed inside 4-8 ms
constexpr int probe_weight = 8;

struct Setup {
    const char* name;
    bool plugin;
    int screens;
    bool half_rate;
    int scene_calls;  // for the game alone
    bool overlay = false;  // the alignment overlay shown from frame 1 on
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
double frame_ms(const Setup& s, const std::string& resolution, int width, int weight, int frame_count = frames)
{
    SimhostRun run;
    run.name = "bench";
    run.with_plugin = s.plugin;
    if (s.plugin)
        run.config = config(s.screens, s.half_rate, width);
    run.statements = {"frames=" + std::to_string(frame_count), "resolution=" + resolution, "record_calls=0",
                      "capture=0", "scene_calls=" + std::to_string(s.scene_calls),
                      "scene_weight=" + std::to_string(weight)};
    if (s.overlay)
        run.statements.push_back("@1:tap=ctrl+f9");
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

void frame_costs(int width, int height, int weight)
{
    std::string resolution = std::to_string(width) + "x" + std::to_string(height);
    const Setup setups[] = {
        {"game alone, scene drawn once", false, 1, false, 1},
        {"game alone, scene drawn 3 times into its target", false, 1, false, 3},
        {"plugin, 1 screen", true, 1, false, 1},
        {"plugin, 2 screens", true, 2, false, 1},
        {"plugin, 3 screens", true, 3, false, 1},
        {"plugin, 3 screens, side screens at half rate", true, 3, true, 1},
        {"plugin, 3 screens, alignment overlay on", true, 3, false, 1, true},
    };
    constexpr int count = int(std::size(setups));
    std::vector<double> results[count];
    for (int round = 0; round < rounds; ++round)
        for (int i = 0; i < count; ++i)
            results[i].push_back(frame_ms(setups[i], resolution, width, weight));
    double ms[count];
    std::printf("Frame time at %s per screen, scene_weight=%d (%d frames, median after %d, median of %d rounds)\n",
                resolution.c_str(), weight, frames, warm_up, rounds);
    for (int i = 0; i < count; ++i) {
        ms[i] = median(results[i]);
        std::printf("  %-50s %7.3f ms\n", setups[i].name, ms[i]);
    }
    std::printf("  one scene call of the game (half of 3 calls - 1):  %6.3f ms\n", (ms[1] - ms[0]) / 2);
    std::printf("  plugin at 3 screens / game drawing 3 times:       %6.3f  (target <= 1.05)\n", ms[4] / ms[1]);
    std::printf("  3 screens at half rate / 3 screens at full rate:  %6.3f  (target <= 0.70)\n", ms[5] / ms[4]);
    std::printf("  plugin at 1 screen / game alone:                  %6.3f\n", ms[2] / ms[0]);
    std::printf("  each screen after the first (3 screens - 1) / 2:  %6.3f ms\n", (ms[4] - ms[2]) / 2);
    std::printf("  3 screens, alignment overlay on / off:            %6.3f\n", ms[6] / ms[4]);
}

// The weight at which one scene call costs about a real one: the cost of a
// call at a probe weight (half the difference between three calls and one),
// scaled, as the copies cost alike.
int realistic_weight(int width, int height)
{
    std::string resolution = std::to_string(width) + "x" + std::to_string(height);
    const Setup once = {"game alone, probe, once", false, 1, false, 1};
    const Setup thrice = {"game alone, probe, 3 times", false, 1, false, 3};
    std::vector<double> call_ms;
    for (int round = 0; round < rounds; ++round)
        call_ms.push_back((frame_ms(thrice, resolution, width, probe_weight, 120) -
                           frame_ms(once, resolution, width, probe_weight, 120)) / 2);
    double per_copy = median(call_ms) / probe_weight;
    int weight = per_copy > 0 ? int(realistic_scene_ms / per_copy + 0.5) : probe_weight;
    weight = std::clamp(weight, 2, 400);
    std::printf("Scene weight for %s: one scene call at scene_weight=%d costs %.3f ms; %.1f ms wants scene_weight=%d\n",
                resolution.c_str(), probe_weight, median(call_ms), realistic_scene_ms, weight);
    return weight;
}

void allocations_per_frame(const char* name, const std::string& rig_keys, const std::string& centre_keys,
                           const std::vector<std::string>& keys = {})
{
    SimhostRun run;
    run.name = std::string("allocations_") + name;
    run.plugin_dll = std::string(WRAPARC_BUILD_DIR) + "\\Wraparc_counting.dll";
    run.with_rbr_rx = true;
    run.config = "side_monitors_half_hz = true\nside_monitors_half_hz_btb_only = true\n" + rig_keys +
                 "[[screen]]\nprimary = true\nx = 640\n" + centre_keys + "[[screen]]\nx = 0\n[[screen]]\nx = 1280\n";
    run.statements = {"frames=40",           "capture=0",       "markers=-43.5,43.5", "@8:btb=1",
                      "@12:game_mode=3",     "@15:game_mode=5", "@17:game_mode=1",    "@18:inhibit=1",
                      "@20:inhibit=0",       "@21:btb=0",       "@22:camera_kind=4",  "@22:camera_fov4=90",
                      "@25:near=0",          "@27:fov=0",       "@29:camera_kind=0",  "@29:fov=60",
                      "@31:frontend=1",      "@33:frontend=0",  "@35:yaw=40"};
    run.statements.insert(run.statements.end(), keys.begin(), keys.end());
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
    std::printf("Allocations by the plugin (counting operator new), 3 screens %s, every per-frame path\n", name);
    std::printf("  at start-up (configuration, device creation):  %d\n", start_up);
    std::printf("  in %d frames:                                  %d%s%s\n", frame_count, in_frames,
                frames_with ? " in frames" : " (none per frame)", where.c_str());
}

}  // namespace

int main()
{
    allocations_per_frame("without a rig", "", "");
    allocations_per_frame("as a rig", "[rig]\neye_distance = 650\n", "width_mm = 597\nheight_mm = 335.8\n");
    // Shown at frame 2, a value tuned at 4 (the rig solved again) and at 6
    // (the view only), hidden at 38: only those frames may allocate.
    allocations_per_frame("as a rig, alignment overlay shown at frame 2, tuned at 4 and 6, hidden at 38",
                          "[rig]\neye_distance = 650\n", "width_mm = 597\nheight_mm = 335.8\n",
                          {"@2:tap=ctrl+f9", "@4:tap=ctrl+add", "@6:tap=ctrl+add", "@38:tap=ctrl+f9"});
    frame_costs(640, 360, 1);
    frame_costs(640, 360, realistic_weight(640, 360));
    frame_costs(1280, 720, 1);
    return 0;
}
