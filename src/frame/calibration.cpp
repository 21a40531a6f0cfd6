#include "frame/calibration.h"

#include <cmath>

#include <windows.h>

#include "core/toml_edit.h"
#include "frame/alignment_overlay.h"
#include "frame/head_tracking.h"
#include "frame/live_file.h"
#include "log/log.h"

namespace {

bool held(uint8_t key)
{
    return (GetAsyncKeyState(key) & 0x8000) != 0;
}

// The modifiers, read once a frame and only once a bound key is down.
struct Modifiers {
    bool read = false, ctrl = false, shift = false, alt = false;
    void get()
    {
        if (read)
            return;
        read = true;
        ctrl = held(vk_control), shift = held(vk_shift), alt = held(vk_menu);
    }
};

// The key with exactly its modifiers: Ctrl+Add is not Ctrl+Shift+Add.
bool binding_held(const KeyBinding& b, Modifiers& m)
{
    if (b.key == 0 || !held(b.key))
        return false;
    m.get();
    return m.ctrl == b.ctrl && m.shift == b.shift && m.alt == b.alt;
}

void set_status(CalibrationState& state, std::string text, bool error)
{
    state.status = std::move(text);
    state.status_is_error = error;
}

std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

void save_tuned_values(Session& s, CalibrationState& state)
{
    SaveOutcome saved = save_to_file(s, true);
    if (saved.saved)
        set_status(state, "SAVED IN WRAPARC.TOML", false);
    else
        set_status(state, "NOT SAVED: " + upper(saved.why), true);
}

// A step is refused when the value is one the plugin cannot use, or when it
// would leave the rig unusable: the cameras would fall back to plain ones and
// the keys to the other mode's values.
void step_selected(Session& s, GameDevice& game, Calibration& c, double direction, bool coarse)
{
    if (c.list.count == 0)
        return;
    const Tunable& t = c.list.items[c.state.selected];
    double value = tuned_value(s.config, game.screens, t) + direction * tuning_step(t.key, coarse);
    value = std::round(value * 1e6) / 1e6;  // steps of tenths stay tenths in the file
    Config trial = s.config;
    if (!set_tuned_value(trial, t, value)) {
        set_status(c.state, std::string(tuned_key_label(t.key)) + " AT ITS LIMIT", true);
        return;
    }
    if (game.screens.rig.on) {
        ResolvedScreens resolved;
        resolve_screens(trial, int32_t(game.host_width), int32_t(game.host_height), 0.0f, s.frame.game_mode,
                        resolved);
        if (!resolved.rig.on) {
            debug_log(std::string("Calibration: ") + tuned_key_name(t.key) + " " + toml_number_text(value) +
                      " refused: the rig would not work (" + resolved.rig.error + ")");
            set_status(c.state, std::string(tuned_key_label(t.key)) + " REFUSED: THE RIG WOULD NOT WORK", true);
            return;
        }
    }
    s.config = std::move(trial);
    c.state.status.clear();
}

void act(Session& s, GameDevice& game, CalibrationAction action)
{
    Calibration& c = s.calibration;
    CalibrationState& state = c.state;
    std::size_t count = c.list.count;
    switch (action) {
    case CalibrationAction::toggle:
        state.on = !state.on;
        state.status.clear();
        break;
    case CalibrationAction::next:
        if (count > 0)
            state.selected = (state.selected + 1) % count;
        break;
    case CalibrationAction::previous:
        if (count > 0)
            state.selected = (state.selected + count - 1) % count;
        break;
    case CalibrationAction::increase: step_selected(s, game, c, 1, false); break;
    case CalibrationAction::decrease: step_selected(s, game, c, -1, false); break;
    case CalibrationAction::increase_coarse: step_selected(s, game, c, 1, true); break;
    case CalibrationAction::decrease_coarse: step_selected(s, game, c, -1, true); break;
    case CalibrationAction::save: save_tuned_values(s, state); break;
    case CalibrationAction::undo:
        copy_tuned_values(s.saved_config, s.config);
        set_status(state, "UNDONE: THE VALUES OF WRAPARC.TOML", false);
        break;
    case CalibrationAction::recentre:
        recentre_head_tracking(s);
        set_status(state, "RECENTRED: THE HEAD IS THE RIG'S EYE", false);
        break;
    }
    ++state.generation;
}

// The values the screens in force offer, the selection kept within them.
void list_for(const GameDevice& game, Calibration& c)
{
    list_tunables(game.screens, c.list);
    if (c.state.selected >= c.list.count)
        c.state.selected = 0;
}

}  // namespace

void run_calibration(Session& s, GameDevice& game)
{
    Calibration& c = s.calibration;
    CalibrationState& state = c.state;
    const CalibrationKeys& keys = s.config.calibration;
    // While the overlay is off only its own key is read, and recentre's
    // while head tracking is on: nothing else is done.
    auto read_now = [&](std::size_t i) {
        return state.on || i == std::size_t(CalibrationAction::toggle) ||
               (i == std::size_t(CalibrationAction::recentre) && head_tracking_on(s, game));
    };
    Modifiers modifiers;
    bool pressed[calibration_action_count] = {};
    bool any = false;
    for (std::size_t i = 0; i < calibration_action_count; ++i) {
        if (!read_now(i))
            continue;
        bool down = binding_held(keys.keys[i], modifiers);
        pressed[i] = down && !state.was_down[i];
        state.was_down[i] = down;
        any = any || pressed[i];
    }
    if (any && GetForegroundWindow() == game.window) {
        list_for(game, c);
        for (std::size_t i = 0; i < calibration_action_count; ++i) {
            // The toggle first: the keys that tune act only while the overlay is on.
            if (pressed[i] && read_now(i))
                act(s, game, CalibrationAction(i));
        }
    }
    if (!state.on)
        return;
    list_for(game, c);
    draw_alignment_overlay(s, game);
}
