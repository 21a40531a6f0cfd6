// The game as players run it: exclusive fullscreen (at CreateDevice and by
// Reset), a framed window, and an output wider than the device can make.
// A driver that refuses the composed size stands in for Direct3D refusing it.
// Each run ends with the picture read off the desktop.
#include <gtest/gtest.h>

#include <algorithm>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;
constexpr uint32_t frame_styles = 0x00C00000u | 0x00040000u;  // WS_CAPTION, WS_THICKFRAME
constexpr const char* fullscreen_line =
    "[Wraparc] Exclusive fullscreen asked: the device is made windowed and the window a borderless popup over the "
    "screens\n";

int count_of(const std::vector<std::string>& lines, const std::string& line)
{
    return int(std::count(lines.begin(), lines.end(), line));
}

// The client area covers the composed picture exactly, from the leftmost
// screen at the desktop's top, and no frame is left around it.
void expect_window_is_the_picture(const SimhostResult& r, int left, int width, int height)
{
    const Json& window = *r.first("window");
    EXPECT_EQ(window["client_left"].as_int(), left);
    EXPECT_EQ(window["client_top"].as_int(), 0);
    EXPECT_EQ(window["client_right"].as_int() - window["client_left"].as_int(), width);
    EXPECT_EQ(window["client_bottom"].as_int() - window["client_top"].as_int(), height);
    EXPECT_EQ(window["right"].as_int() - window["left"].as_int(), width) << "no frame around the client area";
    EXPECT_EQ(window["style"].as_hex() & frame_styles, 0u);
}

TEST(Display, FullscreenAndFramedGamesGetTheComposedPictureInABorderlessWindow)
{
    struct Case {
        const char* what;
        std::vector<std::string> statements;
        int fullscreen_requests;  // CreateDevice and Resets asking for exclusive fullscreen
    } cases[] = {
        {"fullscreen CreateDevice, an interval valid only in fullscreen", {"fullscreen=1", "interval=two"}, 1},
        {"a framed window, Reset to fullscreen and back", {"window=framed", "@2:reset=fullscreen",
                                                           "@4:reset=windowed"}, 1},
        {"fullscreen on a framed window, Reset to windowed and back", {"fullscreen=1", "window=framed",
                                                                        "@2:reset=windowed", "@4:reset=fullscreen"}, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SimhostRun run;
        run.name = "display";
        run.config = three_screens_at(640);
        run.statements = {"frames=6"};
        run.statements.insert(run.statements.end(), c.statements.begin(), c.statements.end());
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
        EXPECT_TRUE(r.of_type("message_box").empty());
        EXPECT_EQ(count_of(r.log_lines(), fullscreen_line), c.fullscreen_requests);

        // The game holds its own mode and interval, at the composed size.
        const Json& created = *r.first("create_device");
        EXPECT_EQ(created["result"].as_hex(), d3d_ok);
        EXPECT_EQ(created["params"]["BackBufferWidth"].as_int(), 1920);
        for (const char* kept : {"Windowed", "FullScreen_RefreshRateInHz", "PresentationInterval"})
            EXPECT_EQ(created["params"][kept].number, created["asked"][kept].number) << kept;
        for (const Json& reset : r.of_type("reset")) {
            EXPECT_EQ(reset["result"].as_hex(), d3d_ok);
            EXPECT_EQ(reset["params"]["Windowed"].number, reset["asked"]["Windowed"].number);
            EXPECT_EQ(reset["params"]["BackBufferWidth"].as_int(), 1920);
        }
        for (const Json& frame : r.of_type("frame")) {
            EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
            EXPECT_EQ(frame["passes"].as_int(), 3);
        }
        expect_window_is_the_picture(r, 0, 1920, 360);
        EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
    }
}

// The game at 6000 x 360 makes the three screens 18000 wide: more than the
// 16384 the device makes. A Reset to 640 x 360 makes them fit.
TEST(Display, ATooWideOutputRunsTheGameOnOneScreenWithOneBoxUntilAResetMakesItFit)
{
    SimhostRun run;
    run.name = "too-wide";
    run.config = three_screens_at(640);
    run.statements = {"frames=9", "width=6000", "count_refs=1", "@3:reset=held", "@6:reset=640x360"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();

    // The game's CreateDevice succeeds with its own parameters, untouched.
    const Json& created = *r.first("create_device");
    EXPECT_EQ(created["result"].as_hex(), d3d_ok);
    EXPECT_EQ(created["params"]["BackBufferWidth"].as_int(), 6000);
    EXPECT_EQ(created["params"]["Windowed"].as_int(), 1);

    // One box, while the game makes its device (before its first frame),
    // naming the size and the limit; the refused Reset at frame 3 logs again
    // but tells nothing new.
    std::vector<Json> boxes = r.of_type("message_box");
    ASSERT_EQ(boxes.size(), 1u) << r.describe();
    EXPECT_EQ(boxes[0]["caption"].string, "Error");
    EXPECT_EQ(boxes[0]["frame"].as_int(), -1);
    EXPECT_NE(boxes[0]["text"].string.find("18000 x 360"), std::string::npos) << boxes[0]["text"].string;
    EXPECT_NE(boxes[0]["text"].string.find("at most 16384 x 16384"), std::string::npos) << boxes[0]["text"].string;
    const std::string refused =
        "[Wraparc] Output of 18000 x 360 refused (the device makes at most 16384 x 16384): frames pass through on "
        "one screen\n";
    EXPECT_EQ(count_of(r.log_lines(), refused), 2);

    std::vector<Json> resets = r.of_type("reset");
    ASSERT_EQ(resets.size(), 2u);
    EXPECT_EQ(resets[0]["result"].as_hex(), d3d_ok);
    EXPECT_EQ(resets[0]["params"]["BackBufferWidth"].as_int(), 6000);
    EXPECT_EQ(resets[1]["result"].as_hex(), d3d_ok);
    EXPECT_EQ(resets[1]["params"]["BackBufferWidth"].as_int(), 1920);
    for (const Json& frame : r.of_type("frame")) {
        int64_t n = frame["frame"].as_int();
        SCOPED_TRACE("frame " + std::to_string(n));
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        EXPECT_EQ(frame["passes"].as_int(), n < 6 ? 1 : 3) << "one screen, the game's own frame, until the Reset";
    }
    EXPECT_TRUE(of_type_from(r, "window_pos", 0).size() == of_type_from(r, "window_pos", 6).size())
        << "the window stays where the game put it while the output is refused";
    EXPECT_EQ(target_sizes(r, 0), (std::vector<std::string>{"640x360", "640x360", "640x360"}));
    expect_window_is_the_picture(r, 0, 1920, 360);
    EXPECT_TRUE(picture_right(r, three_side_by_side(640), 640, 360, host_fov, false));
}

// A driver (simhost's stand-in) that refuses any back buffer wider than 1000:
// the composed device and every composed Reset fail, the game's own succeed.
TEST(Display, ADriverRefusingTheOutputLeavesTheGameItsOwnDeviceAndOneBox)
{
    SimhostRun run;
    run.name = "driver-refuses";
    run.config = three_screens_at(640);
    run.statements = {"frames=6", "driver_max_width=1000", "@3:reset=held"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    ASSERT_TRUE((*r.first("driver_limit"))["installed"].boolean);
    EXPECT_EQ(r.of_type("driver_refused").size(), 2u) << "the composed CreateDevice and the composed Reset";

    const Json& created = *r.first("create_device");
    EXPECT_EQ(created["result"].as_hex(), d3d_ok);
    for (const char* field : {"BackBufferWidth", "BackBufferHeight", "Windowed", "EnableAutoDepthStencil",
                              "PresentationInterval"})
        EXPECT_EQ(created["params"][field].number, created["asked"][field].number) << field;
    std::vector<Json> boxes = r.of_type("message_box");
    ASSERT_EQ(boxes.size(), 1u) << r.describe();
    EXPECT_EQ(boxes[0]["caption"].string, "Error");
    EXPECT_NE(boxes[0]["text"].string.find("1920 x 360"), std::string::npos) << boxes[0]["text"].string;
    EXPECT_NE(boxes[0]["text"].string.find("Direct3D error 8876017C"), std::string::npos) << boxes[0]["text"].string;
    EXPECT_EQ((*r.first("reset"))["result"].as_hex(), d3d_ok);
    EXPECT_EQ((*r.first("reset"))["params"]["BackBufferWidth"].as_int(), 640);
    for (const Json& frame : r.of_type("frame")) {
        EXPECT_EQ(frame["present_result"].as_hex(), d3d_ok);
        EXPECT_EQ(frame["passes"].as_int(), 1);
    }
    EXPECT_TRUE(of_type_from(r, "window_pos", 0).empty());
    // The game's own picture, as without the plugin.
    EXPECT_TRUE(picture_right(r, {{0, 640, 0}}, 640, 360, host_fov, false));
}

}  // namespace
