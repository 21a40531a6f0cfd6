// The long run of the simulated game: three screens, every game mode, BTB
// stages (and with them half rate) on and off, and the figures that tell a
// leak: the Direct3D reference counts the game can read and the process's
// private memory. Shared by the soak test and soak-bench.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/simhost_harness.h"

// One cycle visits every game mode with BTB off, then every one with BTB on;
// `segment` frames each.
inline constexpr int soak_cycle_segments = 12;

SimhostRun soak_run(int frames, int segment);

// How many of the run's frames are on BTB stages (and so at half rate).
int soak_btb_frames(int frames, int segment);

struct SoakFigures {
    int frames = 0;
    int64_t device_refs_first = 0, device_refs_last = 0;
    // Every surface bound during a pass: its count when first and last seen.
    int surfaces = 0;
    int surfaces_changed = 0;
    int64_t surface_refs_first = 0, surface_refs_last = 0;  // summed over the surfaces
    int half_rate_frames = 0;  // frames that left a side screen out
    int64_t private_first = 0;  // after the first frame
    int64_t private_warm = 0;   // after the first whole cycle (Wine and llvmpipe warm up per case)
    int64_t private_last = 0;
    std::string private_source;
    double frames_per_second = 0;
};

// Figures from a run's "resources" lines; warm_up is the frame whose memory is
// the reference for growth.
SoakFigures soak_figures(const SimhostResult& result, int warm_up);

std::string describe(const SoakFigures& f);
