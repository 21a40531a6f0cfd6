// Device resets through the simulated game: a new resolution (the game's own
// parameters as it holds them, or fresh ones), alt-tab at the same size, a
// Reset that fails and a later one that succeeds, and a second device. After
// each the composed picture must be right again.
#include <gtest/gtest.h>

#include <cstdio>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;  // the scenario's default field of view

std::string size_text(int w, int h)
{
    return std::to_string(w) + "x" + std::to_string(h);
}

// The counts the game reads on its device after the last frame and after the first.
int64_t device_refs(const SimhostResult& r, bool last)
{
    std::vector<Json> lines = r.of_type("resources");
    return lines.empty() ? -1 : (last ? lines.back() : lines.front())["device_refs"].as_int();
}

TEST(Reset, RecreatesTargetsAndSwapChainAtTheNewSizeAndPlacesTheWindowAgain)
{
    struct Case {
        const char* what;
        const char* statement;
        int w, h;  // the size the game runs at afterwards
    } cases[] = {
        {"the game's own parameters, a smaller size", "@3:reset=480x270", 480, 270},
        {"fresh parameters, a larger size", "@3:reset_fresh=800x450", 800, 450},
        {"alt-tab: the parameters unchanged, still the wide size", "@3:reset=held", 640, 360},
        {"fresh windowed parameters of 0 x 0, the window's size", "@3:reset_fresh=window", 640, 360},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimhostRun run;
        run.name = "reset";
        run.config = three_screens_at(c.w);  // the file is written for the size the player changes to
        run.statements = {"frames=6", "count_refs=1", c.statement};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty());

        std::vector<Json> resets = r.of_type("reset");
        ASSERT_EQ(resets.size(), 1u);
        const Json& reset = resets[0];
        EXPECT_EQ(reset["result"].as_hex(), d3d_ok);
        // The game holds the wide size again, on its own window.
        EXPECT_EQ(reset["params"]["BackBufferWidth"].as_int(), 3 * c.w);
        EXPECT_EQ(reset["params"]["BackBufferHeight"].as_int(), c.h);
        EXPECT_EQ(reset["params"]["hDeviceWindow"].as_hex(), (*r.first("create_device"))["focus_window"].as_hex());

        std::string size = size_text(c.w, c.h);
        EXPECT_EQ(target_sizes(r, 3), (std::vector<std::string>{size, size, size}));
        for (const Json& frame : of_type_from(r, "frame", 3)) {
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
            EXPECT_EQ(frame["passes"].as_int(), 3);
        }
        // Placed again over all screens after a size change (the game had sized it to one screen).
        std::vector<Json> moves = of_type_from(r, "window_pos", 3);
        if (c.w != 640) {
            ASSERT_FALSE(moves.empty());
            EXPECT_EQ(moves.back()["cx"].as_int(), 3 * c.w);
            EXPECT_EQ(moves.back()["cy"].as_int(), c.h);
        } else {
            EXPECT_TRUE(moves.empty()) << "an unchanged size leaves the window where it is";
        }
        const Json& window = *r.first("window");
        EXPECT_EQ(window["right"].as_int() - window["left"].as_int(), 3 * c.w);
        // Nothing of the first targets and swap chain is left over.
        EXPECT_EQ(device_refs(r, true), device_refs(r, false));

        EXPECT_TRUE(picture_right(r, three_side_by_side(c.w), c.w, c.h, host_fov, false));
    }
}

TEST(Reset, AFailedResetPassesFramesThroughUntilALaterOneSucceeds)
{
    SimhostRun run;
    run.name = "reset-fails";
    run.config = three_screens_at(640);
    // The game keeps one render target of its own alive: Direct3D refuses that Reset.
    run.statements = {"frames=9", "count_refs=1", "@3:reset=blocked", "@6:reset=held"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_TRUE(r.of_type("message_box").empty());
    const std::vector<std::string> expected_trouble = {
        "[Wraparc] Reset (composed) failed: HRESULT 8876086C\n", "[Wraparc] Reset failed: HRESULT 8876086C\n"};
    EXPECT_EQ(trouble(r), expected_trouble) << r.describe();

    std::vector<Json> resets = r.of_type("reset");
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_NE(resets[0]["result"].as_hex(), d3d_ok);
    EXPECT_EQ(resets[0]["cooperative_level"].as_hex(), d3derr_devicenotreset);
    EXPECT_EQ(resets[1]["result"].as_hex(), d3d_ok);
    EXPECT_EQ(resets[1]["params"]["BackBufferWidth"].as_int(), 1920);

    for (const Json& frame : r.of_type("frame")) {
        int64_t n = frame["frame"].as_int();
        bool failed = n >= 3 && n < 6;
        SCOPED_TRACE("frame " + std::to_string(n));
        // While failed the game's own Present answers, and its scene runs once, untouched.
        EXPECT_EQ(frame["present_result"].as_hex(), failed ? d3derr_devicelost : d3d_ok);
        EXPECT_EQ(frame["passes"].as_int(), failed ? 1 : 3);
    }
    EXPECT_TRUE(target_sizes(r, 3).size() == 3u && target_sizes(r, 6).size() == 3u)
        << "no targets made while the device is not reset, all three after";
    EXPECT_EQ(device_refs(r, true), device_refs(r, false));

    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
}

TEST(Reset, ASecondDeviceRunsLikeTheFirstWithoutAHookingBox)
{
    for (int btb : {0, 1}) {
        SCOPED_TRACE("BTB " + std::to_string(btb));
        SimhostRun run;
        run.name = "second-device";
        run.with_rbr_rx = true;
        run.config = three_screens_at(640);
        run.statements = {"frames=6", "markers=-43.5,43.5", "@1:btb=" + std::to_string(btb), "@3:recreate_device=1"};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();

        std::vector<Json> devices = r.of_type("create_device");
        ASSERT_EQ(devices.size(), 2u);
        for (const Json& d : devices) {
            EXPECT_EQ(d["result"].as_hex(), d3d_ok);
            EXPECT_EQ(d["params"]["BackBufferWidth"].as_int(), 1920);
        }
        EXPECT_EQ(target_sizes(r, 3), (std::vector<std::string>{"640x360", "640x360", "640x360"}));
        for (const Json& frame : of_type_from(r, "frame", 3)) {
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
            EXPECT_EQ(frame["passes"].as_int(), 3);
        }
        // On a BTB stage the second device's own shaders carry the camera, and its
        // fortieth shader's object stays hidden.
        EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, btb == 1));
    }
}

// Changing resolution in some games makes a new device each time: fifty in a
// row leave each old device released and the picture right.
TEST(Reset, FiftyNewDevicesInARow)
{
    SimhostRun run;
    run.name = "fifty-devices";
    run.config = three_screens_at(640);
    run.statements = {"frames=52", "record_calls=0"};
    char statement[32];
    for (int frame = 1; frame <= 50; ++frame) {
        std::snprintf(statement, sizeof statement, "@%d:recreate_device=1", frame);
        run.statements.push_back(statement);
    }
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    EXPECT_TRUE(r.of_type("message_box").empty());
    std::vector<Json> devices = r.of_type("create_device");
    ASSERT_EQ(devices.size(), 51u);
    for (const Json& d : devices)
        EXPECT_EQ(d["result"].as_hex(), d3d_ok);
    for (const Json& frame : r.of_type("frame"))
        EXPECT_EQ(frame["passes"].as_int(), 3);
    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
}

}  // namespace
