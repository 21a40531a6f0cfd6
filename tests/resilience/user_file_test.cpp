// The user's file through the simulated game: the menu saves the file's
// values (a side screen's absent size stays "the game's size"), and its Save
// line shows unsaved changes only when there are some.
#include <gtest/gtest.h>

#include "resilience/composed_picture.h"
#include "resilience/resilience_runs.h"

namespace {

constexpr double host_fov = 75.0;  // the scenario's default field of view
const char* const save_text = "Save the current config to Wraparc.toml";

// The colour the page set last before drawing the Save line in that frame.
std::vector<float> save_line_colour(const SimhostResult& r, int64_t frame)
{
    std::vector<float> colour;
    for (const Json& call : r.of_type("igame")) {
        if (call["frame"].as_int() != frame)
            continue;
        if (call["op"].string == "set_color")
            colour = call["args"].as_floats();
        if (call["op"].string == "draw_text" && call["text"].string == save_text)
            return colour;
    }
    return {};
}

TEST(UserFile, SavedZeroSizesFollowTheGameThroughAResetToASmallerSize)
{
    SimhostRun run;
    run.name = "save-reset";
    run.config = three_screens_at(480);  // no w or h: every screen follows the game's size
    // Up from the first line wraps to Save; select saves at 640x360; then the player picks 480x270.
    run.statements = {"frames=8", "frontend=1", "@2:keys=up", "@3:keys=select", "@4:frontend=0",
                      "@5:reset=480x270"};
    SimhostResult r = run_simhost(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(trouble(r), std::vector<std::string>{}) << r.describe();
    // Nothing changed, so Save leaves the file byte for byte: no size completed
    // for that back buffer is written into it.
    EXPECT_EQ(r.config_after, run.config);

    EXPECT_EQ(target_sizes(r, 5), (std::vector<std::string>{"480x270", "480x270", "480x270"}));
    std::vector<Json> resets = r.of_type("reset");
    ASSERT_EQ(resets.size(), 1u);
    EXPECT_EQ(resets[0]["params"]["BackBufferWidth"].as_int(), 3 * 480);
    EXPECT_TRUE(picture_right(r, three_side_by_side(480), 480, 270, host_fov, false));
}

TEST(UserFile, SaveLineStaysGreyWhileFramesTurnTheSideScreens)
{
    for (int screens : {2, 3}) {
        SCOPED_TRACE(std::to_string(screens) + " screens");
        SimhostRun run;
        run.name = "save-grey";
        run.config = "[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n";
        if (screens == 3)
            run.config += "[[screen]]\nx = 1280\n";
        run.statements = {"frames=5", "frontend=1"};
        SimhostResult r = run_simhost(run);
        ASSERT_TRUE(r.ok()) << r.describe();
        for (int64_t frame = 1; frame < 5; ++frame)
            EXPECT_EQ(save_line_colour(r, frame), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f})) << "frame " << frame;
    }
}

}  // namespace
