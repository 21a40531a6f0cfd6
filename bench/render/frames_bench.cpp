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
// per scene call; weight 0 draws none, so that frame is the fixed work alone,
// timed directly), the rounds one after another. Every ratio is taken within
// a round and given as its median over the rounds with their range, so all
// setups see the same machine. llvmpipe rasterises different targets side by
// side on its threads, which flatters extra passes; scripts/bench.sh sets
// LP_NUM_THREADS=1, so work adds up as on one GPU queue.
//
// A fit of each round's frame times over the weights with layers gives each
// setup's cost per weight (the slope) and its fixed part extrapolated to no
// layers, to set beside the frame with none as measured.
//
// Then the pixels each frame clears, copies and presents, counted by the
// simulated game on the device's methods, against the screens' own pixels;
// and a build of the plugin whose operator new reports every allocation runs
// through frames that take every path (half rate, BTB stage, game modes, the
// inhibit word, another FOV source), and the allocations are counted by frame.
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "build_paths.h"
#include "support/simhost_harness.h"

namespace {

constexpr int warm_up = 20;
constexpr int default_rounds = 9;
// Weight 0 is the frame with no layers: the scene call draws nothing, so
// the frame holds only its fixed work (clears, copies, Present), timed
// directly; the fit over the others is no measure of it so far from its data.
constexpr int weights[] = {0, 1, 2, 4, 8};
constexpr int width = 640, height = 360;

// Frames timed per run: as many as keep a heavy run's time near a light one's.
int timed_frames(int weight) { return std::max(40, 120 / (weight + 1)); }

struct Setup {
    const char* name;
    bool plugin;
    bool half_rate;
    double side_scale;
    bool overlay = false;           // the alignment overlay shown from frame 1 on
    int screens = 3;
    const char* filter = "linear";  // the scaled sides' scale_filter
};

enum SetupIndex {
    reference_setup,
    plugin_setup,
    half_setup,
    scaled_setup,
    point_setup,
    overlay_setup,
    reference5_setup,
    plugin5_setup
};
const Setup setups[] = {
    {"native triple-screen game (reference)", false, false, 1.0},
    {"plugin, 3 screens", true, false, 1.0},
    {"plugin, 3 screens, side screens at half rate", true, true, 1.0},
    {"plugin, 3 screens, side screens at render_scale 0.5", true, false, 0.5},
    {"plugin, 3 screens, sides at 0.5, point filter", true, false, 0.5, false, 3, "point"},
    {"plugin, 3 screens, alignment overlay on", true, false, 1.0, true},
    {"native five-screen game (reference)", false, false, 1.0, false, 5},
    {"plugin, 5 screens", true, false, 1.0, false, 5},
};
constexpr int setup_count = int(std::size(setups));
constexpr int weight_count = int(std::size(weights));
constexpr int heaviest = weight_count - 1;

double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? -1 : v[v.size() / 2];
}

std::string config(const Setup& s)
{
    std::string side = s.side_scale != 1.0 ? "render_scale = " + std::to_string(s.side_scale) +
                                                 "\nscale_filter = \"" + s.filter + "\"\n"
                                           : "";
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
    SimhostResult r = run_simhost(run_for(s, weight, warm_up + timed_frames(weight)));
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
    double slope = 0, fixed = 0;  // ms per weight, ms per frame at weight 0 (extrapolated)
};

// Least squares over the weights with layers.
Fit fit(const double (&ms)[weight_count])
{
    double n = 0, sx = 0, sy = 0, sxx = 0, sxy = 0;
    for (int w = 0; w < weight_count; ++w) {
        if (weights[w] == 0)
            continue;
        n += 1;
        sx += weights[w];
        sy += ms[w];
        sxx += double(weights[w]) * weights[w];
        sxy += weights[w] * ms[w];
    }
    double slope = (n * sxy - sx * sy) / (n * sxx - sx * sx);
    return {slope, (sy - slope * sx) / n};
}

// A figure over the rounds: its median and range.
struct Spread {
    double median, low, high;
};

Spread spread(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    if (v.empty())
        return {-1, -1, -1};
    return {v[v.size() / 2], v.front(), v.back()};
}

const char* verdict(bool met) { return met ? "met" : "MISSED"; }

// One round's frame times, [setup][weight] (ms).
using Round = std::array<std::array<double, weight_count>, setup_count>;

// Per round, a ratio of two setups at one weight; over the rounds, its spread.
Spread ratio(const std::vector<Round>& rounds, int numerator, int denominator, int w)
{
    std::vector<double> v;
    for (const Round& r : rounds)
        if (r[numerator][w] > 0 && r[denominator][w] > 0)
            v.push_back(r[numerator][w] / r[denominator][w]);
    return spread(v);
}

Fit round_fit(const Round& r, int setup)
{
    double ms[weight_count];
    for (int w = 0; w < weight_count; ++w)
        ms[w] = r[setup][w];
    return fit(ms);
}

template <typename Of>
Spread over_rounds(const std::vector<Round>& rounds, Of of)
{
    std::vector<double> v;
    for (const Round& r : rounds)
        v.push_back(of(r));
    return spread(v);
}

void print_spread_row(const char* name, const Spread (&row)[weight_count], const char* unit)
{
    std::printf("  %-54s", name);
    for (const Spread& x : row)
        std::printf(" %7.3f%s [%.3f-%.3f]", x.median, unit, x.low, x.high);
    std::printf("\n");
}

// The figures from each run's median frame (or its tenth percentile), per
// round; every ratio is taken within a round, then over the rounds: its
// median [lowest-highest].
void print_table(const char* title, const std::vector<Round>& rounds)
{
    std::printf("  %s\n  %-54s", title, "scene weight (0: no layers, the frame's fixed work)");
    for (int weight : weights)
        std::printf(" %23d", weight);
    std::printf("\n");
    for (int i = 0; i < setup_count; ++i) {
        Spread row[weight_count];
        for (int w = 0; w < weight_count; ++w)
            row[w] = over_rounds(rounds, [&](const Round& r) { return r[i][w]; });
        print_spread_row(setups[i].name, row, "ms");
    }
    auto ratio_row = [&](const char* name, int numerator, int denominator, Spread (&row)[weight_count]) {
        for (int w = 0; w < weight_count; ++w)
            row[w] = ratio(rounds, numerator, denominator, w);
        print_spread_row(name, row, "  ");
    };
    Spread plugin[weight_count], half[weight_count], scaled[weight_count], point[weight_count], overlay[weight_count];
    Spread plugin5[weight_count];
    ratio_row("plugin / reference", plugin_setup, reference_setup, plugin);
    ratio_row("plugin / reference, 5 screens", plugin5_setup, reference5_setup, plugin5);
    ratio_row("half rate / full", half_setup, plugin_setup, half);
    ratio_row("sides at render_scale 0.5 / full", scaled_setup, plugin_setup, scaled);
    ratio_row("sides at 0.5, point filter / full", point_setup, plugin_setup, point);
    ratio_row("alignment overlay on / off", overlay_setup, plugin_setup, overlay);
    const int heavy = weights[heaviest];
    std::printf("  targets (medians of the rounds' ratios):\n");
    std::printf("    the frame with no layers: plugin / reference %.3f (<= 1.02) %s; sides at 0.5 / full %.3f (<= 1.00) %s\n",
                plugin[0].median, verdict(plugin[0].median <= 1.02), scaled[0].median,
                verdict(scaled[0].median <= 1.00));
    std::printf("    plugin / reference at weight 1: %.3f (<= 1.01) %s\n", plugin[1].median,
                verdict(plugin[1].median <= 1.01));
    std::printf("    sides at 0.5 / full: %.3f at weight 1 (<= 0.70) %s, %.3f at weight %d (<= 0.55) %s\n",
                scaled[1].median, verdict(scaled[1].median <= 0.70), scaled[heaviest].median, heavy,
                verdict(scaled[heaviest].median <= 0.55));
    // Fits per round, over the weights with layers.
    auto slope = [&](int setup) { return over_rounds(rounds, [&](const Round& r) { return round_fit(r, setup).slope; }); };
    auto fixed = [&](int setup) { return over_rounds(rounds, [&](const Round& r) { return round_fit(r, setup).fixed; }); };
    auto slope_ratio = [&](int a, int b) {
        return over_rounds(rounds, [&](const Round& r) { return round_fit(r, a).slope / round_fit(r, b).slope; });
    };
    std::printf("  fit over weights 1 to %d, per round (median [lowest-highest]): ms per weight, fixed part "
                "(extrapolated to no layers)\n",
                heavy);
    for (int i : {int(reference_setup), int(plugin_setup), int(half_setup), int(scaled_setup),
                  int(reference5_setup), int(plugin5_setup)}) {
        Spread k = slope(i), f = fixed(i);
        std::printf("    %-52s %7.3f [%.3f-%.3f] ms per weight, fixed %6.3f [%.3f-%.3f] ms\n", setups[i].name,
                    k.median, k.low, k.high, f.median, f.low, f.high);
    }
    Spread per_pass = slope_ratio(plugin_setup, reference_setup);
    Spread half_slope = slope_ratio(half_setup, plugin_setup), scaled_slope = slope_ratio(scaled_setup, plugin_setup);
    // Within noise: a round's ratio at or below 1 is among those measured.
    std::printf("    slope plugin / reference %.4f [%.4f-%.4f] (<= 1.00 within noise) %s; half rate / full %.3f, "
                "sides at 0.5 / full %.3f\n",
                per_pass.median, per_pass.low, per_pass.high, verdict(per_pass.low <= 1.0), half_slope.median,
                scaled_slope.median);
    Spread per_pass5 = slope_ratio(plugin5_setup, reference5_setup);
    std::printf("    5 screens: slope plugin / reference %.4f [%.4f-%.4f] (<= 1.00 within noise) %s\n",
                per_pass5.median, per_pass5.low, per_pass5.high, verdict(per_pass5.low <= 1.0));
}

void frame_costs()
{
    const char* rounds_text = std::getenv("WRAPARC_BENCH_ROUNDS");
    int rounds = rounds_text != nullptr ? std::max(1, std::atoi(rounds_text)) : default_rounds;
    const char* threads = std::getenv("LP_NUM_THREADS");
    std::vector<Round> medians(rounds), lows(rounds);
    // Every setup at every weight once per round, the rounds one after
    // another: each ratio compares runs minutes apart at most.
    for (int round = 0; round < rounds; ++round)
        for (int w = 0; w < weight_count; ++w)
            for (int i = 0; i < setup_count; ++i) {
                RunTimes t = frame_ms(setups[i], weights[w]);
                medians[round][i][w] = t.median;
                lows[round][i][w] = t.low;
            }
    std::printf("Frame time, three (and five) %dx%d screens (%d warm-up frames, then %d to %d timed; %d interleaved rounds; "
                "LP_NUM_THREADS=%s)\n",
                width, height, warm_up, timed_frames(weights[heaviest]), timed_frames(0), rounds,
                threads != nullptr ? threads : "unset");
    print_table("each run's median frame:", medians);
    print_table("each run's tenth-percentile frame (least touched by other processes' load):", lows);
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
    std::printf("  (half rate alternates: its copies are the median frame's; copied counts StretchRect, and the\n"
                "  scaled screens' places are drawn by a quad each; the game's clear of its own target, never\n"
                "  shown, is answered by the plugin and reaches the device no more)\n");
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
    // Wraparc.toml looked at twice a second: frames 10, 16 and 30 start 0.6 s
    // late, so each has a look; the file changes only before frame 30, the one
    // frame that may allocate (it loads the file again).
    allocations_per_frame("as a rig, the file looked at in frames 10, 16 and 30, changed before 30",
                          "[rig]\neye_distance = 650\n", "width_mm = 597\nheight_mm = 335.8\n",
                          {"@10:sleep=600", "@16:sleep=600", "@30:sleep=600",
                           "@30:config_replace=eye_distance = 650|eye_distance = 700"});
    // A tracker on loopback: a new pose every frame (the eye moves every
    // camera and frustum), garbage at 10, a burst at 14, silent from 30 on.
    std::vector<std::string> tracked = {"tracker_port=24242", "@10:garbage=short,long,nan,absurd", "@14:burst=50",
                                        "@30:silence=1"};
    for (int f = 0; f < 30; ++f) {
        char pose[64];
        std::snprintf(pose, sizeof pose, "@%d:pose=%d,%d,%d", f, f % 7 - 3, f % 5 - 2, f % 9 - 4);
        tracked.push_back(pose);
    }
    allocations_per_frame("as a rig with head tracking (a pose every frame, garbage, a burst, then silence)",
                          "[rig]\neye_distance = 650\n[head_tracking]\nudp_port = 24242\ntimeout_ms = 20\n",
                          "width_mm = 597\nheight_mm = 335.8\n", tracked);
    pixel_counts();
    frame_costs();
    return 0;
}
