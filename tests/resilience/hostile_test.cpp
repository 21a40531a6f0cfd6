// The game in states the plugin must survive, each a whole run that has to
// go on to its last frame with a right picture: its camera chains null at
// first, its engine module missing, rbr_rx's byte holding neither 0 nor 1,
// frames without the scene call, a scene call before the device exists, and
// its configuration file vanishing or turning unreadable between two devices.
#include <gtest/gtest.h>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;

void expect_three_screens_right(const SimhostResult& r, bool btb_object_hidden = false)
{
    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, btb_object_hidden));
}

SimhostResult run_three_screens(const std::string& name, std::vector<std::string> statements,
                                bool rbr_rx = false, bool hedgehog = true, bool half_rate = false)
{
    SimhostRun run;
    run.name = name;
    run.config = three_screens_at(640, half_rate);
    run.with_rbr_rx = rbr_rx;
    run.with_hedgehog = hedgehog;
    run.statements = std::move(statements);
    return run_simhost(run);
}

TEST(Hostile, CameraChainsNullAtStartThenFilled)
{
    SimhostResult r = run_three_screens("chains", {"frames=6", "camera_chain=0", "engine_object=0",
                                                   "@3:camera_chain=1", "@3:engine_object=1"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    for (const Json& frame : r.of_type("frame")) {
        bool filled = frame["frame"].as_int() >= 3;
        SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
        // No widening through a null link; once the chains exist it runs every frame.
        EXPECT_EQ(frame["view_fov_calls"].as_int(), filled ? 1 : 0);
        EXPECT_EQ(frame["widen_view_calls"].as_int(), filled ? 1 : 0);
        EXPECT_EQ(frame["passes"].as_int(), 3);
        EXPECT_EQ(frame["fov_cell"].number, 75.0) << "the field of view is always handed back";
    }
    expect_three_screens_right(r);
}

TEST(Hostile, MissingEngineModuleIsLoggedOnce)
{
    SimhostResult r = run_three_screens("no-engine", {"frames=5"}, false, false);
    ASSERT_TRUE(r.ok()) << r.describe();
    int warnings = 0;
    for (const std::string& line : r.log_lines())
        warnings += line.find("HedgeHog3D.dll") != std::string::npos;
    EXPECT_EQ(warnings, 1) << r.describe();
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["passes"].as_int(), 3);
        EXPECT_EQ(frame["fov_cell"].number, 75.0);
    }
    expect_three_screens_right(r);
}

TEST(Hostile, RbrRxByteOfTwoMeansNoBtbStage)
{
    // Half rate on BTB stages only: a byte of 2 must draw every screen in every frame.
    SimhostResult r = run_three_screens("rx-two", {"frames=5", "btb=2", "markers=-43.5,43.5"}, true, true, true);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["btb_flag"].as_int(), 2);
        EXPECT_EQ(frame["passes"].as_int(), 3);
        EXPECT_EQ(frame["widen_view_calls"].as_int(), 1) << "widening is skipped on BTB stages only";
    }
    expect_three_screens_right(r);
}

TEST(Hostile, PresentWithoutSceneAndSceneBeforeDevice)
{
    SimhostRun run;
    run.name = "scene-missing";
    run.config = three_screens_at(640);
    run.statements = {"frames=7", "count_refs=1", "scene_before_device=1", "@2:skip_scene=1", "@3:skip_scene=1",
                      "@5:skip_scene=1"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    EXPECT_TRUE(r.of_type("message_box").empty());

    // Before the device the call reaches the game's own function, once.
    const Json* before = r.first("scene_before_device");
    ASSERT_NE(before, nullptr);
    EXPECT_EQ((*before)["passes"].as_int(), 1);
    EXPECT_EQ(r.of_type("render_scene_without_device").size(), 1u);

    std::vector<Json> frames = r.of_type("frame");
    ASSERT_EQ(frames.size(), 7u);
    for (const Json& frame : frames) {
        int64_t n = frame["frame"].as_int();
        bool skipped = n == 2 || n == 3 || n == 5;
        EXPECT_EQ(frame["passes"].as_int(), skipped ? 0 : 3) << "frame " << n;
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok) << "frame " << n;
    }
    // References taken for a frame are given back whichever half of it is missing.
    std::vector<Json> resources = r.of_type("resources");
    ASSERT_EQ(resources.size(), 7u);
    EXPECT_EQ(resources.back()["device_refs"].as_int(), resources.front()["device_refs"].as_int());
    for (const Json& pass : resources.back()["passes"].array)
        EXPECT_EQ(pass["target_refs"].as_int(), 1) << "only the plugin's own reference";
    expect_three_screens_right(r);
}

TEST(Hostile, ConfigurationFileGoneOrUnreadableBeforeASecondDevice)
{
    struct Case {
        const char* action;
        std::vector<std::string> told;   // a part of each text told over the picture: the game runs, no box
        std::string file_after;          // "" where it cannot be read
    } cases[] = {
        {"delete", {}, default_file_640x360},
        {"directory", {"Failed to parse Wraparc.toml"}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        SimhostResult r = run_three_screens(
            "config-gone", {"frames=6", std::string("@3:config_file=") + c.action, "@3:recreate_device=1"});
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty()) << r.describe();
        std::vector<std::string> told = notices(r);
        ASSERT_EQ(told.size(), c.told.size()) << r.describe();
        for (std::size_t i = 0; i < told.size(); ++i)
            EXPECT_NE(told[i].find(c.told[i]), std::string::npos) << told[i];
        EXPECT_EQ(notice_shown(r.image, 0, 640), !c.told.empty()) << r.folder;
        EXPECT_EQ(r.config_after, c.file_after);

        // The second device runs the default record: one screen of the game's size.
        std::vector<Json> devices = r.of_type("create_device");
        ASSERT_EQ(devices.size(), 2u);
        EXPECT_EQ(devices[1]["params"]["BackBufferWidth"].as_int(), 640);
        EXPECT_EQ(target_sizes(r, 3), std::vector<std::string>{"640x360"});
        for (const Json& frame : of_type_from(r, "frame", 3)) {
            EXPECT_EQ(frame["passes"].as_int(), 1);
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        }
        // The window shrinks to the one screen again.
        const Json& window = *r.first("window");
        EXPECT_EQ(window["right"].as_int() - window["left"].as_int(), 640);
        EXPECT_TRUE(picture_right(r, {{0, 640, 0}}, 640, 360, host_fov, false));
    }
}

}  // namespace
