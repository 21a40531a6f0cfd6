#include "frame/live_file.h"

#include <filesystem>
#include <system_error>

#include <windows.h>

#include "core/calibration.h"
#include "core/live_config.h"
#include "core/plugin_files.h"
#include "frame/head_tracking.h"
#include "log/log.h"

namespace {

// Twice a second: an edit shows within half a second, and a frame costs one
// tick count read.
constexpr uint64_t check_interval_ms = 500;

// The overlay's line (its font has upper-case letters only) while it is shown.
void show(Session& s, std::string overlay, bool error)
{
    CalibrationState& state = s.calibration.state;
    state.status = std::move(overlay);
    state.status_is_error = error;
    ++state.generation;
}

// Trouble with the file, said once until it is read good again; false when
// it was said already.
bool say_once(Session& s, const std::string& log_line, const std::string& overlay)
{
    if (s.watch.told == log_line)
        return false;
    s.watch.told = log_line;
    debug_log(log_line);
    show(s, overlay, true);
    return true;
}

std::string joined(const std::vector<std::string>& items)
{
    std::string out;
    for (const std::string& item : items)
        out += (out.empty() ? "" : ", ") + item;
    return out;
}

std::string upper(std::string text)
{
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = char(c - 'a' + 'A');
    }
    return text;
}

void load_again(Session& s)
{
    FileStamp stamp = file_stamp(config_file_name);
    s.watch.stamp = stamp;
    // An editor may truncate before it writes: an empty or missing file is no
    // file to take values from, and is not written over.
    if (!stamp.exists) {
        say_once(s, "Wraparc.toml is gone: the values in force stay; Save writes it again",
                 "WRAPARC.TOML IS GONE: THE VALUES STAY");
        return;
    }
    std::error_code error;
    if (!std::filesystem::is_regular_file(config_file_name, error)) {
        say_once(s, "Wraparc.toml is no file now: the values in force stay", "WRAPARC.TOML IS NO FILE: THE VALUES STAY");
        return;
    }
    if (stamp.size == 0) {
        say_once(s, "Wraparc.toml is empty: the values in force stay", "WRAPARC.TOML IS EMPTY: THE VALUES STAY");
        return;
    }
    int32_t width = 0, height = 0;
    if (s.device != nullptr) {
        width = int32_t(s.device->host_width);
        height = int32_t(s.device->host_height);
    }
    LoadedConfig fresh = load_config(config_file_name, 0, 0, width, height);
    if (!fresh.save_refusal.empty()) {
        std::string why = fresh.save_refusal;
        for (const Diagnostic& d : fresh.diagnostics) {
            if (d.kind == DiagnosticKind::parse_error || d.kind == DiagnosticKind::unreadable) {
                why = log_text(d);
                break;
            }
        }
        s.file.save_refusal = fresh.save_refusal;
        if (say_once(s, "Wraparc.toml changed but does not load: " + why, "WRAPARC.TOML DOES NOT LOAD: " +
                                                                               upper(fresh.save_refusal)))
            debug_log("Wraparc.toml: the last good values stay in force, and Save does not write over the file");
        return;
    }
    FileTaken taken = take_file_values(s.file.config, fresh.config, s.saved_config, s.config, false);
    // Nothing tunes head tracking in the game: the file's keys are in force at once.
    s.config.head_tracking = s.saved_config.head_tracking = fresh.config.head_tracking;
    s.file = std::move(fresh);
    if (s.device != nullptr)
        adopt_head_tracking(s, *s.device);
    s.watch.told.clear();
    set_log_level(LogLevel(int(s.file.config.log_level)));  // [log] level holds from now on
    for (const Diagnostic& d : s.file.diagnostics) {
        if (d.kind == DiagnosticKind::replaced)
            debug_log(log_text(d));
    }
    // One line each: a log line holds 256 characters.
    debug_log("Wraparc.toml changed on disk: loaded again");
    std::string overlay = "WRAPARC.TOML LOADED AGAIN";
    if (!taken.file_won.empty()) {
        debug_log("Wraparc.toml: the file's values replace the unsaved ones of " + joined(taken.file_won));
        overlay = "WRAPARC.TOML CHANGED " + upper(joined(taken.file_won)) + ": THE FILE'S VALUE IS IN FORCE";
    }
    std::string line;
    if (taken.waits_for_reset) {
        line = "Wraparc.toml: its sizes, positions, number of screens, render_scale and anti-aliasing take effect at "
               "the game's next display reset (alt-tab, resolution change) or restart";
        if (taken.file_won.empty())
            overlay += ": SIZES AT THE NEXT RESET";
    }
    if (!line.empty())
        debug_log(line);
    show(s, overlay, false);
    s.frame.camera_changed();
}

}  // namespace

void note_config_read(Session& s)
{
    s.watch.stamp = file_stamp(config_file_name);
    s.watch.next_check_ms = GetTickCount64() + check_interval_ms;
}

void reload_if_changed(Session& s)
{
    if (!(file_stamp(config_file_name) == s.watch.stamp))
        load_again(s);
}

void watch_config_file(Session& s)
{
    uint64_t now = GetTickCount64();
    if (now < s.watch.next_check_ms)
        return;
    s.watch.next_check_ms = now + check_interval_ms;
    reload_if_changed(s);
}

void take_waiting_values(Session& s)
{
    take_file_values(s.file.config, s.file.config, s.saved_config, s.config, true);
}

SaveOutcome save_to_file(Session& s, bool tuned_only)
{
    reload_if_changed(s);
    Config now = s.config;
    if (tuned_only) {
        // A switch changed in the menu and not saved there stays unsaved.
        now = s.saved_config;
        copy_tuned_values(s.config, now);
    }
    SaveOutcome saved = save_game_changes(config_file_name, s.file, s.saved_config, now);
    if (!saved.saved) {
        if (tuned_only) {  // the menu's Save says it in its box
            std::string why = saved.why;
            if (why.rfind("Wraparc.toml", 0) != 0)
                why[0] = char(why[0] - 'A' + 'a');  // a sentence's start, mid-line
            debug_log("Calibration: " + why + "; the tuned values stay in force");
        }
        return saved;
    }
    note_config_read(s);
    s.watch.told.clear();
    s.saved_config = now;
    if (tuned_only)
        debug_log("Calibration: the tuned values are saved in Wraparc.toml");
    return saved;
}
