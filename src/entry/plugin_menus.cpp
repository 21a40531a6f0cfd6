/*
 * Builds the plugin's two front-end pages as namespace-scope objects and supplies what their
 * entries show and do. Texts and colours that depend on the settings are functions that read the
 * shared session() when called, so a page built once still follows later changes. The switches
 * alter only the configuration in memory; save_current_config() is the step that takes it to the
 * file, and save_text() and save_color() tell beforehand whether it can.
 */
#include "entry/plugin_menus.h"


#include "core/config.h"
#include "core/live_config.h"
#include "core/project_info.h"
#include "device/config_report.h"
#include "entry/license_lines.h"
#include "entry/wraparc.h"
#include "frame/live_file.h"
#include "frame/session.h"

namespace {

const char* on_off(bool on)
{
    return on ? "ON" : "OFF";
}

// A two-state switch has no direction, so left, right and select share this one function.
void flip_anti_aliasing()
{
    session().config.anti_alias_center_screen_only = !session().config.anti_alias_center_screen_only;
}

// Runs while main_menu is being constructed, so session() must stay inside the lambdas and named
// functions: called directly here, it would freeze the value of that moment into the entry.
std::vector<MenuEntry> main_entries()
{
    return {
        {.text = [] { return "Run side monitors with half FPS: " + half_fps_word(); },
         .description = {"For better performance it is recommended to enable this setting",
                         "at least for BTB stages.",
                         "The left and the right side monitors take turns: each is drawn every second frame."},
         .menu_color = 3,
         .position = std::pair{65.0f, 70.0f},
         .left = [] { cycle_half_fps_mode(false); },
         .right = [] { cycle_half_fps_mode(true); },
         .select = [] { cycle_half_fps_mode(true); }},
        {.text = [] {
             return std::string("Limit anti-aliasing to center screen: ") +
                    on_off(session().config.anti_alias_center_screen_only);
         },
         .description = {"If anti-aliasing is enabled, apply it to center screen only.",
                         "This will improve performance on cost of graphics on side monitors.",
                         "Takes effect when the game next resets its display (alt-tab, resolution change) or restarts."},
         .left = flip_anti_aliasing,
         .right = flip_anti_aliasing,
         .select = flip_anti_aliasing},
        {.text = id("Licenses"),
         .description = {"License information of open source libraries used in the plugin's implementation."},
         .select = [] { set_current_menu(1); }},
        {.text = save_text, .color = save_color, .select = save_current_config},
    };
}

LicenseMenu make_license_menu()
{
    LicenseMenu menu("Wraparc licenses");
    for (const char* const& line : license_lines)
        menu.menu_entries.push_back({.text = id(line), .font = 0, .menu_color = 3});
    return menu;
}

}  // namespace

Menu main_menu(plugin_title, main_entries());
LicenseMenu license_menu = make_license_menu();

std::string half_fps_word()
{
    // The BTB flag counts only while half rate is on: with half rate off the word is "OFF"
    // whatever the flag holds.
    if (!session().config.side_monitors_half_hz)
        return "OFF";
    return session().config.side_monitors_half_hz_btb_only ? "BTB only" : "ON";
}

void cycle_half_fps_mode(bool forwards)
{
    bool& half = session().config.side_monitors_half_hz;
    bool& btb_only = session().config.side_monitors_half_hz_btb_only;
    // Leaving OFF sets both flags, so a BTB flag left over from the file has no effect: forwards
    // gives true/true (BTB only), backwards true/false (ON).
    if (!half) {
        half = true;
        btb_only = forwards;
    } else if (btb_only) {
        btb_only = false;
        // From BTB only, forwards keeps half rate for every stage (ON); backwards clears it too
        // (OFF).
        half = forwards;
    } else if (forwards) {
        half = false;
    } else {
        btb_only = true;
    }
}

std::string save_text()
{
    // A file that did not load is never saved over: the entry says why.
    const std::string& refusal = session().file.save_refusal;
    return refusal.empty() ? "Save the current config to Wraparc.toml" : refusal;
}

Color save_color()
{
    const Session& s = session();
    if (!has_game_changes(s.saved_config, s.config) || !s.file.save_refusal.empty())
        return {0.5f, 0.5f, 0.5f, 1.0f};
    return {1.0f, 1.0f, 1.0f, 1.0f};
}

void save_current_config()
{
    Session& s = session();
    // The reload comes before the refusal is tested, so the test sees the state of the file as it
    // is now and not as it was when the menu was drawn.
    reload_if_changed(s);
    if (!s.file.save_refusal.empty())
        return;
    SaveOutcome saved = save_to_file(s, false);
    if (!saved.saved)
        show_user_message({"Error", saved.why});
}

std::string footer_text()
{
    return std::string("Wraparc ") + project_version + " - " + project_url;
}
