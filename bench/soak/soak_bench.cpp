// soak-bench [frames] [segment]: the simulated game on three screens through
// every game mode, BTB stages (and half rate) on and off, 10,000 frames of 250
// per case by default. Prints the Direct3D reference counts the game can read
// on its device and on the surfaces bound in the passes (first frame and
// last), private memory after the first frame, after one whole cycle of cases
// and at the end, and frames per second; then the same run without the plugin,
// whose memory grows in the same way while Wine and llvmpipe warm up.
#include <cstdio>
#include <cstdlib>

#include "resilience/soak_run.h"

namespace {

bool run_once(const char* title, int frames, int segment, bool plugin)
{
    SimhostRun run = soak_run(frames, segment);
    if (!plugin)
        run.statements.push_back("plugin=0");
    SimhostResult r = run_simhost(run);
    std::printf("-- %s\n", title);
    if (!r.ok()) {
        std::printf("the run failed: %s\n", r.describe().c_str());
        return false;
    }
    int warm_up = soak_cycle_segments * segment;
    SoakFigures f = soak_figures(r, warm_up < frames ? warm_up : frames - 1);
    std::printf("%s", describe(f).c_str());
    if (!plugin)
        return true;
    bool same_refs = f.device_refs_first == f.device_refs_last && f.surfaces_changed == 0;
    bool flat = f.private_last - f.private_warm < (1 << 20);
    std::printf("references as after the first frame: %s\nmemory growth after warm-up below 1 MiB: %s\n",
                same_refs ? "yes" : "NO", flat ? "yes" : "NO");
    return same_refs && flat;
}

}  // namespace

int main(int argc, char** argv)
{
    int frames = argc > 1 ? std::atoi(argv[1]) : 10000;
    int segment = argc > 2 ? std::atoi(argv[2]) : 250;
    if (frames < 2 || segment < 1) {
        std::fprintf(stderr, "usage: soak-bench [frames] [segment]\n");
        return 2;
    }
    bool ok = run_once("with the plugin", frames, segment, true);
    run_once("the game alone", frames, segment, false);
    return ok ? 0 : 1;
}
