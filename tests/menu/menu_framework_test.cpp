// The menu framework on menus made here: navigation, hidden entries, the
// drawing rules, the licence window and failures at the host boundary.
#include <gtest/gtest.h>

#include <functional>

#include "entry/menu.h"
#include "entry/menu_page.h"
#include "entry/plugin_menus.h"
#include "entry/wraparc.h"
#include "support/debug_capture.h"

#include "recording_game.h"

namespace {

// id keeps a reference to the pointer passed as text, so that pointer must outlive the entry. An
// empty visible leaves the field at MenuEntry's default instead of overwriting it with an empty
// function.
MenuEntry line(const char* const& text, std::function<bool()> visible = {})
{
    MenuEntry entry{.text = id(text)};
    if (visible)
        entry.visible = visible;
    return entry;
}

// Named pointers at namespace scope, because the entries refer to the pointers themselves; a
// temporary pointer would be gone by the time a menu is drawn.
const char* const a = "a";
const char* const b = "b";
const char* const c = "c";
const char* const d = "d";

// Shows another menu for one test and puts the page back afterwards.
class ShownMenu {
public:
    // The menu is not copied, so it must be declared before its ShownMenu. The destructor then
    // puts the page back first, also when an assertion leaves the test early.
    explicit ShownMenu(Menu& menu) : previous(current_menu) { current_menu = &menu; }
    ~ShownMenu() { current_menu = previous; }

private:
    Menu* previous;
};

std::vector<GameCall> texts(const std::vector<GameCall>& calls)
{
    std::vector<GameCall> out;
    for (const GameCall& call : calls)
        if (call.op == "draw_text")
            out.push_back(call);
    return out;
}

// selected_index counts all entries, selected_row the visible ones above the selection. With b and
// d hidden, c has index 2 but row 1.
TEST(MenuNavigation, WrapsAndSkipsHiddenEntries)
{
    bool show_b = false, show_d = false;
    Menu menu("m", {line(a, {}), line(b, [&] { return show_b; }), line(c), line(d, [&] { return show_d; })});
    struct Step {
        void (Menu::*move)();
        int32_t index;
        int32_t row;
    } steps[] = {
        {&Menu::down, 2, 1},  // over hidden b
        {&Menu::down, 0, 0},  // over hidden d, wrapping
        {&Menu::up, 2, 1},    // wrapping backwards over d
        {&Menu::up, 0, 0},    // over b
    };
    for (const Step& step : steps) {
        (menu.*step.move)();
        EXPECT_EQ(menu.selected_index, step.index);
        EXPECT_EQ(menu.selected_row(), step.row);
    }
    // The entries captured both flags by reference, so the existing menu sees the change. The
    // steps ended on index 0; four moves down now visit 1, 2, 3 and, wrapping, 0.
    show_b = show_d = true;
    for (int32_t i = 1; i <= 4; ++i) {
        menu.down();
        EXPECT_EQ(menu.selected_index, i % 4);
        EXPECT_EQ(menu.selected_row(), menu.selected_index) << "no entry hidden";
    }
}

// Both moves must end although no visible entry exists to stop at, and the empty menu leaves no
// entry count to wrap by.
TEST(MenuNavigation, MenusWithNothingToSelectKeepTheirIndex)
{
    Menu empty("empty", {});
    Menu all_hidden("hidden", {line(a, [] { return false; }), line(b, [] { return false; })});
    for (Menu* menu : {&empty, &all_hidden}) {
        menu->down();
        menu->up();
        EXPECT_EQ(menu->selected_index, 0) << menu->title();
    }
}

TEST(MenuNavigation, KeysRunOnlyTheSelectedEntrysActions)
{
    std::string log;
    auto entry = [&](char name) {
        // name is captured by value because the parameter is gone once entry returns; log is
        // shared by reference, so the actions of both entries append to one string in call order.
        return MenuEntry{.text = [] { return std::string("x"); },
                         .left = [&log, name] { log += std::string("L") + name; },
                         .right = [&log, name] { log += std::string("R") + name; },
                         .select = [&log, name] { log += std::string("S") + name; }};
    };
    Menu menu("m", {entry('0'), entry('1'), MenuEntry{.text = id(a)}});
    menu.select();
    menu.down();
    menu.left();
    menu.right();
    menu.down();
    menu.select();  // no actions here
    menu.left();
    menu.right();
    // S0 comes from the first entry, L1 and R1 from the second. The third adds nothing: an action
    // left out of a MenuEntry is harmless, unlike one set to an empty function, which throws in
    // MenuFailures.
    EXPECT_EQ(log, "S0L1R1");
}

TEST(MenuText, IdKeepsAReferenceAndCopiesOnEveryCall)
{
    // The pointer is reassigned below, and the producer must follow it. Changing the returned copy
    // must not reach the producer's next result.
    static const char* text = "first";
    std::function<std::string()> producer = id(text);
    std::string copy = producer();
    copy[0] = 'X';
    EXPECT_EQ(producer(), "first");
    text = "second";
    EXPECT_EQ(producer(), "second");
    EXPECT_EQ(id("literal")(), "literal");
}

TEST(MenuDrawing, HiddenEntriesTakeNoLineAndMenuColourWinsOverColour)
{
    // Counted by reference, so calls through the copies of the lambda held by two entries add up
    // here.
    int colour_calls = 0;
    auto colour = [&] {
        ++colour_calls;
        return Color{0.25f, 0.5f, 0.75f, 1.0f};
    };
    Menu menu("Title", {
                           MenuEntry{.text = id(a), .position = std::pair{100.0f, 200.0f}},
                           line(b, [] { return false; }),
                           MenuEntry{.text = id(c), .font = 7, .menu_color = 5, .color = colour},
                           MenuEntry{.text = id(d), .description = {"help"}, .color = colour},
                       });
    menu.down();  // onto c, over the hidden b
    menu.down();  // onto d: row 2 of the 3 shown
    ShownMenu shown(menu);
    RecordingGame game;
    draw_menu_page(game);
    // The whole sequence is compared, since each font or colour call affects the texts after it.
    // Hidden b takes no line: a, c and d stand at 200, 221 and 242, and the bar at 110 follows row
    // 2, where index 3 would put it 21 lower. d sets no font of its own, so no set_font comes
    // between c and d.
    const std::vector<GameCall> expected = {
        {"draw_box", {0, 133, 800, 10}, ""},  // 3 visible lines of 21 below 70
        {"draw_selection_bar", {0, 110, 440, 21}, ""},
        {"set_font", {1}, ""},
        {"set_menu_color", {4}, ""},
        {"draw_text", {65, 49}, "Title"},
        {"draw_text", {100, 200}, "a"},
        {"set_font", {7}, ""},
        {"set_menu_color", {5}, ""},
        {"draw_text", {100, 221}, "c"},
        {"set_color", {0.25f, 0.5f, 0.75f, 1.0f}, ""},
        {"draw_text", {100, 242}, "d"},
        {"set_font", {0}, ""},
        {"set_color", {0.7f, 0.7f, 0.7f, 1.0f}, ""},
        {"draw_text", {10, 458}, footer_text()},
        {"set_font", {1}, ""},
        {"set_menu_color", {3}, ""},
        {"draw_text", {65, 154}, "help"},
    };
    EXPECT_EQ(game.calls, expected);
    EXPECT_EQ(colour_calls, 1) << "the colour of the entry with a menu colour is never asked";
}

TEST(MenuDrawing, APositionRestartsTheLinesBelowIt)
{
    Menu menu("T", {MenuEntry{.text = id(a), .position = std::pair{65.0f, 70.0f}}, line(b),
                    MenuEntry{.text = id(c), .position = std::pair{300.0f, 10.0f}}, line(d)});
    ShownMenu shown(menu);
    RecordingGame game;
    draw_menu_page(game);
    std::vector<GameCall> lines = texts(game.calls);
    // The title, four entries and the footer, so the entries are at 1 to 4. b is one line of 21
    // below a, at 91; d takes over c's x of 300 and lands at 10 + 21 = 31.
    ASSERT_EQ(lines.size(), 6u);
    EXPECT_EQ(lines[1].args, (std::vector<float>{65, 70}));
    EXPECT_EQ(lines[2].args, (std::vector<float>{65, 91}));
    EXPECT_EQ(lines[3].args, (std::vector<float>{300, 10}));
    EXPECT_EQ(lines[4].args, (std::vector<float>{300, 31}));
}

TEST(MenuFailures, EmptyFunctionsThrowInsideAndNothingEscapesToTheHost)
{
    RecordingGame game;
    EXPECT_THROW(draw_entries(game, {MenuEntry{}}, 21), std::bad_function_call);
    Menu empty_action("m", {MenuEntry{.text = id(a), .select = std::function<void()>{}}});
    EXPECT_THROW(empty_action.select(), std::bad_function_call);

    start_debug_capture();
    IPlugin* plugin = create_plugin(&game);  // the host's way in, through the plugin's guards
    // Drops what construction logged, so that the count below covers the guarded calls alone.
    clear_debug_lines();
    // The first entry has a position but no text function, so drawing throws. It has no select
    // action either, so the input call on this menu logs nothing.
    Menu broken("broken", {MenuEntry{.position = std::pair{65.0f, 70.0f}}, line(a)});
    {
        ShownMenu shown(broken);
        EXPECT_THROW(draw_menu_page(game), std::bad_function_call);
        EXPECT_NO_THROW(plugin->draw_frontend_page());
        EXPECT_NO_THROW(plugin->handle_frontend_input(0, 0, 0, 0, 0, 1));
    }
    {
        ShownMenu shown(empty_action);
        EXPECT_NO_THROW(plugin->handle_frontend_input(0, 0, 0, 0, 0, 1));
    }
    std::vector<std::string> lines = debug_lines();
    // One line from drawing broken, one from selecting in empty_action. The direct draw_menu_page
    // call throws without logging, which places the logging in the plugin's own methods.
    ASSERT_EQ(lines.size(), 2u);
    // rfind with position 0 tests for a prefix; the rest of the line is left open.
    EXPECT_EQ(lines[0].rfind("[Wraparc] Menu drawing failed: ", 0), 0u) << lines[0];
    EXPECT_EQ(lines[1].rfind("[Wraparc] Menu input failed: ", 0), 0u) << lines[1];
}

// In C++ -1 % 2 is -1, so a plain remainder would not do as an index of 0 or 1. INT32_MIN is even
// and must give the main menu, though its negation does not fit in int32_t.
TEST(CurrentMenu, IndexIsTakenModuloTwo)
{
    Menu* before = current_menu;
    struct Case {
        int32_t index;
        Menu* menu;
    } cases[] = {{1, &license_menu}, {0, &main_menu}, {3, &license_menu}, {2, &main_menu},
                 {-1, &license_menu}, {INT32_MIN, &main_menu}};
    for (const Case& c : cases) {
        set_current_menu(c.index);
        EXPECT_EQ(current_menu, c.menu) << c.index;
    }
    current_menu = before;
}

class LicenseWindow : public testing::Test {
protected:
    void TearDown() override { license_menu.first_line = 0; }

    static std::vector<std::string> window_texts()
    {
        std::vector<std::string> out;
        for (const MenuEntry& entry : license_menu.entries())
            out.push_back(entry.text());
        return out;
    }
};

TEST_F(LicenseWindow, ScrollsWithinZeroTo48)
{
    struct Step {
        void (LicenseMenu::*move)();
        int32_t first_line;
    } steps[] = {{&LicenseMenu::up, 0}, {&LicenseMenu::down, 1}, {&LicenseMenu::up, 0}};
    for (const Step& step : steps) {
        (license_menu.*step.move)();
        EXPECT_EQ(license_menu.first_line, step.first_line);
    }
    for (int i = 0; i < 100; ++i)
        license_menu.down();
    // 48 is a stop, not a wrap. The next up gives 47 at once, so the presses beyond the end were
    // not counted.
    EXPECT_EQ(license_menu.first_line, 48);
    license_menu.up();
    EXPECT_EQ(license_menu.first_line, 47);
}

TEST_F(LicenseWindow, HoldsHeaderBlankAnd24Lines)
{
    // Both ends and their neighbours. first_line is set directly, so entries() must follow the
    // field and not depend on up or down having run. At 48 the last line read is menu_entries[71].
    for (int32_t first : {0, 1, 47, 48}) {
        license_menu.first_line = first;
        const std::vector<MenuEntry>& window = license_menu.entries();
        ASSERT_EQ(window.size(), 26u);
        EXPECT_EQ(window[0].text(), "Press enter or left to go back");
        EXPECT_EQ(window[0].font, 0);
        EXPECT_EQ(window[0].menu_color, 3);
        EXPECT_EQ(window[0].position, (std::pair{65.0f, 70.0f}));
        EXPECT_EQ(window[1].text(), "");
        // The blank line carries no settings of its own, unlike the header and the licence lines.
        EXPECT_FALSE(window[1].font || window[1].menu_color || window[1].color || window[1].position);
        for (int32_t i = 0; i < 24; ++i) {
            EXPECT_EQ(window[2 + i].text(), license_menu.menu_entries[first + i].text());
            EXPECT_EQ(window[2 + i].font, 0);
            EXPECT_EQ(window[2 + i].menu_color, 3);
        }
    }
    EXPECT_EQ(license_menu.selected_row(), -1);
    // At 14 a line, 26 lines from 70 end at 434, above the footer text at 458; at the 21 of the
    // other menus they would reach 616.
    EXPECT_EQ(license_menu.line_height(), 14.0f);
    EXPECT_STREQ(license_menu.title(), "Wraparc licenses");
}

TEST_F(LicenseWindow, RightChangesNothingAndSelectOrLeftGoBack)
{
    Menu* before = current_menu;
    license_menu.first_line = 5;
    // Copies of the texts, so the comparison after right() is with the window as it was.
    std::vector<std::string> shown = window_texts();
    set_current_menu(1);
    license_menu.right();
    EXPECT_EQ(window_texts(), shown);
    EXPECT_EQ(current_menu, &license_menu);
    for (void (LicenseMenu::*back)() : {&LicenseMenu::select, &LicenseMenu::left}) {
        // Set again in each round, because the previous way back has already left the licence
        // page. The scroll position of 5 must survive leaving.
        set_current_menu(1);
        (license_menu.*back)();
        EXPECT_EQ(current_menu, &main_menu);
        EXPECT_EQ(license_menu.first_line, 5);
    }
    current_menu = before;
}

}  // namespace
