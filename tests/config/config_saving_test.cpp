// The bytes save_config writes and what survives a load and a save.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "config_files.h"
#include "support/message_box_watcher.h"

namespace {

// A file's lines joined as a Windows text-mode stream writes them.
std::string crlf_lines(std::initializer_list<const char*> lines)
{
    std::string text;
    // The line end goes before each line but the first, so the text ends without one, as the saved
    // file does. An empty string gives a blank line: "a", "", "b" becomes "a\r\n\r\nb".
    bool first = true;
    for (const char* line : lines) {
        if (!first)
            text += "\r\n";
        text += line;
        first = false;
    }
    return text;
}

// Every test here must end without a message box on record. A test whose load rightly shows one
// has to clear the record itself before TearDown looks.
class ConfigSaving : public testing::Test {
protected:
    // The watcher is started once for all the tests; only the record of boxes is cleared for each.
    static void SetUpTestSuite() { start_message_box_watcher(); }
    void SetUp() override { clear_message_boxes(); }
    void TearDown() override { EXPECT_TRUE(message_boxes().empty()); }
};

// The load itself writes the file here; no save is called. The second load is given 7, 7, 7, 7 as
// its default screen, so a record equal to the first can only have come from the file.
TEST_F(ConfigSaving, MissingFileIsCreatedWithTheDefaultLayout)
{
    std::filesystem::path path = fresh_dir("missing") / "Wraparc.toml";
    Config loaded = load_and_tell(path, 0, 0, 1920, 1080);
    EXPECT_EQ(loaded, config_of({{.w = 1920, .h = 1080}}));
    // Keys stand in alphabetical order within a table. Integers are written bare and
    // floating-point values with a decimal point, so cropx is 0 but angle is 0.0.
    EXPECT_EQ(read_bytes(path), crlf_lines({"anti_alias_center_screen_only = true",
                                            "side_monitors_half_hz = true",
                                            "side_monitors_half_hz_btb_only = true",
                                            "",
                                            "[[screen]]",
                                            "angle = 0.0",
                                            "cropx = 0",
                                            "cropy = 0",
                                            "fov = 0.0",
                                            "h = 1080",
                                            "primary = true",
                                            "translatex = 0.0",
                                            "translatey = 0.0",
                                            "translatez = 0.0",
                                            "w = 1920",
                                            "x = 0",
                                            "y = 0"}));
    // The created file reads back as the record that was returned.
    EXPECT_EQ(load_and_tell(path, 7, 7, 7, 7), loaded);
}

// Covers the values that are hard to write: infinities, NaN, both ends of the 32-bit range, and
// floats beside doubles. They must all reach the file as they are; it is the reading that replaces
// the unusable ones.
TEST_F(ConfigSaving, ThreeScreensAreWrittenExactly)
{
    constexpr double inf = std::numeric_limits<double>::infinity();
    // The same 0.1 appears twice on purpose: translatex is a float and is written as
    // 0.10000000149011612, while fov is a double and stays 0.1. No screen here names itself
    // primary; the first is written as primary = true and the others as false. The three flags at
    // the end are the three switches in the order the file lists them.
    Config config = config_of({{.x = 0, .y = 0, .w = 2560, .h = 1440, .translatex = 0.1f, .angle = 30, .fov = 0.1},
                               {.x = -2560, .w = 1920, .h = 1080, .cropx = 12, .cropy = -3, .translatez = -0.5f,
                                .angle = inf, .fov = -inf},
                               {.x = 2147483647, .y = -2147483648, .translatey = std::nanf(""), .angle = std::nan("")}},
                              false, true, false);
    std::filesystem::path path = fresh_dir("three") / "Wraparc.toml";
    ASSERT_TRUE(save_config(config, path));
    EXPECT_EQ(read_bytes(path), crlf_lines({"anti_alias_center_screen_only = false",
                                            "side_monitors_half_hz = true",
                                            "side_monitors_half_hz_btb_only = false",
                                            "",
                                            "[[screen]]",
                                            "angle = 30.0",
                                            "cropx = 0",
                                            "cropy = 0",
                                            "fov = 0.1",
                                            "h = 1440",
                                            "primary = true",
                                            "translatex = 0.10000000149011612",
                                            "translatey = 0.0",
                                            "translatez = 0.0",
                                            "w = 2560",
                                            "x = 0",
                                            "y = 0",
                                            "",
                                            "[[screen]]",
                                            "angle = inf",
                                            "cropx = 12",
                                            "cropy = -3",
                                            "fov = -inf",
                                            "h = 1080",
                                            "primary = false",
                                            "translatex = 0.0",
                                            "translatey = 0.0",
                                            "translatez = -0.5",
                                            "w = 1920",
                                            "x = -2560",
                                            "y = 0",
                                            "",
                                            "[[screen]]",
                                            "angle = nan",
                                            "cropx = 0",
                                            "cropy = 0",
                                            "fov = 0.0",
                                            "h = 0",
                                            "primary = false",
                                            "translatex = 0.0",
                                            "translatey = nan",
                                            "translatez = 0.0",
                                            "w = 0",
                                            "x = 2147483647",
                                            "y = -2147483648"}));
    // The carriage returns are removed from a copy, because config_text ends its lines with \n
    // alone.
    std::string lf = read_bytes(path);
    std::erase(lf, '\r');
    EXPECT_EQ(lf, config_text(config)) << "config_text is the file without the carriage returns";

    // Read back: everything but the values no screen can use,
    // which take their defaults.
    Config loaded = load_config(path, 1, 1, 1, 1).config;
    // Stops here if a screen was lost, before the expected record is adjusted.
    ASSERT_EQ(loaded.screens.size(), 3u);
    // From here on config is turned into what the reader should give, so these lines must come
    // after the comparisons of the file with the unchanged record. The infinite angle and fov both
    // read as 0.
    config.screens[1].angle = config.screens[1].fov = 0;
    // NaN compares unequal even to itself, so the expected record needs the 0 that the reader puts
    // in its place.
    config.screens[2].translatey = 0;
    config.screens[2].angle = 0;
    // The two ends of the 32-bit range are written digit for digit, but read back as 0.
    config.screens[2].x = config.screens[2].y = 0;
    EXPECT_EQ(loaded, config);
}

// A key the record holds beyond the listed ones (the rig's, a scale) is
// written where it holds a value, so a file from scratch loses none.
TEST_F(ConfigSaving, RigKeysAndScalesAreWrittenWhereTheyHoldAValue)
{
    Config config;
    config.rig.eye_distance = 650;
    // Zero is a value that was set, unlike eye_x, which is left unset: eye_y = 0.0 must be written
    // and eye_x must not appear.
    config.rig.eye_y = 0;
    // The screens must exist before their members are set below.
    config.screens.resize(2);
    config.screens[0].monitor.width_mm = 597.5;
    // A mount angle of 0 is also a value that was set, and the read-back at the end has to return
    // it as such.
    config.screens[1].monitor.mount_angle = 0;
    // Only the second screen is scaled; the first keeps 1, which is not written.
    config.screens[1].render_scale = 0.5;
    std::string text = config_text(config);
    EXPECT_NE(text.find("[rig]\neye_distance = 650.0\neye_y = 0.0\n"), std::string::npos) << text;
    EXPECT_EQ(text.find("eye_x"), std::string::npos) << "an absent measure stays absent";
    // The first and the last place found are the same when the key is not written twice. That the
    // 0.5 itself is there follows from the read-back.
    EXPECT_EQ(text.find("render_scale"), text.rfind("render_scale")) << "only where it is not 1";
    EXPECT_EQ(read_config_text(text, 0, 0, 640, 360).config, config);
}

// The source uses [[camera]] tables and also has a [[screen]] table. The cameras are the ones
// read: x = 99 is nowhere in the result, and the cameras are saved under [[screen]].
TEST_F(ConfigSaving, HandWrittenFileLosesCommentsAndUnknownKeysButNoValues)
{
    std::filesystem::path path = fresh_dir("hand") / "Wraparc.toml";
    write_bytes(path,
                "# my rig\n"
                "side_monitors_half_hz = false\n"
                "colour = \"blue\"\n"
                "[[camera]]\n"
                "x = -1920.0  # left\n"
                "w = 1920\n"
                "translatez = 0.25\n"
                "fov = 0.1\n"
                "zoom = 2\n"
                "[[camera]]\n"
                "primary = true\n"
                "translatex = 0.1\n"
                "[[screen]]\n"
                "x = 99\n");
    // The 800 by 600 given here is not used, since the file names screens: the camera without a
    // size gets w = 0 and h = 0.
    Config loaded = load_and_tell(path, 0, 0, 800, 600);
    ASSERT_TRUE(save_config(loaded, path));
    // The second camera is primary, so it comes first. The first one's x = -1920.0 is written as
    // the integer -1920, and its fov of 0.1 is unchanged. The comments, colour and zoom are gone.
    EXPECT_EQ(read_bytes(path), crlf_lines({"anti_alias_center_screen_only = true",
                                            "side_monitors_half_hz = false",
                                            "side_monitors_half_hz_btb_only = true",
                                            "",
                                            "[[screen]]",
                                            "angle = 0.0",
                                            "cropx = 0",
                                            "cropy = 0",
                                            "fov = 0.0",
                                            "h = 0",
                                            "primary = true",
                                            "translatex = 0.10000000149011612",
                                            "translatey = 0.0",
                                            "translatez = 0.0",
                                            "w = 0",
                                            "x = 0",
                                            "y = 0",
                                            "",
                                            "[[screen]]",
                                            "angle = 0.0",
                                            "cropx = 0",
                                            "cropy = 0",
                                            "fov = 0.1",
                                            "h = 0",
                                            "primary = false",
                                            "translatex = 0.0",
                                            "translatey = 0.0",
                                            "translatez = 0.25",
                                            "w = 1920",
                                            "x = -1920",
                                            "y = 0"}));
    // Loading what was saved gives the same record, so another load and save would change no
    // value.
    EXPECT_EQ(load_and_tell(path, 0, 0, 800, 600), loaded);
}

// Two of the six screens are marked primary, x = 4 and x = 2. Loading moves the one with x = 4 to
// the front, then x = 2, then the rest in file order, and keeps five; x = 6 is dropped.
TEST_F(ConfigSaving, ReorderedPrimariesAreSavedWithOnlyTheFirstPrimary)
{
    std::filesystem::path path = fresh_dir("order") / "Wraparc.toml";
    write_bytes(path,
                "[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = true\n[[screen]]\nx = 3\n"
                "[[screen]]\nx = 4\nprimary = true\n[[screen]]\nx = 5\n[[screen]]\nx = 6\n");
    Config loaded = load_and_tell(path, 0, 0, 0, 0);
    // The file holds six screens, so this load also warns; only the
    // saved order matters here.
    clear_message_boxes();
    ASSERT_TRUE(save_config(loaded, path));
    std::string text = read_bytes(path);
    std::vector<std::string> blocks;  // each screen's lines
    // Cuts the text at each table header. The switches before the first header belong to no block.
    for (size_t at = text.find("[[screen]]"); at != std::string::npos;) {
        size_t next = text.find("[[screen]]", at + 1);
        // For the last block next is npos, and substr takes a count that large as everything up to
        // the end.
        blocks.push_back(text.substr(at, next - at));
        at = next;
    }
    // The table below has five rows and is indexed by block, so any other number must stop the
    // test here.
    ASSERT_EQ(blocks.size(), 5u);
    const char* expected[][2] = {{"x = 4", "primary = true"},
                                 {"x = 2", "primary = false"},
                                 {"x = 1", "primary = false"},
                                 {"x = 3", "primary = false"},
                                 {"x = 5", "primary = false"}};
    for (size_t i = 0; i < blocks.size(); ++i) {
        // The line end in front ties the key to the start of a line; otherwise "x = 1" could match
        // the end of a cropx or translatex line.
        EXPECT_NE(blocks[i].find(std::string("\r\n") + expected[i][0]), std::string::npos) << blocks[i];
        // The value's line end is checked as well, so the whole primary line has to match.
        EXPECT_NE(blocks[i].find(std::string("\r\n") + expected[i][1] + "\r\n"), std::string::npos) << blocks[i];
    }
    // Reloading keeps that order: only the first is primary now.
    EXPECT_EQ(load_and_tell(path, 0, 0, 0, 0), loaded);
}

// The old content is longer than the new, so a save that only wrote over its beginning would leave
// a tail of '#' behind.
TEST_F(ConfigSaving, SaveTruncatesALongerFile)
{
    std::filesystem::path path = fresh_dir("truncate") / "Wraparc.toml";
    write_bytes(path, std::string(5000, '#'));
    Config config = config_of({{.w = 1}});
    ASSERT_TRUE(save_config(config, path));
    std::string lf = read_bytes(path);
    std::erase(lf, '\r');
    // Equality with the whole text, not a search in it, is what shows that no tail is left.
    EXPECT_EQ(lf, config_text(config));
}

// Two ways a save can fail: the folder is not there, or a directory has the file's name. Both must
// return false quietly; the fixture checks that no box was shown, so telling the player is left to
// the caller.
TEST_F(ConfigSaving, UnwritablePathsGiveFalseAndNoMessage)
{
    std::filesystem::path dir = fresh_dir("unwritable");
    std::filesystem::create_directory(dir / "Wraparc.toml");
    for (const std::filesystem::path& path : {dir / "missing" / "Wraparc.toml", dir / "Wraparc.toml"}) {
        // The record is an ordinary one with a single default screen, so the path is the only
        // reason to fail.
        EXPECT_FALSE(save_config(config_of({{}}), path)) << path;
    }
    // The save must not create the folder it was missing.
    EXPECT_FALSE(std::filesystem::exists(dir / "missing"));
    // Nor may it replace or remove the directory that stands in the file's place.
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Wraparc.toml"));
}

}  // namespace
