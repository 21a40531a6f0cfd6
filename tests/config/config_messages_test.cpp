// The message boxes load_config shows: caption and text exactly, no owner,
// nothing in the debug log, and the file left as it was.
#include <gtest/gtest.h>

#include "config_files.h"
#include "support/debug_capture.h"
#include "support/message_box_watcher.h"

namespace {

class ConfigMessages : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_message_box_watcher();
        start_debug_capture();
    }
    void SetUp() override
    {
        clear_message_boxes();
        clear_debug_lines();
    }
    void TearDown() override { EXPECT_TRUE(debug_lines().empty()) << "only replaced values are logged"; }

    // The one box shown since SetUp.
    static void expect_one_box(const std::string& caption, const std::string& text)
    {
        std::vector<MessageBoxRecord> boxes = message_boxes();
        ASSERT_EQ(boxes.size(), 1u);
        EXPECT_EQ(boxes[0].caption, caption);
        EXPECT_EQ(boxes[0].text, text);
        EXPECT_EQ(boxes[0].owner, nullptr);
    }
};

TEST_F(ConfigMessages, UnusableFilesAreReportedAndLeftUntouched)
{
    const std::string empty = "Wraparc.toml is empty, continuing with default config.";
    struct Case {
        const char* name;
        std::string bytes;
        std::string message;
    } cases[] = {
        {"comments and blank lines", "# screens go here\r\n\r\n   # later\n\n", empty},
        {"syntax error", "side_monitors_half_hz = false\nx = = 1\n",
         "Failed to parse Wraparc.toml: Error while parsing value: could not determine value type. "
         "Please check the syntax."},
        // toml++ 3.3 asserts on this header; it must come out as a parse error.
        {"control character in a header", "[[screen]]\nx = 1\n[[\x05screen]]\n",
         "Failed to parse Wraparc.toml: Error while parsing key: expected bare key starting character or string "
         "delimiter, saw '\\u0005'. Please check the syntax."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clear_message_boxes();
        std::filesystem::path path = fresh_dir("unusable") / "Wraparc.toml";
        write_bytes(path, c.bytes);
        EXPECT_EQ(load_and_tell(path, 5, 6, 640, 480), config_of({fallback_screen}));
        expect_one_box("Parse error", c.message);
        EXPECT_EQ(read_bytes(path), c.bytes);
    }
}

// The 0 bytes an older version could leave after a failed write count as no
// file: the defaults are written, as at a first start, and nothing is shown.
TEST_F(ConfigMessages, ZeroByteFileCountsAsMissing)
{
    std::filesystem::path path = fresh_dir("zero") / "Wraparc.toml";
    write_bytes(path, "");
    EXPECT_EQ(load_and_tell(path, 0, 0, 640, 360), config_of({{.w = 640, .h = 360}}));
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_NE(read_bytes(path).find("[[screen]]\r\nangle = 0.0\r\n"), std::string::npos) << read_bytes(path);
}

TEST_F(ConfigMessages, DirectoryInTheWayIsAParseFailure)
{
    std::filesystem::path path = fresh_dir("directory") / "Wraparc.toml";
    std::filesystem::create_directory(path);
    EXPECT_EQ(load_and_tell(path, 5, 6, 640, 480), config_of({fallback_screen}));
    expect_one_box("Parse error",
                   "Failed to parse Wraparc.toml: File could not be opened for reading. Please check the syntax.");
    EXPECT_TRUE(std::filesystem::is_directory(path));
}

TEST_F(ConfigMessages, UnwritableNewFileStillGivesTheDefaultRecord)
{
    std::filesystem::path path = fresh_dir("nofolder") / "Plugins" / "Wraparc.toml";
    EXPECT_EQ(load_and_tell(path, 0, 0, 1920, 1080), config_of({{.w = 1920, .h = 1080}}));
    expect_one_box("Error", "Could not write Wraparc.toml");
    EXPECT_FALSE(std::filesystem::exists(path.parent_path()));
}

TEST_F(ConfigMessages, MoreThanFiveScreensKeepsTheFirstFiveAfterOrdering)
{
    // A, B (primary), C, D (primary), E, F order as D, B, A, C, E, F.
    const std::string text =
        "[[screen]]\nx = 1\n[[screen]]\nx = 2\nprimary = true\n[[screen]]\nx = 3\n"
        "[[screen]]\nx = 4\nprimary = true\n[[screen]]\nx = 5\n[[screen]]\nx = 6\n";
    std::filesystem::path path = fresh_dir("six") / "Wraparc.toml";
    write_bytes(path, text);
    EXPECT_EQ(load_and_tell(path, 0, 0, 0, 0), config_of({{.x = 4}, {.x = 2}, {.x = 1}, {.x = 3}, {.x = 5}}));
    expect_one_box("Error", "Wraparc.toml defines 6 screens; only the first five are used.");
    EXPECT_EQ(read_bytes(path), text);
}

TEST_F(ConfigMessages, UsableFilesShowNothing)
{
    for (const char* text : {"side_monitors_half_hz = false\n", "[[screen]]\n[[screen]]\n[[screen]]\n",
                             "screen = [1, 2]\n", "[[camera]]\nx = \"wide\"\n"}) {
        load_text(text);
    }
    load_and_tell(fresh_dir("created") / "Wraparc.toml", 0, 0, 1, 1);
    EXPECT_TRUE(message_boxes().empty());
    // A value the plugin replaces is logged, naming screen, key and value.
    EXPECT_EQ(debug_lines(), std::vector<std::string>{"[Wraparc] Wraparc.toml line 2: screen 0: \"x\" = 'wide' is a "
                                                      "string, not a number; the plugin uses 0\n"});
    clear_debug_lines();
}

}  // namespace
