// The front-end page of the real DLL, driven as the host does: slot 2 draws,
// slot 4 passes the keys as 32-bit words whose upper bytes are garbage.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "entry/license_lines.h"
#include "support/debug_capture.h"
#include "support/message_box_watcher.h"
#include "support/plugin_under_test.h"

#include "recording_game.h"  // GameCall comparison and printing

namespace {

// Loads the plugin once for the whole suite, sends it key presses through its vtable and checks
// what it draws on a recording fake game. A test presses keys with press, then calls draw, which
// runs one frame and turns the recorded calls into a Page to query. The selected row, the settings
// and the licence page's scroll position live in the plugin and carry over from test to test. So
// tests start with go_to_entry where the row matters, and put changed settings and scrolling back
// before they end.
constexpr int slot_draw_frontend_page = 2;       // IPlugin: destructor, plugin_name, draw_frontend_page
constexpr int slot_handle_frontend_input = 4;    // ..., host_event_a, handle_frontend_input
constexpr uint32_t word_true = 0xABCD0001;       // only the low byte counts
// Nonzero as a whole, so a handler that tested all 32 bits would take this for a pressed key.
constexpr uint32_t word_false = 0xABCD0000;
// Goes in the argument before the five keys. Its low byte is nonzero too, so reading it as a key
// would count as a press.
constexpr uint32_t ignored_word = 0xDEADBEEF;

// Also the mark that help_lines searches for: if this text differs from the drawn one, the help
// seems to be empty.
const char* const footer = "Wraparc 0.2.2 - https://github.com/wraparc/wraparc";
// The Save line's colour while nothing is unsaved; white is its colour while something is.
// Comparing a GameCall covers the operation as well, so a set_menu_color would not match.
const GameCall grey = {"set_color", {0.5f, 0.5f, 0.5f, 1.0f}, ""};
const GameCall white = {"set_color", {1.0f, 1.0f, 1.0f, 1.0f}, ""};

// Tests name just the pressed keys, as in {.down = true, .left = true}. Designated initialisers
// must follow the order of declaration, so reordering these members can break the callers.
struct Keys {
    bool up = false, down = false, left = false, right = false, select = false;
};

// One drawn line with the host state it was drawn in.
struct Line {
    float x, y;
    std::string text;
    // -1 when no set_font came before the line in its frame.
    int font;
    GameCall colour;  // the last set_menu_color or set_color before it
};

// A frame of the page read back from the calls.
struct Page {
    // The raw calls in order, for tests that compare a whole frame.
    std::vector<GameCall> calls;
    std::vector<Line> lines;  // every draw_text, title and footer included
    // The y of the last draw_box in the frame; -1 when there was none.
    float band_y = -1;
    float bar_y = -1;  // -1: no selection bar

    // Matches the whole text and gives null when no line has it. The pointer leads into this Page,
    // so on a temporary, as in draw().find(...)->colour, it is good only until the end of that
    // expression.
    const Line* find(const std::string& text) const
    {
        for (const Line& line : lines)
            if (line.text == text)
                return &line;
        return nullptr;
    }
    // As find, but for lines whose ending varies. rfind with position 0 can match at the start of
    // the text and nowhere else.
    const Line* starting(const std::string& prefix) const
    {
        for (const Line& line : lines)
            if (line.text.rfind(prefix, 0) == 0)
                return &line;
        return nullptr;
    }
    // Relies on the title being the first text drawn. at() throws if the frame drew no text at
    // all.
    const std::string& title() const { return lines.at(0).text; }
    // Row 0 has its bar at y 68 and rows are 21 apart: a bar at 89 gives (89 - 68) / 21 = 1.
    // Without a bar the result is -1.
    int selected_row() const { return bar_y < 0 ? -1 : int((bar_y - 68) / 21); }
    std::vector<std::string> help_lines() const  // the lines after the footer
    {
        std::vector<std::string> help;
        bool after_footer = false;
        for (const Line& line : lines) {
            // Tested before the flag is updated, so the footer itself is left out.
            if (after_footer)
                help.push_back(line.text);
            after_footer = after_footer || line.text == footer;
        }
        return help;
    }
};

class MenuPage : public testing::Test {
protected:
    // Capture and watcher start before the plugin is loaded, so that output and boxes from its
    // creation are caught as well.
    static void SetUpTestSuite()
    {
        start_debug_capture();
        start_message_box_watcher();
        dir = make_temp_dir("menu");
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));
        // Has to hold before the plugin is created.
        ASSERT_EQ(GetModuleHandleA("d3d9.dll"), nullptr) << "the plugin must install no hooks here";
        HMODULE module = load_plugin_copy(dir);
        auto create = reinterpret_cast<CreatePluginFn>(GetProcAddress(module, "RBR_CreatePlugin"));
        ASSERT_NE(create, nullptr);
        // The plugin draws through this object, so it is static and lasts as long as the tests do.
        plugin = create(&game);
        ASSERT_NE(plugin, nullptr);
        // Taken before any key is pressed, so the test of the defaults does not depend on which
        // tests ran earlier.
        first_page = draw();
    }

    // Runs one frame and replays its calls, carrying the current font and colour along to stamp
    // them on the lines drawn under them. In the main menu's frame, for example, "Licenses" gets
    // menu colour 3 and the Save line after it gets grey. Operations not handled here remain
    // visible in calls.
    static Page draw()
    {
        // Without this the page would also hold the lines of earlier frames.
        game.calls.clear();
        call_slot<void>(plugin, slot_draw_frontend_page);
        Page page;
        page.calls = game.calls;
        int font = -1;
        GameCall colour;
        for (const GameCall& call : game.calls) {
            if (call.op == "set_font")
                font = int(call.args[0]);
            else if (call.op == "set_menu_color" || call.op == "set_color")
                colour = call;
            else if (call.op == "draw_box")
                page.band_y = call.args[1];
            else if (call.op == "draw_selection_bar")
                page.bar_y = call.args[1];
            else if (call.op == "draw_text")
                page.lines.push_back({call.args[0], call.args[1], call.text, font, colour});
        }
        return page;
    }

    // Makes one host call with the five keys as separate words. The arguments go up, down, left,
    // right, select, which is not the order the plugin acts on them.
    static void press(Keys keys)
    {
        auto word = [](bool on) { return on ? word_true : word_false; };
        call_slot<void>(plugin, slot_handle_frontend_input, ignored_word, word(keys.up), word(keys.down),
                        word(keys.left), word(keys.right), word(keys.select));
    }

    // Separate host calls, so each one counts as a new key press.
    static void press_times(Keys keys, int times)
    {
        for (int i = 0; i < times; ++i)
            press(keys);
    }

    // Back on the main menu with entry `row` selected.
    static void go_to_entry(int row)
    {
        // Any other title means the licence page is open, and left closes it.
        if (draw().title() != "Wraparc")
            press({.left = true});
        ASSERT_EQ(draw().title(), "Wraparc");
        // Down wraps round the four entries, so three presses reach any row: from row 2 to row 1
        // it goes 3, 0, 1. The limit keeps a stuck selection from looping forever.
        for (int i = 0; i < 4 && draw().selected_row() != row; ++i)
            press({.down = true});
        ASSERT_EQ(draw().selected_row(), row);
    }

    // Needs the main menu on screen: on the licence page the line is missing and the null pointer
    // would be followed. The text is copied before the temporary Page goes away. "...half FPS: BTB
    // only" gives "BTB only".
    static std::string half_rate_word()
    {
        std::string text = draw().starting("Run side monitors with half FPS: ")->text;
        return text.substr(text.find(": ") + 2);
    }

    // Works as half_rate_word, with the same need for the main menu; gives "ON" or "OFF".
    static std::string anti_alias_word()
    {
        std::string text = draw().starting("Limit anti-aliasing to center screen: ")->text;
        return text.substr(text.find(": ") + 2);
    }

    // Needs the main menu too, since it follows the result of find unchecked.
    static GameCall save_colour() { return draw().find("Save the current config to Wraparc.toml")->colour; }

    // A file that cannot be opened gives an empty string, so a search in it fails and the test
    // reports it.
    static std::string file_text(const std::string& path)
    {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    }

    static inline std::string dir;
    static inline void* plugin = nullptr;
    static inline FakeGame game;
    static inline Page first_page;
};

TEST_F(MenuPage, FirstPageShowsTheDefaults)
{
    EXPECT_EQ(first_page.title(), "Wraparc");
    EXPECT_EQ(first_page.selected_row(), 0);
    ASSERT_NE(first_page.find("Run side monitors with half FPS: BTB only"), nullptr);
    ASSERT_NE(first_page.find("Limit anti-aliasing to center screen: ON"), nullptr);
    EXPECT_EQ(first_page.find("Save the current config to Wraparc.toml")->colour, grey);
    // Three lines: the last two literals join into one.
    EXPECT_EQ(first_page.help_lines(), (std::vector<std::string>{
                                           "For better performance it is recommended to enable this setting",
                                           "at least for BTB stages.",
                                           "The left and the right side monitors take turns: each is drawn "
                                           "every second frame.",
                                       }));
    for (const GameCall& call : first_page.calls)
        EXPECT_NE(call.op, "unexpected");
}

TEST_F(MenuPage, WorkedExampleWithTheSecondEntrySelected)
{
    go_to_entry(1);
    // Entry n's text is at 70 + 21 * n and its bar 2 higher, so entry 1 has 91 and 89. Help lines
    // follow the band at 154 in the same steps: 175, 196, 217. The list is compared call by call,
    // so even a redundant set_font would fail it. The grey Save line needs settings equal to the
    // saved ones.
    const std::vector<GameCall> expected = {
        {"draw_box", {0, 154, 800, 10}, ""},
        {"draw_selection_bar", {0, 89, 440, 21}, ""},
        {"set_font", {1}, ""},
        {"set_menu_color", {4}, ""},
        {"draw_text", {65, 49}, "Wraparc"},
        {"set_menu_color", {3}, ""},
        {"draw_text", {65, 70}, "Run side monitors with half FPS: BTB only"},
        {"draw_text", {65, 91}, "Limit anti-aliasing to center screen: ON"},
        {"draw_text", {65, 112}, "Licenses"},
        grey,
        {"draw_text", {65, 133}, "Save the current config to Wraparc.toml"},
        {"set_font", {0}, ""},
        {"set_color", {0.7f, 0.7f, 0.7f, 1.0f}, ""},
        {"draw_text", {10, 458}, footer},
        {"set_font", {1}, ""},
        {"set_menu_color", {3}, ""},
        {"draw_text", {65, 175}, "If anti-aliasing is enabled, apply it to center screen only."},
        {"draw_text", {65, 196}, "This will improve performance on cost of graphics on side monitors."},
        {"draw_text", {65, 217}, "Takes effect when the game next resets its display (alt-tab, resolution change) or restarts."},
    };
    EXPECT_EQ(draw().calls, expected);
}

TEST_F(MenuPage, UpAndDownWrapAndEachEntryShowsItsHelp)
{
    struct Case {
        Keys keys;
        int row;
        size_t help_lines;
    } cases[] = {
        {{.up = true}, 3, 0},   // from the first to the last
        {{.down = true}, 0, 3},  // and back round
        {{.down = true}, 1, 3},
        {{.down = true}, 2, 1},
        {{.down = true}, 3, 0},
        {{.up = true}, 2, 1},
    };
    go_to_entry(0);
    for (const Case& c : cases) {
        press(c.keys);
        Page page = draw();
        EXPECT_EQ(page.selected_row(), c.row);
        EXPECT_EQ(page.band_y, 154);
        EXPECT_EQ(page.help_lines().size(), c.help_lines) << "row " << c.row;
        // The first help line is at 154 + 21 = 175, the second at 196.
        for (size_t i = 0; i < page.help_lines().size(); ++i)
            EXPECT_EQ(page.find(page.help_lines()[i])->y, 154 + 21 * (i + 1));
    }
}

TEST_F(MenuPage, HalfRateLineCyclesBothWaysAndSelectActsLikeRight)
{
    struct Case {
        Keys keys;
        const char* word;
    } cases[] = {
        {{.right = true}, "ON"},       {{.right = true}, "OFF"},      {{.right = true}, "BTB only"},
        {{.left = true}, "OFF"},       {{.left = true}, "ON"},        {{.left = true}, "BTB only"},
        {{.select = true}, "ON"},      {{.select = true}, "OFF"},     {{.select = true}, "BTB only"},
    };
    go_to_entry(0);
    ASSERT_EQ(half_rate_word(), "BTB only");
    for (const Case& c : cases) {
        press(c.keys);
        EXPECT_EQ(half_rate_word(), c.word);
    }
}

TEST_F(MenuPage, AntiAliasingLineFlipsOnEveryKey)
{
    go_to_entry(1);
    // With two values both directions are the same step. The second press restores ON for the next
    // key.
    for (Keys keys : {Keys{.left = true}, Keys{.right = true}, Keys{.select = true}}) {
        ASSERT_EQ(anti_alias_word(), "ON");
        press(keys);
        EXPECT_EQ(anti_alias_word(), "OFF");
        press(keys);
        EXPECT_EQ(anti_alias_word(), "ON");
    }
}

TEST_F(MenuPage, KeysOfOneCallGoSelectUpDownLeftRight)
{
    // Each case tells the fixed order from any other: in another order the
    // result would differ.
    go_to_entry(0);
    press({.down = true, .left = true});  // down first: left flips anti-aliasing, not the half rate
    EXPECT_EQ(anti_alias_word(), "OFF");
    EXPECT_EQ(half_rate_word(), "BTB only");
    press({.up = true, .right = true});  // up first: right acts on the half-rate line
    EXPECT_EQ(half_rate_word(), "ON");
    EXPECT_EQ(anti_alias_word(), "OFF");
    // Select takes ON to OFF on row 0 before up wraps to row 3. Up first would have pressed Save
    // and left the word at ON.
    press({.up = true, .select = true});  // select first: half rate forwards, then up to Save
    EXPECT_EQ(half_rate_word(), "OFF");
    EXPECT_EQ(draw().selected_row(), 3);
    // From row 3 down wraps to row 0, where left takes OFF back to ON.
    press({.down = true, .left = true});  // back to the half-rate line, backwards
    press({.down = true, .right = true});  // anti-aliasing back on
    EXPECT_EQ(half_rate_word(), "ON");
    // Up returns from row 1 to row 0, and left takes ON to BTB only: both settings are at their
    // defaults again.
    press({.up = true, .left = true});
    EXPECT_EQ(half_rate_word(), "BTB only");
    EXPECT_EQ(anti_alias_word(), "ON");
}

TEST_F(MenuPage, SelectAndDownOnLicensesScrollsTheLicencePage)
{
    go_to_entry(2);
    press({.down = true, .select = true});
    Page page = draw();
    EXPECT_EQ(page.title(), "Wraparc licenses");
    EXPECT_EQ(page.lines.at(3).text, license_lines[1]);  // title, header, blank, then line first_line
    // Undoes the one line of scrolling, because the page reopens where it was left and other tests
    // expect it at the top.
    press({.up = true});
    press({.left = true});
    EXPECT_EQ(draw().selected_row(), 2) << "the down went to the licence page, not the main menu";

    // In the other order the page would still be open afterwards.
    press({.left = true, .select = true});  // select opens the page, left closes it again
    EXPECT_EQ(draw().title(), "Wraparc");
    EXPECT_EQ(draw().selected_row(), 2);
}

TEST_F(MenuPage, LicencePageLayout)
{
    go_to_entry(2);
    press({.select = true});
    Page page = draw();
    ASSERT_EQ(page.title(), "Wraparc licenses");
    EXPECT_EQ(page.bar_y, -1) << "no selection bar";
    EXPECT_EQ(page.band_y, 88);
    EXPECT_EQ(page.calls.at(0), (GameCall{"draw_box", {0, 88, 800, 10}, ""}));
    EXPECT_EQ(page.help_lines(), std::vector<std::string>{});
    // The footer's own colour does not stay in force after the frame.
    EXPECT_EQ(page.calls.back(), (GameCall{"set_menu_color", {3}, ""}));

    const Line& title = page.lines.at(0);
    EXPECT_EQ(title.x, 65);
    EXPECT_EQ(title.y, 49);
    const Line& header = page.lines.at(1);
    EXPECT_EQ(header.text, "Press enter or left to go back");
    EXPECT_EQ(header.x, 65);
    EXPECT_EQ(header.y, 70);
    EXPECT_EQ(header.font, 0);
    EXPECT_EQ(header.colour, (GameCall{"set_menu_color", {3}, ""}));
    EXPECT_EQ(page.lines.at(2).text, "");
    EXPECT_EQ(page.lines.at(2).y, 84);

    ASSERT_EQ(page.lines.size(), 1 + 2 + 24 + 1u);  // title, header, blank, 24 text lines, footer
    for (int i = 0; i < 24; ++i) {
        const Line& line = page.lines.at(3 + i);
        EXPECT_EQ(line.text, license_lines[i]);
        EXPECT_EQ(line.x, 65);
        // The last line is at 98 + 14 * 23 = 420, clear of the footer at 458.
        EXPECT_EQ(line.y, 98 + 14 * i);
        EXPECT_EQ(line.font, 0);
    }
    EXPECT_EQ(page.lines.back().text, footer);
    EXPECT_EQ(page.lines.back().y, 458);
    press({.left = true});
}

TEST_F(MenuPage, LicencePageScrollsWithinItsTextAndReopensWhereLeft)
{
    go_to_entry(2);
    press({.select = true});
    press_times({.down = true}, 60);
    Page page = draw();
    ASSERT_EQ(page.lines.size(), 28u);
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(page.lines.at(3 + i).text, license_lines[48 + i]);

    press({.right = true});
    EXPECT_EQ(draw().calls, page.calls) << "right changes nothing";

    // Select closes the page just as left does.
    press({.select = true});
    EXPECT_EQ(draw().title(), "Wraparc");
    EXPECT_EQ(draw().selected_row(), 2);
    press({.select = true});
    EXPECT_EQ(draw().calls, page.calls) << "reopened at the same line";

    press_times({.up = true}, 60);
    page = draw();
    for (int i = 0; i < 24; ++i)
        EXPECT_EQ(page.lines.at(3 + i).text, license_lines[i]);
    press({.left = true});
    EXPECT_EQ(draw().title(), "Wraparc");
    EXPECT_EQ(draw().selected_row(), 2);
}

TEST_F(MenuPage, SaveLineIsWhiteWhileThereIsSomethingToSave)
{
    const std::string file = dir + "\\Plugins\\Wraparc.toml";
    go_to_entry(1);
    EXPECT_EQ(save_colour(), grey);
    press({.right = true});
    EXPECT_EQ(save_colour(), white) << "after a change";
    // Grey again because the values are compared with the saved ones: a mere record that something
    // was changed would leave it white.
    press({.right = true});
    EXPECT_EQ(save_colour(), grey) << "switched back";

    // Turns the setting OFF, goes down from row 1 to row 3 and saves.
    press({.right = true});
    press({.down = true});
    press({.down = true});
    press({.select = true});
    EXPECT_EQ(save_colour(), grey) << "after a save";
    EXPECT_NE(file_text(file).find("anti_alias_center_screen_only = false"), std::string::npos) << file_text(file);

    press({.up = true});
    press({.up = true});
    // ON is the default, yet the line turns white: what counts is the OFF saved just before.
    press({.left = true});
    EXPECT_EQ(save_colour(), white);
    press({.down = true});
    press({.down = true});
    // Saves the default again, so later tests find nothing unsaved.
    press({.select = true});
    EXPECT_EQ(save_colour(), grey);
    EXPECT_NE(file_text(file).find("anti_alias_center_screen_only = true"), std::string::npos) << file_text(file);
}

TEST_F(MenuPage, FailedSaveStaysWhiteAndSaysSo)
{
    const std::string file = dir + "\\Plugins\\Wraparc.toml";
    // The result is not checked, as the file need not exist when this test runs alone.
    DeleteFileA(file.c_str());
    ASSERT_TRUE(CreateDirectoryA(file.c_str(), nullptr)) << "a folder where the file should go";
    // Cleared so that what is counted below comes from this save.
    clear_message_boxes();
    clear_debug_lines();

    go_to_entry(0);
    // Half rate goes to ON, and up wraps from row 0 to Save.
    press({.right = true});
    press({.up = true});
    press({.select = true});
    EXPECT_EQ(save_colour(), white);
    std::vector<MessageBoxRecord> boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0].caption, "Error");
    EXPECT_EQ(boxes[0].text, "Could not write Wraparc.toml");
    // Save looks at the file first: the folder in its place is said once.
    EXPECT_EQ(debug_lines(), std::vector<std::string>{"[Wraparc] Wraparc.toml is no file now: the values in force stay\n"});
    // The failed save has not replaced the folder.
    EXPECT_EQ(GetFileAttributesA(file.c_str()) & FILE_ATTRIBUTE_DIRECTORY, DWORD(FILE_ATTRIBUTE_DIRECTORY));

    // RemoveDirectoryA takes only an empty folder, so this also shows that the save left nothing
    // inside it.
    ASSERT_TRUE(RemoveDirectoryA(file.c_str()));
    // The selection is still on Save and ON is still unsaved, so one more press is enough.
    press({.select = true});
    EXPECT_EQ(save_colour(), grey) << "the same entry saves once the path is free";
    press({.down = true});
    press({.left = true});  // back to the defaults, saved, for whatever runs next
    EXPECT_EQ(half_rate_word(), "BTB only");
    press({.up = true});
    press({.select = true});
    EXPECT_EQ(save_colour(), grey);
}

}  // namespace
