// Programs that hook Present beside the plugin (simhost's FrameCounter.dll):
// hooked before the plugin (found through a throwaway device at start) or
// after it, each is called once per frame and its 64x32 box shows on the
// monitors; throwaway devices, at start or while the game runs, are left
// alone and leave the game's device as it was.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;
constexpr Rgb8 box_colour = {0x12, 0xF0, 0xC8};  // frame_counter_box_color
constexpr int box_w = 64, box_h = 32;

// The box's top-left corner in the picture, or -1 when no box shows; the
// picture holds it exactly once, unscaled.
std::pair<int, int> box_corner(const SimhostImage& image)
{
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == box_colour)
                return {x, y};
    return {-1, -1};
}

void expect_one_box_at(const SimhostImage& image, int left)
{
    ASSERT_EQ(box_corner(image), std::make_pair(left, 0));
    int pixels = 0;
    for (int y = 0; y < image.height; ++y)
        for (int x = 0; x < image.width; ++x)
            pixels += image.at(x, y) == box_colour;
    EXPECT_EQ(pixels, box_w * box_h);
    EXPECT_EQ(image.at(left + box_w - 1, box_h - 1), box_colour);
}

// What the throwaway device got: its own parameters, nothing moved or shown.
void expect_left_alone(const Json& throwaway)
{
    EXPECT_TRUE(throwaway["made"].boolean);
    EXPECT_EQ(throwaway["result"].as_hex(), d3d_ok);
    for (const char* field : {"BackBufferWidth", "BackBufferHeight", "Windowed", "EnableAutoDepthStencil",
                              "hDeviceWindow", "SwapEffect"})
        EXPECT_EQ(throwaway["params"][field].number, throwaway["asked"][field].number) << field;
    EXPECT_EQ(throwaway["params"]["hDeviceWindow"].as_hex(), throwaway["asked"]["hDeviceWindow"].as_hex());
    EXPECT_FALSE(throwaway["window_moved"].boolean);
    EXPECT_FALSE(throwaway["visible_after"].boolean);
    EXPECT_EQ(throwaway["references_left"].as_int(), 0) << "nothing of ours holds on to it";
}

TEST(Overlay, CalledOncePerFrameOnTheGamesDeviceAndItsBoxShows)
{
    struct Case {
        const char* order;
        bool plugin;
        int box_left;  // where the box shows in the picture
    } cases[] = {
        // Before: the plugin composes, then calls on: the overlay's back buffer is the whole picture.
        {"before", true, 0},
        // After: it draws before the plugin composes, into the back buffer the game gets: the centre screen's.
        {"after", true, 640},
        {"after", false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.order) + (c.plugin ? " the plugin" : ", without the plugin"));
        SimhostRun run;
        run.name = "overlay";
        run.config = three_screens_at(640);
        run.statements = {"frames=4", "overlay=" + std::string(c.order), "plugin=" + std::to_string(c.plugin)};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty());
        const Json& counter = *r.first("frame_counter");
        EXPECT_TRUE(counter["hooked"].boolean);
        expect_left_alone(*r.first("throwaway"));

        for (const Json& frame : r.of_type("frame")) {
            SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
            EXPECT_EQ(frame["frame_counter_calls"].as_int(), 1);
            EXPECT_TRUE(frame["frame_counter_on_game_device"].boolean);
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
            EXPECT_EQ(frame["passes"].as_int(), c.plugin ? 3 : 1);
            EXPECT_EQ(frame["failed_draws"].as_int(), 0);
        }
        expect_one_box_at(r.image, c.box_left);
        if (!c.plugin)
            continue;
        std::vector<std::string> lines;
        for (const std::string& line : r.log_lines())
            if (line.rfind("[Wraparc] create_render_target:", 0) != 0)
                lines.push_back(line);
        EXPECT_EQ(lines, (std::vector<std::string>{"[Wraparc] Hooking DirectX\n",
                                                   "[Wraparc] Leaving alone a device for another window\n"}));
        EXPECT_EQ((*r.first("create_device"))["params"]["BackBufferWidth"].as_int(), 1920);
        // On the centre screen the box lies over the HUD, drawn after it.
        std::vector<std::string> covered;
        if (c.box_left == 640)
            covered.push_back("HUD missing from the screen at column 640");
        std::vector<std::string> faults = picture_faults(r.image, three_side_by_side(640), 640, 360, host_fov, false);
        EXPECT_EQ(faults, covered) << describe_faults(faults) << "\n" << r.folder;
    }
}

// Every way such programs hook, injected at start (before the game's device:
// the plugin's hook then lies over theirs) or while driving (at frame 2:
// theirs over the plugin's). Each is called once per frame, its box shows
// where the README says, the screens stay right, and a Reset holds.
TEST(Overlay, EveryHookKindAtStartAndWhileDriving)
{
    struct Case {
        const char* hook;
        const char* order;  // "before", or "driving"
        const char* draw;
        int box_left;  // 0: the composed picture's (leftmost monitor); 640: the centre screen's target
    } cases[] = {
        {"e9", "before", "device", 0},
        {"e9", "driving", "device", 640},
        {"ff25", "before", "device", 0},
        {"ff25", "driving", "device", 640},
        {"hot_patch", "before", "device", 0},
        {"slot", "before", "device", 0},
        {"slot", "driving", "device", 640},
        {"table", "driving", "device", 640},
        {"end_scene", "before", "device", 640},
        {"end_scene", "driving", "device", 640},
        {"swap_chain", "before", "device", 0},
        {"swap_chain", "driving", "device", 0},
        // Through the swap chain's back buffer: the same as the device's at that moment.
        {"e9", "before", "swap_chain", 0},
        {"e9", "driving", "swap_chain", 640},
    };
    constexpr int frames = 6, hooked_at = 2;
    std::vector<std::string> not_placed;
    for (const Case& c : cases) {
        std::string name = std::string(c.hook) + ", " + c.order + ", drawing into the " + c.draw + "'s back buffer";
        SCOPED_TRACE(name);
        SimhostRun run;
        run.name = std::string("overlay-") + c.hook;
        run.config = three_screens_at(640);
        bool driving = std::string(c.order) == "driving";
        run.statements = {"frames=" + std::to_string(frames), "overlay_hook=" + std::string(c.hook),
                          "overlay_draw=" + std::string(c.draw), "@3:reset=held",
                          driving ? "@" + std::to_string(hooked_at) + ":hook_overlay=1" : "overlay=before"};
        SimhostResult r = run_simhost(run);
        const Json* counter = r.first("frame_counter");
        ASSERT_NE(counter, nullptr) << r.describe();
        if (!(*counter)["hooked"].boolean) {
            // A form this d3d9's code does not offer (the Vulkan-based one has no MOV EDI,EDI).
            not_placed.push_back(name + ": " + (*counter)["why"].string);
            continue;
        }
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty()) << r.describe();
        int calls = 0;
        for (const Json& frame : r.of_type("frame")) {
            SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
            EXPECT_LE(frame["frame_counter_calls"].as_int(), 1);
            calls += int(frame["frame_counter_calls"].as_int());
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
            EXPECT_EQ(frame["passes"].as_int(), 3);
        }
        // Wine's d3d9 presents without its swap chain's Present: a hook there is never called.
        if (std::string(c.hook) == "swap_chain" && calls == 0) {
            not_placed.push_back(name + ": never called by this d3d9's Present");
            continue;
        }
        EXPECT_EQ(calls, driving ? frames - hooked_at : frames);
        expect_one_box_at(r.image, c.box_left);
        std::vector<std::string> covered;
        if (c.box_left == 640)
            covered.push_back("HUD missing from the screen at column 640");
        std::vector<std::string> faults = picture_faults(r.image, three_side_by_side(640), 640, 360, host_fov, false);
        EXPECT_EQ(faults, covered) << describe_faults(faults) << "\n" << r.folder;
    }
    for (const std::string& line : not_placed)
        std::printf("not on this d3d9: %s\n", line.c_str());
}

// A post-processing injector as the game's d3d9.dll (simhost's proxy_d3d9):
// it wraps the device, and its effect at Present (a square in each corner of
// the back buffer) covers the whole composed picture, before and after a
// Reset, with every screen copied every frame under it.
TEST(Overlay, AProxyD3d9sEffectCoversTheWholeComposedPicture)
{
    if (std::getenv("WRAPARC_D3D9_BESIDE") != nullptr)
        GTEST_SKIP() << "the proxy takes the place of the d3d9.dll beside the executable";
    constexpr Rgb8 effect = {0xF0, 0x20, 0x8C};  // proxy_effect_color
    constexpr int square = 8;
    SimhostRun run;
    run.name = "proxy";
    run.proxy_d3d9 = true;
    run.config = three_screens_at(640, true);
    run.statements = {"frames=6", "count_pixels=1", "@3:reset=held"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    EXPECT_TRUE(r.of_type("message_box").empty()) << r.describe();
    for (const Json& frame : r.of_type("frame")) {
        SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        EXPECT_EQ(frame["passes"].as_int(), 3);
    }
    std::vector<Json> pixels = r.of_type("pixels");
    ASSERT_EQ(pixels.size(), 6u);
    for (size_t f = 1; f < pixels.size(); ++f)
        EXPECT_EQ(pixels[f]["copied"].number, 3.0 * 640 * 360) << "frame " << f << ": code under ours, all copied";
    ASSERT_EQ(r.image.width, 1920);
    ASSERT_EQ(r.image.height, 360);
    for (auto [x, y] : {std::pair{0, 0}, {1919, 0}, {0, 359}, {1919, 359}, {square - 1, square - 1}})
        EXPECT_EQ(r.image.at(x, y), effect) << x << ", " << y;
    EXPECT_FALSE(r.image.at(square, square) == effect);
    EXPECT_FALSE(r.image.at(960, 0) == effect) << "only the corners of the whole picture";
}

// A hook the composed device needs that the engine refuses (an overlay's
// hot-patch whose code above Present is push+ret, a short jump to code): the
// game gets its own device on one screen, one box names the method and the
// cause, Resets work, and the overlay is still called once per frame.
TEST(Overlay, ARefusedPresentHookLeavesTheGameOnOneScreen)
{
    SimhostRun run;
    run.name = "refused";
    run.config = three_screens_at(640);
    run.statements = {"frames=6", "overlay=before", "overlay_hook=hot_patch_push", "@2:reset=held",
                      "@4:reset=480x270"};
    SimhostResult r = run_simhost(run);
    const Json* counter = r.first("frame_counter");
    ASSERT_NE(counter, nullptr) << r.describe();
    if (!(*counter)["hooked"].boolean)
        GTEST_SKIP() << "not on this d3d9: " << (*counter)["why"].string;
    ASSERT_TRUE(r.ok()) << r.describe();
    std::vector<Json> boxes = r.of_type("message_box");
    ASSERT_EQ(boxes.size(), 1u) << r.describe();
    EXPECT_EQ(boxes[0]["caption"].string, "Hooking failed");
    EXPECT_EQ(boxes[0]["text"].string,
              "Could not hook IDirect3DDevice9::Present (MH_ERROR_UNSUPPORTED_FUNCTION): its first instructions "
              "cannot be moved, another program's code may be there.\nThe game runs on one screen.");
    EXPECT_EQ((*r.first("create_device"))["params"]["BackBufferWidth"].as_int(), 640) << "the game's own device";
    std::vector<Json> resets = r.of_type("reset");
    ASSERT_EQ(resets.size(), 2u);
    for (const Json& reset : resets) {
        EXPECT_EQ(reset["result"].as_hex(), d3d_ok);
        EXPECT_EQ(reset["cooperative_level"].as_hex(), d3d_ok);
    }
    for (const Json& frame : r.of_type("frame")) {
        SCOPED_TRACE("frame " + std::to_string(frame["frame"].as_int()));
        EXPECT_EQ(frame["passes"].as_int(), 1);
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        EXPECT_EQ(frame["frame_counter_calls"].as_int(), 1);
    }
    EXPECT_EQ(r.image.width, 480) << "the game's window at the game's last size";
    expect_one_box_at(r.image, 0);
}

TEST(Overlay, AThrowawayDeviceWhileTheGameRunsChangesNothingForTheGame)
{
    SimhostRun run;
    run.name = "throwaway";
    run.config = three_screens_at(640);
    run.statements = {"frames=6", "count_refs=1", "@3:throwaway=1"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    EXPECT_TRUE(r.of_type("message_box").empty());
    std::vector<Json> throwaways = r.of_type("throwaway");
    ASSERT_EQ(throwaways.size(), 1u);
    expect_left_alone(throwaways[0]);

    std::vector<Json> logs = of_type_from(r, "log", 3);
    ASSERT_EQ(logs.size(), 1u) << r.describe();
    EXPECT_EQ(logs[0]["text"].string, "[Wraparc] Leaving alone a device for another window\n");
    EXPECT_EQ(logs[0]["frame"].as_int(), 3);
    EXPECT_TRUE(of_type_from(r, "window_pos", 1).empty()) << "the game's window stays where it was placed";
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        EXPECT_EQ(frame["passes"].as_int(), 3);
    }
    std::vector<Json> resources = r.of_type("resources");
    ASSERT_EQ(resources.size(), 6u);
    EXPECT_EQ(resources.back()["device_refs"].as_int(), resources.front()["device_refs"].as_int());
    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
}

}  // namespace
