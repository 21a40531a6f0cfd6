/*
 * Builds the scenario of a long run and reduces its output to figures on references, memory and
 * speed. soak_run and soak_btb_frames walk the same segments by the same rule, so the expected
 * count matches the run only while the two loops stay alike. Both step by segment, which must be
 * positive. After the run, soak_figures condenses the "resources" lines and describe prints the
 * result.
 */
#include "resilience/soak_run.h"

#include <algorithm>
#include <cstdio>
#include <map>

namespace {

// The 6 in both loops is this array's length, and soak_cycle_segments is twice that, so they
// change together.
constexpr int soak_modes[] = {1, 2, 3, 5, 8, 10};

constexpr const char* soak_config =
    "anti_alias_center_screen_only = true\n"
    "side_monitors_half_hz = true\n"
    "side_monitors_half_hz_btb_only = true\n"  // half rate exactly on BTB stages
    "[[screen]]\nprimary = true\nx = 640\n"
    "[[screen]]\nx = 0\n"
    "[[screen]]\nx = 1280\n";

// "@start:key=value" (GCC 12 warns falsely on chained string additions here).
std::string at_frame(int start, const char* key, int value)
{
    char text[64];
    std::snprintf(text, sizeof text, "@%d:%s=%d", start, key, value);
    return text;
}

}  // namespace

SimhostRun soak_run(int frames, int segment)
{
    SimhostRun run;
    run.name = "soak";
    run.with_rbr_rx = true;
    run.config = soak_config;
    run.timeout_ms = 600000;
    // Start-up keys take no frame prefix, so substr(3) cuts "@0:" off "@0:frames=1500".
    run.statements = {at_frame(0, "frames", frames).substr(3), "record_calls=0", "count_refs=1", "markers=-43.5,43.5"};
    for (int start = 0, i = 0; start < frames; start += segment, ++i) {
        int mode = soak_modes[i % 6];
        // With segment = 10, frames 0 to 59 run with BTB off, 60 to 119 with it on, and so on.
        int btb = (i / 6) % 2;
        run.statements.push_back(at_frame(start, "game_mode", mode));
        run.statements.push_back(at_frame(start, "btb", btb));
    }
    return run;
}

int soak_btb_frames(int frames, int segment)
{
    int count = 0;
    // For 1500 frames in segments of 10, twelve blocks of six segments have BTB on, which makes
    // 720. The min clips a last segment that the run cuts short.
    for (int start = 0, i = 0; start < frames; start += segment, ++i)
        if ((i / 6) % 2 == 1)
            count += std::min(segment, frames - start);
    return count;
}

SoakFigures soak_figures(const SimhostResult& result, int warm_up)
{
    SoakFigures f;
    std::vector<Json> lines = result.of_type("resources");
    // Without lines every figure stays 0; front() and back() below need at least one.
    if (lines.empty())
        return f;
    f.frames = int(lines.size());
    f.device_refs_first = lines.front()["device_refs"].as_int();
    f.device_refs_last = lines.back()["device_refs"].as_int();
    std::map<uint32_t, std::pair<int64_t, int64_t>> surfaces;  // first and last count
    for (const Json& line : lines) {
        const Json& passes = line["passes"];
        if (passes.array.size() == 2)
            ++f.half_rate_frames;
        for (const Json& pass : passes.array) {
            for (const char* kind : {"target", "depth"}) {
                uint32_t surface = pass[kind].as_hex();
                int64_t refs = pass[std::string(kind) + "_refs"].as_int();
                // The first sighting sets both counts; later ones move only the second.
                auto [it, added] = surfaces.try_emplace(surface, refs, refs);
                if (!added)
                    it->second.second = refs;
            }
        }
    }
    f.surfaces = int(surfaces.size());
    for (const auto& [surface, refs] : surfaces) {
        f.surface_refs_first += refs.first;
        f.surface_refs_last += refs.second;
        // Counted per surface, because one count going up and another going down would cancel in
        // the sums.
        if (refs.first != refs.second)
            ++f.surfaces_changed;
    }
    // A run shorter than the warm-up uses its last line, so growth since warm-up reads 0.
    size_t warm = size_t(warm_up) < lines.size() ? size_t(warm_up) : lines.size() - 1;
    f.private_first = lines.front()["private_bytes"].as_int();
    f.private_warm = lines[warm]["private_bytes"].as_int();
    f.private_last = lines.back()["private_bytes"].as_int();
    f.private_source = lines.front()["private_source"].string;
    double seconds = lines.back()["time_s"].number - lines.front()["time_s"].number;
    // N lines span N - 1 intervals. A single line spans no time and leaves the rate at 0.
    if (seconds > 0)
        f.frames_per_second = double(lines.size() - 1) / seconds;
    return f;
}

std::string describe(const SoakFigures& f)
{
    char text[768];
    std::snprintf(text, sizeof text,
                  "frames: %d (%d of them half rate)\n"
                  "device references: %lld after the first frame, %lld at the end\n"
                  "surfaces bound in passes: %d, references summed %lld first, %lld last, %d changed\n"
                  "private memory (%s): %.2f MiB after the first frame, %.2f MiB after warm-up, %.2f MiB at the end\n"
                  "growth: %+.3f MiB since warm-up, %+.3f MiB since the first frame\n"
                  "frames per second: %.1f\n",
                  f.frames, f.half_rate_frames, (long long)f.device_refs_first, (long long)f.device_refs_last,
                  f.surfaces, (long long)f.surface_refs_first, (long long)f.surface_refs_last, f.surfaces_changed,
                  f.private_source.c_str(), f.private_first / 1048576.0, f.private_warm / 1048576.0,
                  f.private_last / 1048576.0, (f.private_last - f.private_warm) / 1048576.0,
                  (f.private_last - f.private_first) / 1048576.0, f.frames_per_second);
    return text;
}
