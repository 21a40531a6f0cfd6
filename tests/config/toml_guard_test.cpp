// Non-ASCII text where toml++ 3.3's whitespace test would run into undefined
// behaviour: files holding it read as they should, with no message.
#include <gtest/gtest.h>

#include "config_files.h"
#include "core/toml_guard.h"
#include "support/message_box_watcher.h"

namespace {

// Several cases sit in pairs on either side of a limit: 0xA0 and 0xA1, 0x499 and 0x49A, 0xFB25 and
// 0xFB26, 0xFEFE and 0xFEFF. Moving a limit by one breaks one of them.
TEST(TomlGuard, MovesExactlyTheMishandledCodePoints)
{
    struct Case {
        char32_t c;
        bool trips;
    } cases[] = {
        {0xA0, false},  {0xA1, true},    {0xFC, true},   {0x499, true},  {0x49A, false}, {0x4E2D, false},
        {0x3000, false}, {0xFB25, false}, {0xFB26, true}, {0xFEFE, true}, {0xFEFF, false}, {0x1F600, false},
        {0x1680, false}, {0x2000, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(trips_toml_whitespace_test(c.c), c.trips) << std::hex << uint32_t(c.c);

    // The move adds 0xF0000 to the code point, so two bytes become four and later byte offsets
    // shift. Malformed bytes must pass through unchanged.
    EXPECT_EQ(guard_toml_text("# f\xC3\xBCr"), "# f\xF3\xB0\x83\xBCr");          // U+00FC -> U+F00FC
    EXPECT_EQ(guard_toml_text("\xEF\xB9\xBF"), "\xF3\xBF\xB9\xBF");              // U+FE7F -> U+FFE7F
    EXPECT_EQ(guard_toml_text("\xE4\xB8\xAD x = 1"), "\xE4\xB8\xAD x = 1");      // U+4E2D stays
    EXPECT_EQ(guard_toml_text("\xC3"), "\xC3");                                  // truncated stays
    EXPECT_EQ(guard_toml_text("\xC1\xBC"), "\xC1\xBC");                          // overlong stays
    EXPECT_EQ(guard_toml_text("\xBC\xC3\xBC"), "\xBC\xF3\xB0\x83\xBC");         // stray continuation stays
}

TEST(TomlGuard, PlayersCommentsInTheirLanguageLoadQuietly)
{
    start_message_box_watcher();
    clear_message_boxes();
    // The literal is split after \xA9 because a hex escape takes every hex digit that follows and
    // would swallow the c of "cran".
    Config config = load_text("# Bildschirm f\xC3\xBCr links, \xC3\xA9" "cran \xC3\xA0 droite\n"
                              "side_monitors_half_hz = false \xC3\xBC\n");
    EXPECT_EQ(message_boxes().size(), 1u) << "a stray letter after a value is still a syntax error";
    clear_message_boxes();
    // Here the letters stand only in comments and in a string, where TOML allows them, so no box
    // may appear.
    config = load_text("# Bildschirm f\xC3\xBCr links\nside_monitors_half_hz = false\n[[screen]]\nx = 7 # \xD0\x9B\n"
                       "name = \"\xC3\xA9\xC3\xA8\"\n");
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_FALSE(config.side_monitors_half_hz);
    ASSERT_EQ(config.screens.size(), 1u);
    EXPECT_EQ(config.screens[0].x, 7);
}

}  // namespace
