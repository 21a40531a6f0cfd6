// The settings page's switches and save entry on the real configuration
// records and files, and the licence table.
#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

#include <windows.h>

#include "core/config.h"
#include "entry/license_lines.h"
#include "entry/plugin_menus.h"
#include "frame/session.h"
#include "support/message_box_watcher.h"
#include "support/plugin_under_test.h"

#include "build_paths.h"

// Outside the unnamed namespace because GoogleTest finds it by argument-dependent lookup on Color.
void PrintTo(const Color& c, std::ostream* out)
{
    *out << "(" << c.r << ", " << c.g << ", " << c.b << ", " << c.a << ")";
}

namespace {

const Color grey = {0.5f, 0.5f, 0.5f, 1.0f};
const Color white = {1.0f, 1.0f, 1.0f, 1.0f};

// Two switches give four states, each cycled both ways. With the half-rate switch off the state
// counts as OFF whatever the other switch says, so {false, true} goes on to BTB only (true, true)
// or back to ON (true, false) just as {false, false} does.
TEST(HalfRateMode, CycleWritesBothSwitches)
{
    struct Case {
        bool half, btb_only;
        bool forwards;
        bool half_after, btb_only_after;
        const char* word_after;
    } cases[] = {
        {false, false, true, true, true, "BTB only"},
        {false, false, false, true, false, "ON"},
        {false, true, true, true, true, "BTB only"},  // "OFF" as only a file can leave it
        {false, true, false, true, false, "ON"},
        {true, true, true, true, false, "ON"},
        {true, true, false, false, false, "OFF"},
        {true, false, true, false, false, "OFF"},
        {true, false, false, true, true, "BTB only"},
    };
    // The session is shared by the tests of this program, so its settings are put back at the end.
    Config before = session().config;
    for (const Case& c : cases) {
        session().config.side_monitors_half_hz = c.half;
        session().config.side_monitors_half_hz_btb_only = c.btb_only;
        cycle_half_fps_mode(c.forwards);
        // Names the failing case by its start state, for example "01 backwards".
        SCOPED_TRACE(std::to_string(c.half) + std::to_string(c.btb_only) + (c.forwards ? " forwards" : " backwards"));
        EXPECT_EQ(session().config.side_monitors_half_hz, c.half_after);
        EXPECT_EQ(session().config.side_monitors_half_hz_btb_only, c.btb_only_after);
        EXPECT_EQ(half_fps_word(), c.word_after);
        // The entry builds its text when asked, so it follows a setting changed after the menu was
        // made.
        EXPECT_EQ(main_menu.menu_entries[0].text(), std::string("Run side monitors with half FPS: ") + c.word_after);
    }
    session().config = before;
}

TEST(HalfRateMode, WordsOfTheFourStates)
{
    struct Case {
        bool half, btb_only;
        const char* word;
    } cases[] = {{false, false, "OFF"}, {false, true, "OFF"}, {true, true, "BTB only"}, {true, false, "ON"}};
    Config before = session().config;
    for (const Case& c : cases) {
        session().config.side_monitors_half_hz = c.half;
        session().config.side_monitors_half_hz_btb_only = c.btb_only;
        EXPECT_EQ(half_fps_word(), c.word);
    }
    session().config = before;
}

// The tests work on the shared session: colour() asks the Save entry whether config differs from
// what was saved, and press_save() has it write Plugins\Wraparc.toml. Each test starts in a new
// directory with config and saved_config equal, which is the grey state, and makes its changes
// from there.
class SaveEntry : public testing::Test {
protected:
    void SetUp() override
    {
        start_message_box_watcher();
        clear_message_boxes();
        dir = make_temp_dir("save");
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
        // CreateDirectoryA makes a single level, so this folder must exist before a test makes one
        // inside it.
        CreateDirectoryA("Plugins", nullptr);
        session().config = Config{};
        session().config.screens = {ScreenConfig{.w = 1920, .h = 1080},
                                  ScreenConfig{.x = 1920, .w = 1920, .h = 1080, .angle = 45},
                                  ScreenConfig{.x = -1920, .w = 1920, .h = 1080, .angle = -45}};
        // Taken after the screens are filled in; otherwise a test would start with something to
        // save.
        session().saved_config = session().config;
        session().file = LoadedConfig{};  // no file yet: the first save writes one
        session().file.config = session().config;
    }
    void TearDown() override { SetCurrentDirectoryA(WRAPARC_BUILD_DIR); }

    // Relies on the entry's place in the menu, index 3; MainMenu.EntriesAsShown checks that Save
    // stands there.
    static void press_save() { (*main_menu.menu_entries[3].select)(); }
    static Color colour() { return (*main_menu.menu_entries[3].color)(); }

    std::string dir;
};

TEST_F(SaveEntry, WhiteExactlyWhenSavingWouldChangeTheFile)
{
    EXPECT_EQ(colour(), grey);
    // NaN is unequal to itself, so a plain == on the angles would leave the line white for good.
    session().config.screens[1].angle = std::nan("");
    session().saved_config = session().config;
    EXPECT_EQ(colour(), grey) << "a NaN as read from the file is no change";
    // Here a plain == errs the other way: -0.0 equals 0.0, yet their text in the file differs.
    session().config.screens[1].angle = -0.0;
    session().saved_config.screens[1].angle = 0.0;
    EXPECT_EQ(colour(), white) << "-0 is written as -0.0";
    session().config.screens[1].angle = 45;
    EXPECT_EQ(colour(), white);
    session().config.screens[1].w = 0;
    press_save();
    EXPECT_EQ(colour(), grey);
    // 800 by 600 differs from the saved sizes, so a width filled in from it would show up here.
    Config reread = load_config("Plugins\\Wraparc.toml", 0, 0, 800, 600).config;
    EXPECT_EQ(reread.screens[1].w, 0) << "the file's zero, not a size completed for some back buffer";
    EXPECT_EQ(reread.screens[1].h, 1080);
}

TEST_F(SaveEntry, SavedFileHoldsTheSwitches)
{
    session().config.side_monitors_half_hz = false;
    session().config.anti_alias_center_screen_only = false;
    EXPECT_EQ(colour(), white);
    press_save();
    EXPECT_EQ(colour(), grey);
    EXPECT_EQ(session().saved_config, session().config);
    Config reread = load_config("Plugins\\Wraparc.toml", 0, 0, 800, 600).config;
    EXPECT_FALSE(reread.side_monitors_half_hz);
    EXPECT_FALSE(reread.anti_alias_center_screen_only);
    // Left at its default by the test, it must come back as true although the half rate itself is
    // off.
    EXPECT_TRUE(reread.side_monitors_half_hz_btb_only);
    EXPECT_EQ(reread.screens.size(), 3u);
    // Gives a message box time to show up before the list is checked for being empty.
    Sleep(100);
    EXPECT_TRUE(message_boxes().empty());
}

TEST_F(SaveEntry, FailedSaveChangesNothingAndSaysSo)
{
    ASSERT_TRUE(CreateDirectoryA("Plugins\\Wraparc.toml", nullptr));
    // A copy, since a failed save must leave saved_config alone; were that updated, the line would
    // turn grey with nothing written.
    const Config saved_before = session().saved_config;
    session().config.side_monitors_half_hz_btb_only = false;
    press_save();
    EXPECT_EQ(colour(), white);
    EXPECT_EQ(session().saved_config, saved_before);
    std::vector<MessageBoxRecord> boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Could not write Wraparc.toml");
}

TEST(MainMenu, EntriesAsShown)
{
    ASSERT_EQ(main_menu.menu_entries.size(), 4u);
    EXPECT_STREQ(main_menu.title(), "Wraparc");
    const MenuEntry& first = main_menu.menu_entries[0];
    EXPECT_EQ(first.menu_color, 3);
    EXPECT_EQ(first.position, (std::pair{65.0f, 70.0f}));
    EXPECT_FALSE(first.font);
    // These entries set no font, menu colour or position of their own and continue below the first
    // one in its colour. The color member is left out of the check because Save has its own.
    for (size_t i = 1; i < 4; ++i) {
        const MenuEntry& entry = main_menu.menu_entries[i];
        EXPECT_FALSE(entry.font || entry.menu_color || entry.position || entry.visible) << i;
    }
    EXPECT_EQ(main_menu.menu_entries[2].text(), "Licenses");
    EXPECT_FALSE(main_menu.menu_entries[2].left || main_menu.menu_entries[2].right);
    EXPECT_EQ(main_menu.menu_entries[3].text(), "Save the current config to Wraparc.toml");
    EXPECT_TRUE(main_menu.menu_entries[3].description.empty());
    EXPECT_EQ(footer_text(), "Wraparc 0.2.2 - https://github.com/wraparc/wraparc");
}

TEST(LicenseLines, EveryLineInItsPlace)
{
    // The count is fixed at compile time: the declaration and a static_assert.
    const std::set<size_t> blank = {4, 8, 12, 18, 30, 34, 41, 44, 51, 54, 56, 62, 65};
    // A blank line outside the set fails just as text on one of its places does, so a line added
    // or dropped in the middle shows up as a shift.
    for (size_t i = 0; i < std::size(license_lines); ++i) {
        EXPECT_EQ(std::string(license_lines[i]).empty(), blank.count(i) == 1) << "line " << i;
    }
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(license_lines[66 + i], license_lines[45 + i]) << "the shared MIT disclaimer";

    struct Fixed {
        size_t line;
        const char* text;
    } fixed[] = {
        {0, "Wraparc 0.2.2"},
        {5, "MinHook - The Minimalistic API Hooking Library for x64/x86:"},
        {6, "Copyright (C) 2009-2017 Tsuda Kageyu."},
        {7, "All rights reserved."},
        {31, "GLM:"},
        {32, "The MIT License"},
        {33, "Copyright (c) 2005 - G-Truc Creation"},
        {52, "tomlplusplus:"},
        {53, "MIT License"},
        {55, "Copyright (c) Mark Gillard <mark.gillard@outlook.com.au>"},
    };
    for (const Fixed& f : fixed)
        EXPECT_STREQ(license_lines[f.line], f.text);
    EXPECT_NE(std::string(license_lines[1]).find("2026 The Wraparc developers"), std::string::npos);
    EXPECT_NE(std::string(license_lines[2]).find("MIT"), std::string::npos);
}

TEST(LicenseLines, LicenceMenuHasOneEntryPerLine)
{
    ASSERT_EQ(license_menu.menu_entries.size(), 72u);
    for (size_t i = 0; i < 72; ++i) {
        const MenuEntry& entry = license_menu.menu_entries[i];
        EXPECT_EQ(entry.text(), license_lines[i]);
        EXPECT_EQ(entry.font, 0);
        EXPECT_EQ(entry.menu_color, 3);
        // The lines have no key actions and no position: the page does the scrolling, and they
        // follow one another downwards.
        EXPECT_FALSE(entry.color || entry.position || entry.left || entry.right || entry.select || entry.visible);
        EXPECT_TRUE(entry.description.empty());
    }
}

}  // namespace
