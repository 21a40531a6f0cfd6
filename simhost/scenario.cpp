/*
 * Turns key=value text into a checked Scenario in two passes. The first gathers statements from
 * the arguments and any scenario files into one ordered list; the second applies them, so where
 * two set the same plain value the later one wins. A statement at frame 0 is tried as a start-up
 * option first and as a frame change second, while later frames take frame changes alone. Both
 * appliers return whether the key is known and report through `ok` whether its value was accepted.
 * Only after all statements are in are the limits checked and the per-frame list built, with
 * defaults filled in at frame 0.
 */
#include "scenario.h"

#include <cerrno>
#include <cstdlib>
#include <map>
#include <utility>

namespace {

// Splits on one separator, keeping empty items.
std::vector<std::string> split(const std::string& text, char separator)
{
    // Starting with one item makes empty text yield one empty item, and "a,,b" yield three, so
    // callers can refuse the gap.
    std::vector<std::string> items(1);
    for (char c : text) {
        if (c == separator)
            items.emplace_back();
        else
            items.back() += c;
    }
    return items;
}

// Splits on blanks, dropping empty items.
std::vector<std::string> words(const std::string& text)
{
    std::vector<std::string> items;
    std::string item;
    // The added blank ends the last word, which would otherwise never be pushed. Counting '\r' as
    // a blank lets files with CRLF line ends read the same.
    for (char c : text + " ") {
        if (c == ' ' || c == '\t' || c == '\r') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    return items;
}

// One statement with its value still as text; which type it must have is decided when it is
// applied.
struct Statement {
    int frame;
    std::string key;
    std::string value;
};

// Accepts the text only if the whole of it is a number, and leaves `out` untouched on failure, so
// a default survives a refused value.
bool parse_int(const std::string& text, int& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    // strtol sets errno on overflow but does not clear it on success, so an old error would
    // otherwise count against this number.
    errno = 0;
    // Base 0 reads the prefix: "0x10" is 16 and "010" is 8.
    long v = std::strtol(text.c_str(), &end, 0);
    if (*end != '\0' || errno != 0)
        return false;
    out = static_cast<int>(v);
    return true;
}

// Same contract as parse_int. strtod also takes "nan" and "inf", so a caller that needs a finite
// number has to test for it.
bool parse_float(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    double v = std::strtod(text.c_str(), &end);
    if (*end != '\0')
        return false;
    out = static_cast<float>(v);
    return true;
}

// Matches the lower-case spellings exactly; "True" is refused and leaves `out` as it was.
bool parse_bool(const std::string& text, bool& out)
{
    if (text == "1" || text == "true" || text == "on" || text == "yes") {
        out = true;
        return true;
    }
    if (text == "0" || text == "false" || text == "off" || text == "no") {
        out = false;
        return true;
    }
    return false;
}

// Empty text and "none" both succeed with an empty list, which is how a statement asks for no
// markers. An empty item inside a list, as in "10,,20", fails in parse_float.
bool parse_float_list(const std::string& text, std::vector<float>& out)
{
    out.clear();
    if (text.empty() || text == "none")
        return true;
    for (const std::string& item : split(text, ',')) {
        float v = 0;
        if (!parse_float(item, v))
            return false;
        out.push_back(v);
    }
    return true;
}

// Flags are only ever switched on, so several `keys` statements for one frame add up, and "none"
// does not undo an earlier one.
bool parse_keys(const std::string& text, Keys& keys)
{
    for (const std::string& item : split(text, '+')) {
        if (item == "up") keys.up = true;
        else if (item == "down") keys.down = true;
        else if (item == "left") keys.left = true;
        else if (item == "right") keys.right = true;
        else if (item == "select") keys.select = true;
        else if (item != "none" && !item.empty()) return false;
    }
    return true;
}

// Names joined by '+': "ctrl+shift+add".
bool parse_virtual_keys(const std::string& text, std::vector<unsigned char>& out)
{
    // Codes are appended, so repeated statements for a frame extend the list in order. An empty
    // item has no code, which refuses "ctrl++add".
    for (const std::string& item : split(text, '+')) {
        unsigned char code = virtual_key_named(item);
        if (code == 0)
            return false;
        out.push_back(code);
    }
    return !out.empty();
}

// Start-up statements; false when `key` is not one.
bool apply_startup(Scenario& s, const std::string& key, const std::string& value, bool& ok)
{
    // These helpers return true for "this is a start-up key" even when the value is bad; the
    // verdict on the value goes into `ok`.
    auto as_int = [&](int& field) { ok = parse_int(value, field); return true; };
    auto as_bool = [&](bool& field) { ok = parse_bool(value, field); return true; };
    auto as_text = [&](std::string& field) { field = value; ok = !value.empty(); return true; };
    if (key == "frames") return as_int(s.frames);
    if (key == "width") return as_int(s.width);
    if (key == "height") return as_int(s.height);
    if (key == "msaa") return as_int(s.msaa);
    if (key == "plugin") return as_bool(s.plugin);
    if (key == "hedgehog") return as_bool(s.hedgehog);
    if (key == "refuse_render_target") {
        // The parse comes first because the range test reads the field it has just written.
        ok = parse_int(value, s.refuse_render_target) && s.refuse_render_target > 0;
        return true;
    }
    if (key == "refused_shader") {
        // Accepts 0 to 40. The default of -1, meaning no refused shader, can only be had by
        // leaving the key out.
        ok = parse_int(value, s.refused_shader) && s.refused_shader >= 0 && s.refused_shader < 41;
        return true;
    }
    if (key == "engine_code") {
        ok = value == "known" || value == "other";
        s.engine_other_code = value == "other";
        return true;
    }
    if (key == "rbr_rx") return as_bool(s.rbr_rx);
    if (key == "fpu_preserve") return as_bool(s.fpu_preserve);
    if (key == "bad_device") return as_bool(s.bad_device);
    if (key == "capture") return as_bool(s.capture);
    if (key == "settle_ms") return as_int(s.settle_ms);
    if (key == "scene_calls") return as_int(s.scene_calls);
    if (key == "scene_weight") return as_int(s.scene_weight);
    if (key == "record_calls") return as_bool(s.record_calls);
    if (key == "rx_surface") {
        ok = value == "bound" || value == "host";
        s.rx_hands_host_target = value == "host";
        return true;
    }
    if (key == "scene_before_device") return as_bool(s.scene_before_device);
    if (key == "count_refs") return as_bool(s.count_refs);
    if (key == "check_states") return as_bool(s.check_states);
    if (key == "reference") return as_int(s.reference);
    if (key == "count_pixels") return as_bool(s.count_pixels);
    if (key == "tracker_port") return as_int(s.tracker_port);
    if (key == "tracker_lead_ms") return as_int(s.tracker_lead_ms);
    if (key == "delete_plugin") return as_bool(s.delete_plugin);
    if (key == "driver_target_textures") return as_bool(s.driver_target_textures);
    if (key == "window_x") return as_int(s.window_x);
    if (key == "window_y") return as_int(s.window_y);
    if (key == "image") return as_text(s.image);
    if (key == "raw_image") return as_text(s.raw_image);
    if (key == "observations") return as_text(s.observations);
    if (key == "resolution") {
        size_t x = value.find('x');
        // "1920x1080" splits at index 4 into 1920 and 1080. These are the same fields that `width`
        // and `height` set, so the last of the three keys given decides.
        ok = x != std::string::npos && parse_int(value.substr(0, x), s.width) &&
             parse_int(value.substr(x + 1), s.height);
        return true;
    }
    if (key == "fullscreen") return as_bool(s.fullscreen);
    if (key == "window") {
        ok = value == "popup" || value == "framed";
        s.framed_window = value == "framed";
        return true;
    }
    if (key == "interval") {
        const std::pair<const char*, unsigned> names[] = {
            {"immediate", 0x80000000u}, {"default", 0u}, {"one", 1u}, {"two", 2u}};
        // Stays false unless one of the names matches, so an unlisted word is reported as a bad
        // value and the interval keeps its default.
        ok = false;
        for (const auto& [name, code] : names)
            if (value == name) {
                s.interval = code;
                ok = true;
            }
        return true;
    }
    if (key == "driver_max_width") {
        int w = 0;
        ok = parse_int(value, w) && w > 0;
        // A negative number would wrap to a huge width here, but `ok` is then already false and
        // parse_scenario gives up.
        s.driver_max_width = unsigned(w);
        return true;
    }
    if (key == "overlay") {
        ok = value == "none" || value == "before" || value == "after";
        s.overlay = value;
        return true;
    }
    if (key == "overlay_hook") {
        ok = value == "e9" || value == "ff25" || value == "hot_patch" || value == "slot" || value == "table" ||
             value == "swap_chain" || value == "end_scene" || value == "hot_patch_push";
        s.overlay_hook = value;
        return true;
    }
    if (key == "overlay_draw") {
        ok = value == "device" || value == "swap_chain";
        s.overlay_draw = value;
        return true;
    }
    if (key == "device_window") {
        ok = value == "null" || value == "window";
        s.device_window_null = value == "null";
        return true;
    }
    // Not an error yet: parse_scenario goes on to offer the key to apply_frame.
    return false;
}

// Follows apply_startup's contract for the keys that may change from frame to frame. `ok` must
// come in true, since the pose and garbage branches only ever lower it.
bool apply_frame(FrameChanges& c, const std::string& key, const std::string& value, bool& ok)
{
    // Assigning the optional is what marks the field as named in this frame. It happens even after
    // a failed parse, which does no harm because parse_scenario then rejects the whole scenario.
    auto as_int = [&](std::optional<int>& field) {
        int v = 0;
        ok = parse_int(value, v);
        field = v;
        return true;
    };
    auto as_float = [&](std::optional<float>& field) {
        float v = 0;
        ok = parse_float(value, v);
        field = v;
        return true;
    };
    auto as_bool = [&](std::optional<bool>& field) {
        bool v = false;
        ok = parse_bool(value, v);
        field = v;
        return true;
    };
    if (key == "camera_kind") return as_int(c.camera_kind);
    if (key == "fov") return as_float(c.fov);
    if (key == "camera_fov3") return as_float(c.camera_fov[0]);
    if (key == "camera_fov4") return as_float(c.camera_fov[1]);
    if (key == "camera_fov5") return as_float(c.camera_fov[2]);
    if (key == "near") return as_float(c.near_plane);
    if (key == "inhibit") return as_int(c.inhibit);
    if (key == "game_mode") return as_int(c.game_mode);
    if (key == "btb") return as_int(c.btb);
    if (key == "yaw") return as_float(c.yaw);
    if (key == "frontend") return as_bool(c.frontend);
    if (key == "camera_chain") return as_bool(c.camera_chain);
    if (key == "engine_object") return as_bool(c.engine_object);
    // Tests a WxH value without storing it: the text itself is kept in the frame's changes. The
    // minimum of 16 each way is the one parse_scenario sets for the starting resolution.
    auto is_size = [&] {
        size_t x = value.find('x');
        int w = 0, h = 0;
        return x != std::string::npos && parse_int(value.substr(0, x), w) && parse_int(value.substr(x + 1), h) &&
               w >= 16 && h >= 16;
    };
    auto event_flag = [&](bool& field) { ok = parse_bool(value, field); return true; };
    if (key == "reset") {
        ok = value == "held" || value == "blocked" || value == "fullscreen" || value == "windowed" || is_size();
        c.reset = value;
        return true;
    }
    if (key == "reset_fresh") {
        ok = value == "window" || is_size();
        c.reset_fresh = value;
        return true;
    }
    if (key == "recreate_device") return event_flag(c.recreate_device);
    if (key == "throwaway") return event_flag(c.throwaway);
    if (key == "hook_overlay") return event_flag(c.hook_overlay);
    if (key == "skip_scene") return event_flag(c.skip_scene);
    if (key == "config_file") {
        ok = value == "delete" || value == "directory" || value == "hold" || value == "readonly" ||
             value == "writable" || value == "break";
        c.config_file = value;
        return true;
    }
    if (key == "config_replace") {
        // OLD|NEW
        size_t bar = value.find('|');
        // OLD must not be empty, but NEW may be, which removes the text. Only the first bar
        // separates, so "a|b|c" replaces "a" by "b|c".
        ok = bar != std::string::npos && bar > 0;
        if (ok)
            c.file_edits.push_back({"replace", value.substr(0, bar), value.substr(bar + 1)});
        return true;
    }
    if (key == "config_append") {
        ok = !value.empty();
        // Goes into the same list as the replacements, so a frame's edits keep the order of their
        // statements.
        c.file_edits.push_back({"append", value, ""});
        return true;
    }
    if (key == "sleep") {
        ok = parse_int(value, c.sleep_ms) && c.sleep_ms >= 0;
        return true;
    }
    if (key == "markers") {
        std::vector<float> list;
        ok = parse_float_list(value, list);
        // Assigned even when the list is empty, so "none" clears the markers where leaving the key
        // out would keep them.
        c.markers = list;
        return true;
    }
    if (key == "keys") {
        ok = parse_keys(value, c.keys);
        return true;
    }
    if (key == "press") {
        ok = parse_virtual_keys(value, c.press);
        return true;
    }
    if (key == "release") {
        ok = parse_virtual_keys(value, c.release);
        return true;
    }
    if (key == "tap") {
        ok = parse_virtual_keys(value, c.tap);
        return true;
    }
    if (key == "foreground") {
        ok = value == "game" || value == "other";
        c.foreground = value;
        return true;
    }
    if (key == "pose") {
        std::vector<double> pose;
        for (const std::string& item : split(value, ',')) {
            float v = 0;
            // parse_float serves only as the check; the next line reads the text again to keep the
            // precision of a double.
            ok = ok && parse_float(item, v);
            pose.push_back(double(std::strtod(item.c_str(), nullptr)));
        }
        ok = ok && (pose.size() == 3 || pose.size() == 6);
        // A position alone gets zero angles: "10,0,60" becomes 10, 0, 60, 0, 0, 0.
        pose.resize(6, 0.0);
        c.pose = pose;
        return true;
    }
    if (key == "silence") return event_flag(c.silence);
    if (key == "burst") {
        ok = parse_int(value, c.burst) && c.burst >= 0;
        return true;
    }
    if (key == "garbage") {
        for (const std::string& item : split(value, ',')) {
            // One unknown name spoils the whole statement. Names may repeat, and each is kept in
            // order.
            ok = ok && (item == "short" || item == "long" || item == "nan" || item == "absurd");
            c.garbage.push_back(item);
        }
        return true;
    }
    return false;
}

// `frame` comes in as the frame to use when the token has no prefix. It is a copy, so a prefix
// affects this one token and not the caller's frame.
bool split_statement(const std::string& token, int frame, Statement& out, std::string& error)
{
    std::string text = token;
    if (!text.empty() && text[0] == '@') {
        size_t colon = text.find(':');
        // In "@12:fov=60" the colon is at 3, so the two characters after '@' give frame 12 and
        // "fov=60" remains.
        if (colon == std::string::npos || !parse_int(text.substr(1, colon - 1), frame) || frame < 0) {
            error = "bad frame prefix in '" + token + "' (use @N:key=value)";
            return false;
        }
        text = text.substr(colon + 1);
    }
    // Splitting at the first '=' lets the value hold more of them, as a line added by
    // config_append may. An empty key is refused here, while an empty value is left for the
    // appliers to judge.
    size_t eq = text.find('=');
    if (eq == std::string::npos || eq == 0) {
        error = "'" + token + "' is not key=value";
        return false;
    }
    out = {frame, text.substr(0, eq), text.substr(eq + 1)};
    return true;
}

// Appends the file's statements to `out` in reading order and stops at the first bad one, with the
// path and the line number, counted from 1, in `error`.
bool read_scenario_file(const std::string& path, std::vector<Statement>& out, std::string& error,
                        bool (*read_file)(const std::string&, std::string&))
{
    std::string text;
    if (!read_file(path, text)) {
        error = "cannot read scenario file " + path;
        return false;
    }
    int number = 0;
    for (std::string line : split(text, '\n')) {
        ++number;
        // Cuts at the first '#' wherever it stands, so a value in a file cannot contain one; nor
        // can it contain blanks, since words() splits there.
        if (size_t hash = line.find('#'); hash != std::string::npos)
            line.resize(hash);
        // Starts again at 0 on each line, so an `@N` token does not carry over to the next.
        int frame = 0;
        for (const std::string& token : words(line)) {
            // A colon marks a prefix for one statement, which split_statement handles. In "@5
            // fov=60 @7:yaw=3 btb=1" the frames are 5, 7 and 5. Reading token[0] is fine because
            // words() returns no empty items.
            if (token[0] == '@' && token.find(':') == std::string::npos) {
                if (!parse_int(token.substr(1), frame) || frame < 0) {
                    error = path + ":" + std::to_string(number) + ": bad frame '" + token + "'";
                    return false;
                }
                continue;
            }
            Statement s;
            if (!split_statement(token, frame, s, error)) {
                error = path + ":" + std::to_string(number) + ": " + error;
                return false;
            }
            out.push_back(s);
        }
    }
    return true;
}

}  // namespace

// Sets every optional field except `pose`, so that frame 0 writes a full starting state; events,
// keys and input lists stay empty.
FrameChanges default_frame_zero()
{
    FrameChanges c;
    c.camera_kind = 0;
    c.fov = 75.0f;
    c.camera_fov[0] = c.camera_fov[1] = c.camera_fov[2] = 75.0f;
    c.near_plane = 0.5f;
    c.inhibit = 0;
    c.game_mode = 1;
    c.btb = 0;
    c.yaw = 0.0f;
    // An empty list rather than an absent one, so frame 0 does set the markers, to none.
    c.markers = std::vector<float>{};
    c.frontend = false;
    c.camera_chain = true;
    c.engine_object = true;
    return c;
}

// Stops at the first error. `scenario` may by then hold some of the statements, so it is only fit
// for use when the result is true.
bool parse_scenario(const std::vector<std::string>& args, Scenario& scenario, std::string& error,
                    bool (*read_file)(const std::string&, std::string&))
{
    std::vector<Statement> statements;
    for (const std::string& arg : args) {
        Statement s;
        if (!split_statement(arg, 0, s, error))
            return false;
        if (s.key == "scenario") {
            // The file's statements land at this argument's place in the order: arguments after it
            // override the file, and those before it are overridden. A `scenario` key inside a
            // file is not followed and ends up as an unknown key.
            if (!read_scenario_file(s.value, statements, error, read_file))
                return false;
            continue;
        }
        statements.push_back(s);
    }
    std::map<int, FrameChanges> changes;
    for (const Statement& s : statements) {
        bool ok = true;
        // The frame test comes first, so a start-up key given for a later frame never reaches the
        // scenario and is reported as unknown.
        bool known = s.frame == 0 && apply_startup(scenario, s.key, s.value, ok);
        if (!known)
            known = apply_frame(changes[s.frame], s.key, s.value, ok);
        if (!known) {
            error = "unknown key '" + s.key + "'" + (s.frame > 0 ? " (start-up keys take no @frame)" : "");
            return false;
        }
        if (!ok) {
            error = "bad value '" + s.value + "' for " + s.key;
            return false;
        }
    }
    // Checked once all statements are applied, so that their order does not matter: `reference=3
    // plugin=0` and `plugin=0 reference=3` both pass. At least one frame is needed for the access
    // to frame_changes[0] below.
    if (scenario.frames < 1 || scenario.width < 16 || scenario.height < 16 || scenario.msaa < 0 ||
        scenario.msaa > 16 || scenario.scene_calls < 1 || scenario.scene_weight < 0 || scenario.reference < 0 ||
        scenario.reference > 5 || (scenario.reference > 0 && scenario.plugin)) {
        error = "frames must be at least 1, the resolution at least 16x16, msaa 0 to 16, scene_calls at least 1, "
                "scene_weight at least 0, reference 0 to 5 and only with plugin=0";
        return false;
    }
    scenario.frame_changes.assign(scenario.frames, FrameChanges{});
    FrameChanges base = default_frame_zero();
    FrameChanges& zero = scenario.frame_changes[0];
    // Indexing the map creates an empty entry when no statement named frame 0, and the defaults
    // then fill all of it.
    zero = changes[0];
    // Only fills what no statement set, so a given `fov=60` stays while the other fields take
    // their defaults.
    auto fill = [](auto& field, const auto& fallback) {
        if (!field)
            field = fallback;
    };
    fill(zero.camera_kind, base.camera_kind);
    fill(zero.fov, base.fov);
    for (int i = 0; i < 3; ++i)
        fill(zero.camera_fov[i], base.camera_fov[i]);
    fill(zero.near_plane, base.near_plane);
    fill(zero.inhibit, base.inhibit);
    fill(zero.game_mode, base.game_mode);
    fill(zero.btb, base.btb);
    fill(zero.yaw, base.yaw);
    fill(zero.markers, base.markers);
    fill(zero.frontend, base.frontend);
    fill(zero.camera_chain, base.camera_chain);
    fill(zero.engine_object, base.engine_object);
    for (auto& [frame, c] : changes)
        if (frame > 0 && frame < scenario.frames)
            scenario.frame_changes[frame] = c;
    return true;
}

// Looks in the table first, then tries single letters and digits, then the function keys. Names
// are matched in lower case only, so "Ctrl" gives 0, which parse_virtual_keys takes as a refusal.
unsigned char virtual_key_named(const std::string& name)
{
    // WinUser.h's codes: the game's own declarations, not the plugin's.
    static const struct { const char* name; unsigned char code; } named[] = {
        {"ctrl", 0x11}, {"shift", 0x10}, {"alt", 0x12}, {"pageup", 0x21}, {"pagedown", 0x22},
        {"end", 0x23}, {"home", 0x24}, {"left", 0x25}, {"up", 0x26}, {"right", 0x27}, {"down", 0x28},
        {"insert", 0x2D}, {"delete", 0x2E}, {"add", 0x6B}, {"subtract", 0x6D}, {"space", 0x20},
        {"enter", 0x0D}, {"escape", 0x1B},
    };
    for (const auto& k : named) {
        if (name == k.name)
            return k.code;
    }
    // The codes of letters and digits equal their upper-case ASCII characters: "q" gives 0x51 and
    // "5" gives 0x35. Letters sort after digits in ASCII, so comparing with 'a' tells them apart.
    if (name.size() == 1 && ((name[0] >= 'a' && name[0] <= 'z') || (name[0] >= '0' && name[0] <= '9')))
        return static_cast<unsigned char>(name[0] >= 'a' ? name[0] - 'a' + 'A' : name[0]);
    // The length test leaves a lone "f" to the letter case above. "f5" gives 0x70 + 5 - 1 = 0x74,
    // and "f13" falls through to 0.
    if (name.size() >= 2 && name[0] == 'f') {
        int n = 0;
        if (parse_int(name.substr(1), n) && n >= 1 && n <= 12)
            return static_cast<unsigned char>(0x70 + n - 1);
    }
    return 0;
}
