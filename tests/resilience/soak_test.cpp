// The short soak: 500 frames through every game mode with BTB stages (and
// half rate) on and off, measured after 1000 frames of warm-up. The counts the
// game can read on its device and on every surface bound in a pass end as
// they were after the first frame, and private memory grows by less than
// 1 MiB over the measured frames.
//
// The warm-up is Wine's and llvmpipe's: the game alone grows by about 1.5 KiB
// a frame for its first few thousand frames, with the plugin's three passes
// about three times as fast, and then stays flat.
#include <gtest/gtest.h>

#include "resilience/soak_run.h"

namespace {

TEST(Soak, FiveHundredFramesLeaveReferencesAndMemoryAsTheyWere)
{
    constexpr int warm_up = 1000, measured = 500, segment = 10;
    constexpr int frames = warm_up + measured;
    SimhostResult r = run_simhost(soak_run(frames, segment));
    ASSERT_TRUE(r.ok()) << r.describe();
    SoakFigures f = soak_figures(r, warm_up);
    std::printf("%s", describe(f).c_str());

    ASSERT_EQ(f.frames, frames);
    EXPECT_EQ(f.device_refs_last, f.device_refs_first);
    EXPECT_EQ(f.surfaces, 6) << "three render targets and three depth surfaces";
    EXPECT_EQ(f.surfaces_changed, 0);
    EXPECT_EQ(f.surface_refs_first, 6) << "each holds the plugin's one reference";
    EXPECT_EQ(f.half_rate_frames, soak_btb_frames(frames, segment));
    EXPECT_LT(f.private_last - f.private_warm, 1 << 20);
    for (const Json& frame : r.of_type("frame"))
        ASSERT_EQ(frame["present_result"].as_hex(), 0u) << "frame " << frame["frame"].as_int();
}

}  // namespace
