// render-frames-bench: whole frames in the simulated game, against a native
// triple-screen game. The game times each frame from its Clear to the end of
// Present; a run's figure is its median frame after a warm-up.
//
// The yardstick is the simulated game's reference mode: a native
// triple-screen game drawing the same scene into three cleared targets of
// the screens' size with their own depth surfaces, composing them by copies
// into its wide back buffer and presenting it, no plugin. (The game drawing
// its scene three times into its one target is no yardstick: its second and
// third calls depth-test against what the first left, and cost less than
// passes into cleared targets.)
//
// Every setup runs once per round at every scene weight (copies of the stage
// per scene call), the rounds one after another, and each figure is the
// median over the rounds, so all setups see the same machine. llvmpipe
// rasterises different targets side by side on its threads, which flatters
// extra passes; scripts/bench.sh sets LP_NUM_THREADS=1, so work adds up as on
// one GPU queue.
//
// A fit of frame time over the weight gives each setup's cost per weight
// (the slope) and its fixed part per frame; the fixed part is also given in
// units of one scene call of weight 1 on one screen (the reference's slope
// over three).
//
// Then the pixels each frame clears, copies and presents, counted by the
// simulated game on the device's methods, against the screens' own pixels;
// and a build of the plugin whose operator new reports every allocation runs
// through frames that take every path (half rate, BTB stage, game modes, the
// inhibit word, another FOV source), and the allocations are counted by frame.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_paths.h"
#include "support/simhost_harness.h"

namespace {

constexpr int frames = 150;
constexpr int warm_up = 30;
constexpr int default_rounds = 7;
constexpr int weights[] = {1, 2, 4, 7};
constexpr int width = 640, height = 360;

struct Setup {
    const char* name;
    bool plugin;
    bool half_rate;
    double side_scale;
    bool overlay = false;  // the alignment overlay shown from frame 1 on
    int screens = 3;
};

const Setup setups[] = {
    {"native triple-screen game (reference)", false, false, 1.0},
    {"plugin, 3 screens", true, false, 1.0},
    {"plugin, 3 screens, side screens at half rate", true, true, 1.0},
    {"plugin, 3 screens, side screens at render_scale 0.5", true, false, 0.5},
    {"plugin, 3 screens, alignment overlay on", true, false, 1.0, true},
    {"native five-screen game (reference)", false, false, 1.0, false, 5},
    {"plugin, 5 screens", true, false, 1.0, false, 5},
};
constexpr int setup_count = int(std::size(setups));
constexpr int weight_count = int(std::size(weights));

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::string config(const Setup& s)
{
    std::string side = s.side_scale != 1.0 ? "render_scale = " + std::to_string(s.side_scale) + "\n" : "";
    // Left to right: screen 3, 1, the centre, 2, 4.
    int left = s.screens == 5 ? width : 0;
    std::string text = std::string("side_monitors_half_hz = ") + (s.half_rate ? "true" : "false") +
                       "\nside_monitors_half_hz_btb_only = false\n[[screen]]\nprimary = true\nx = " +
                       std::to_string(left + width) + "\n[[screen]]\nx = " + std::to_string(left) + "\n" + side +
                       "[[screen]]\nx = " + std::to_string(left + 2 * width) + "\n" + side;
    if (s.screens == 5)
        text += "[[screen]]\nx = 0\n" + side + "[[screen]]\nx = " + std::to_string(4 * width) + "\n" + side;
    return text;
}

SimhostRun run_for(const Setup& s, int weight, int frame_count)
{
    SimhostRun run;
    run.name = "bench";
    run.with_plugin = s.plugin;
    if (s.plugin)
        run.config = config(s);
    run.statements = {"frames=" + std::to_string(frame_count), "resolution=640x360", "record_calls=0", "capture=0",
                      "scene_weight=" + std::to_string(weight)};
    if (!s.plugin) {
        run.statements.push_back("plugin=0");
        run.statements.push_back("reference=" + std::to_string(s.screens));
    }
    if (s.overlay)
        run.statements.push_back("@1:tap=ctrl+f9");
    return run;
}

// A run's median frame time (ms) after the warm-up, and its tenth
// percentile (what other processes' load on a shared machine adds to least);
// negative when the run failed.
struct RunTimes {
    double median, low;
};

RunTimes frame_ms(const Setup& s, int weight)
{
    SimhostResult r = run_simhost(run_for(s, weight, frames));
    if (!r.ok()) {
        std::printf("  %s at weight %d failed: %s\n", s.name, weight, r.describe().c_str());
        return {-1, -1};
    }
    std::vector<double> us;
    for (const Json& f : r.of_type("frame"))
        if (f["frame"].as_int() >= warm_up)
            us.push_back(f["frame_us"].number);
    if (us.empty())
        return {-1, -1};
    std::sort(us.begin(), us.end());
    return {median(us) / 1000.0, us[us.size() / 10] / 1000.0};
}

struct Fit {
    double slope, fixed;  // ms per weight, ms per frame at weight 0
};

Fit fit(const double (&ms)[weight_count])
{
    double n = weight_count, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int w = 0; w < weight_count; ++w) {
        sx += weights[w];
        sy += ms[w];
        sxx += double(weights[w]) * weights[w];
        sxy += weights[w] * ms[w];
    }
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {slope, (sy - slope * sx) / n};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// One table of the figures, from each run's median or its tenth percentile.
void print_table(const char* title, const double (&ms)[setup_count][weight_count])
{
    std::printf("  %s\n  %-52s", title, "scene weight");
    for (int weight : weights)
        std::printf(" %9d", weight);
    std::printf("\n");
    for (int i = 0; i < setup_count; ++i) {
        std::printf("  %-52s", setups[i].name);
        for (int w = 0; w < weight_count; ++w)
            std::printf(" %6.2f ms", ms[i][w]);
        std::printf("\n");
    }
    bool plugin_met = true, half_met = true;
    std::printf("  %-52s", "plugin / reference (target <= 1.02)");
    for (int w = 0; w < weight_count; ++w) {
        double ratio = ms[1][w] / ms[0][w];
        plugin_met = plugin_met && ratio <= 1.02;
        std::printf(" %9.3f", ratio);
    }
    std::printf("  %s\n  %-52s", verdict(plugin_met), "half rate / full (target <= 0.68 at weight 2 and up)");
    for (int w = 0; w < weight_count; ++w) {
        double ratio = ms[2][w] / ms[1][w];
        half_met = half_met && (weights[w] < 2 || ratio <= 0.68);
        std::printf(" %9.3f", ratio);
    }
    std::printf("  %s\n  %-52s", verdict(half_met), "sides at render_scale 0.5 / full (target <= 0.60 at 7)");
    double scaled_at_7 = 0;
    for (int w = 0; w < weight_count; ++w) {
        double ratio = ms[3][w] / ms[1][w];
        if (weights[w] == 7)
            scaled_at_7 = ratio;
        std::printf(" %9.3f", ratio);
    }
    std::printf("  %s\n  %-52s", verdict(scaled_at_7 <= 0.60), "alignment overlay on / off");
    for (int w = 0; w < weight_count; ++w)
        std::printf(" %9.3f", ms[4][w] / ms[1][w]);
    std::printf("\n  %-52s", "plugin / reference, 5 screens");
    for (int w = 0; w < weight_count; ++w)
        std::printf(" %9.3f", ms[6][w] / ms[5][w]);
    std::printf("\n");
    Fit reference = fit(ms[0]), plugin = fit(ms[1]), half = fit(ms[2]), scaled = fit(ms[3]);
    Fit reference5 = fit(ms[5]), plugin5 = fit(ms[6]);
    std::printf("  5 screens: per weight %.3f ms (reference), %.3f ms (plugin): slope ratio %.4f (per pass %.3f "
                "against %.3f); fixed part %.3f ms against %.3f\n",
                reference5.slope, plugin5.slope, plugin5.slope / reference5.slope, plugin5.slope / 5,
                reference5.slope / 5, plugin5.fixed, reference5.fixed);
    double call = reference.slope / 3;  // one scene call of weight 1 on one screen
    std::printf("  fit over the weights: per weight %.3f ms (reference), %.3f ms (plugin): slope ratio %.4f;\n"
                "    half rate %.3f ms (%.3f of the plugin's), sides at 0.5 %.3f ms (%.3f)\n",
                reference.slope, plugin.slope, plugin.slope / reference.slope, half.slope, half.slope / plugin.slope,
                scaled.slope, scaled.slope / plugin.slope);
    std::printf("  fixed part per frame: reference %.3f ms (%.2f scene calls), plugin %.3f ms (%.2f scene calls)  %s;\n"
                "    half rate %.3f ms (%.2f), sides at 0.5 %.3f ms (%.2f); one scene call of weight 1 on one "
                "screen: %.3f ms\n",
                reference.fixed, reference.fixed / call, plugin.fixed, plugin.fixed / call,
                verdict(plugin.fixed <= reference.fixed), half.fixed, half.fixed / call, scaled.fixed,
                scaled.fixed / call, call);
}

void frame_costs()
{
    const char* rounds_text = std::getenv("WRAPARC_BENCH_ROUNDS");
    int rounds = rounds_text != nullptr ? std::max(1, std::atoi(rounds_text)) : default_rounds;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::vector<double> medians[setup_count][weight_count], lows[setup_count][weight_count];
    for (int round = 0; round < rounds; ++round)
        for (int w = 0; w < weight_count; ++w)
            for (int i = 0; i < setup_count; ++i) {
                RunTimes t = frame_ms(setups[i], weights[w]);
                medians[i][w].push_back(t.median);
                lows[i][w].push_back(t.low);
            }
    double by_median[setup_count][weight_count], by_low[setup_count][weight_count];
    for (int i = 0; i < setup_count; ++i)
        for (int w = 0; w < weight_count; ++w) {
            by_median[i][w] = median(medians[i][w]);
            by_low[i][w] = median(lows[i][w]);
        }
    std::printf("Frame time, three (and five) %dx%d screens (%d frames, %d warm-up; median of %d interleaved rounds; "
                "LP_NUM_THREADS=%s)\n",
                width, height, frames, warm_up, rounds, threads != nullptr ? threads : "unset");
    print_table("each run's median frame:", by_median);
    print_table("each run's tenth-percentile frame (least touched by other processes' load):", by_low);
}

// The pixels of one frame, medians over the frames after the first.
void pixel_counts()
{
    std::printf("Pixels touched per frame (counted on the device), against the screens' own pixels (%d each)\n",
                width * height);
    std::printf("  %-52s %9s %9s %9s %9s %9s\n", "", "cleared", "(depth)", "copied", "presented", "total");
    for (const Setup& s : setups) {
        SimhostRun run = run_for(s, 1, 8);
        run.statements.push_back("count_pixels=1");
        SimhostResult r = run_simhost(run);
        if (!r.ok()) {
            std::printf("  %s failed: %s\n", s.name, r.describe().c_str());
            continue;
        }
        std::vector<double> colour, depth, copied, presented;
        for (const Json& f : r.of_type("pixels"))
            if (f["frame"].as_int() >= 1) {
                colour.push_back(f["clear_colour"].number);
                depth.push_back(f["clear_depth"].number);
                copied.push_back(f["copied"].number);
                presented.push_back(f["presented"].number);
            }
        double c = median(colour), d = median(depth), k = median(copied), p = median(presented);
        const double screens = double(s.screens) * width * height;
        std::printf("  %-52s %9.3f %9.3f %9.3f %9.3f %9.3f\n", s.name, c / screens, d / screens, k / screens,
                    p / screens, (c + d + k + p) / screens);
    }
    std::printf("  (half rate alternates: its copies are the median frame's)\n");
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
    pixel_counts();
    frame_costs();
    return 0;
}
