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

namespace {

std::string replaced_first(std::string text, const std::string& what, const std::string& with)
{
    text.replace(text.find(what), what.size(), with);
    return text;
}

// Values tuned with the calibration keys and not saved yet are changes Save
// would write: its line turns white.
TEST(UserFile, SaveLineIsWhiteForTunedValues)
{
    SimhostRun run;
    run.name = "save-white";
    // A rig: the left monitor's mount_angle is the first value the keys tune.
    run.config = "[rig]\neye_distance = 650\n" + replaced_first(three_screens_at(640), "primary = true\n",
                                                                 "primary = true\nwidth_mm = 597\nheight_mm = 336\n");
    run.statements = {"frames=6", "frontend=1", "@1:tap=ctrl+f9", "@3:tap=ctrl+shift+add"};
    SimhostResult r = run_simhost_pressing_keys(run);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(save_line_colour(r, 2), (std::vector<float>{0.5f, 0.5f, 0.5f, 1.0f})) << "nothing tuned yet";
    EXPECT_EQ(save_line_colour(r, 5), (std::vector<float>{1.0f, 1.0f, 1.0f, 1.0f})) << "a mount angle tuned";
    EXPECT_EQ(r.config_after, run.config) << "nothing saved";
}

}  // namespace
