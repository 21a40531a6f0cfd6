// One run with the real plugin: the whole chain from RBR_CreatePlugin to the
// device hooks works in the simulated game, and the game keeps running.
#include <gtest/gtest.h>

#include "stage_reading.h"

namespace {

TEST(WithPlugin, PluginHooksDirect3DCreate9AndCreateDeviceBeforeTheGameCallsThem)
{
    SimhostRun run;
    run.name = "plugin";
    run.statements = {"frames=3"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();

    std::vector<std::string> logs = r.log_lines();
    ASSERT_FALSE(logs.empty());
    EXPECT_EQ(logs[0], "[Wraparc] Hooking DirectX\n");
    EXPECT_TRUE(r.of_type("message_box").empty()) << r.describe();

    // The game's calls land on inline hooks: a jump where the code began.
    std::vector<Json> entries = r.of_type("entry_bytes");
    ASSERT_EQ(entries.size(), 2u);
    for (const Json& entry : entries)
        EXPECT_EQ(entry["bytes"][0].as_int(), 0xE9) << entry["function"].string << " is not hooked";

    // The file it creates holds one screen: one pass a frame, drawn into the
    // plugin's own target (the game alone draws into its render target), with
    // the plugin's camera update before it.
    const Json& device = *r.first("create_device");
    EXPECT_EQ(device["result"].as_hex(), 0u);
    std::vector<Json> frames = r.of_type("frame");
    ASSERT_EQ(frames.size(), 3u);
    for (const Json& f : frames) {
        EXPECT_EQ(f["present_result"].as_hex(), 0u);
        EXPECT_EQ(f["passes"].as_int(), 1);
        ASSERT_EQ(f["draws"].array.size(), 1u);
        EXPECT_NE(f["draws"][0]["target"].as_hex(), device["host_render_target"].as_hex());
        EXPECT_EQ(f["view_fov_calls"].as_int(), 1);
    }
    EXPECT_FALSE(colour_runs(r.image, 170, is_post).empty()) << "what the plugin drew reaches the display";
}

// A heavier scene takes the plugin's rewriting with it: every copy's camera
// matrices reach a side screen rewritten, in every pass.
TEST(WithPlugin, EveryCopyOfAHeavierSceneIsRewrittenInTheSidePasses)
{
    constexpr int weight = 2;
    SimhostRun run;
    run.name = "plugin_weight";
    run.config = "[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n[[screen]]\nx = 1280\n";
    // Appended, not "..." + std::to_string: GCC 12 warns falsely (-Wrestrict) on that.
    run.statements = {"frames=2", "capture=0", std::string("scene_weight=").append(std::to_string(weight))};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    int rewritten[3] = {}, views[3] = {};
    // The side screens' passes come first, the centre's last.
    for (const Json& c : r.of_type("vs_constants"))
        if (c["frame"].as_int() == 1 && c["pass"].as_int() < 2 && (c["start"].as_int() == 0 || c["start"].as_int() == 20))
            rewritten[c["pass"].as_int()] += c["sent"].as_floats() != c["device"].as_floats();
    for (const Json& t : r.of_type("transform"))
        if (t["frame"].as_int() == 1 && t["pass"].as_int() < 2 && t["state"].as_int() == 2)
            views[t["pass"].as_int()] += t["sent"].as_floats() != t["device"].as_floats();
    for (int pass = 0; pass < 2; ++pass) {
        EXPECT_EQ(rewritten[pass], weight * 4 * 2) << "c0 and c20 of four shader draws per copy, pass " << pass;
        EXPECT_EQ(views[pass], weight) << "pass " << pass;
    }
}

}  // namespace
