/*
 * Translates between the text of a key binding, such as "Ctrl+Shift+Add", and a KeyBinding of
 * virtual-key code and modifier flags, and between actions and their table names. Parsing splits
 * the text at '+', reads the leading parts as modifiers and looks the last one up as a key;
 * binding_text goes the other way through the same table of names. The default bindings are built
 * here as well. The tables are constant, so the functions share no changing state.
 */
#include "core/calibration_keys.h"

#include <cctype>
#include <vector>

namespace {

struct NamedKey {
    const char* name;
    uint8_t code;
};

// Windows virtual-key codes (WinUser.h); letters and digits are their ASCII
// upper case, added in key_named.
constexpr NamedKey named_keys[] = {
    {"F1", 0x70},        {"F2", 0x71},        {"F3", 0x72},         {"F4", 0x73},       {"F5", 0x74},
    {"F6", 0x75},        {"F7", 0x76},        {"F8", 0x77},         {"F9", 0x78},       {"F10", 0x79},
    {"F11", 0x7A},       {"F12", 0x7B},       {"Insert", 0x2D},     {"Delete", 0x2E},   {"Home", 0x24},
    {"End", 0x23},       {"PageUp", 0x21},    {"PageDown", 0x22},   {"Left", 0x25},     {"Up", 0x26},
    {"Right", 0x27},     {"Down", 0x28},      {"Space", 0x20},      {"Enter", 0x0D},    {"Tab", 0x09},
    {"Backspace", 0x08}, {"Pause", 0x13},     {"ScrollLock", 0x91}, {"Numpad0", 0x60},  {"Numpad1", 0x61},
    {"Numpad2", 0x62},   {"Numpad3", 0x63},   {"Numpad4", 0x64},    {"Numpad5", 0x65},  {"Numpad6", 0x66},
    {"Numpad7", 0x67},   {"Numpad8", 0x68},   {"Numpad9", 0x69},    {"Multiply", 0x6A}, {"Add", 0x6B},
    {"Subtract", 0x6D},  {"Decimal", 0x6E},   {"Divide", 0x6F},     {"Plus", 0xBB},     {"Comma", 0xBC},
    {"Minus", 0xBD},     {"Period", 0xBE},
};

// In the order of CalibrationAction: action_name indexes by the enum's value and action_named
// casts the index back, so a new action must take the same place in both.
constexpr const char* action_names[calibration_action_count] = {
    "toggle", "next", "previous", "increase", "decrease", "increase_coarse", "decrease_coarse", "save", "undo", "recentre",
};

bool same_letters(std::string_view a, std::string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        // The cast matters: tolower is undefined for a negative char, which a non-ASCII byte can
        // be.
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    }
    return true;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t'))
        text.remove_suffix(1);
    return text;
}

std::optional<uint8_t> key_named(std::string_view name)
{
    // A single letter or digit is its own code in upper case, so "a" gives 0x41. Longer names, and
    // an empty one, go to the table, where an empty one matches nothing.
    if (name.size() == 1 && std::isalnum(static_cast<unsigned char>(name[0])))
        return uint8_t(std::toupper(static_cast<unsigned char>(name[0])));
    for (const NamedKey& k : named_keys) {
        if (same_letters(name, k.name))
            return k.code;
    }
    return std::nullopt;
}

std::string key_name(uint8_t code)
{
    // Letters and digits come first because they have no entry in the table.
    if ((code >= '0' && code <= '9') || (code >= 'A' && code <= 'Z'))
        return std::string(1, char(code));
    for (const NamedKey& k : named_keys) {
        if (k.code == code)
            return k.name;
    }
    return "0x" + std::to_string(code);
}

KeyBinding ctrl(uint8_t key, bool shift = false)
{
    return {key, true, shift, false};
}

}  // namespace

// None of these is among the game's default keys (steering, pedals and gears
// on the arrows and letters, the camera and pause keys): Ctrl with a function
// key, the page keys and the numeric pad's plus and minus.
CalibrationKeys::CalibrationKeys()
    : keys{ctrl(0x78), ctrl(0x22), ctrl(0x21), ctrl(0x6B), ctrl(0x6D), ctrl(0x6B, true), ctrl(0x6D, true), ctrl(0x7A),
           ctrl(0x77), ctrl(0x76)}
{
}

std::string_view action_name(CalibrationAction action)
{
    return action_names[std::size_t(action)];
}

std::optional<CalibrationAction> action_named(std::string_view name)
{
    for (std::size_t i = 0; i < calibration_action_count; ++i) {
        // Unlike key names, action names must match in exact lower case.
        if (name == action_names[i])
            return CalibrationAction(i);
    }
    return std::nullopt;
}

// For "Ctrl++" the first '+' is at 4, giving "Ctrl" and start 5; the next is at 5, which is both
// start and the last character, so the key is "Plus". "Ctrl+" instead leaves an empty last part,
// which names no key, and yields none.
std::optional<KeyBinding> parse_key_binding(std::string_view text)
{
    std::vector<std::string_view> parts;
    for (std::size_t start = 0;;) {
        std::size_t plus = text.find('+', start);
        // A trailing "+" after a separator is the plus key itself: "Ctrl++".
        if (plus != std::string_view::npos && plus == start && plus + 1 == text.size()) {
            parts.push_back("Plus");
            break;
        }
        // Blanks around each part are dropped, so "Ctrl + F9" reads like "Ctrl+F9".
        parts.push_back(trimmed(text.substr(start, plus == std::string_view::npos ? plus : plus - start)));
        if (plus == std::string_view::npos)
            break;
        start = plus + 1;
    }
    KeyBinding binding;
    // Everything but the last part must be a modifier. The split pushes at least one part even for
    // empty text, so back() below is valid.
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
        std::string_view p = parts[i];
        if (same_letters(p, "ctrl") || same_letters(p, "control"))
            binding.ctrl = true;
        else if (same_letters(p, "shift"))
            binding.shift = true;
        else if (same_letters(p, "alt"))
            binding.alt = true;
        else
            return std::nullopt;
    }
    std::optional<uint8_t> key = key_named(parts.back());
    if (!key)
        return std::nullopt;
    binding.key = *key;
    return binding;
}

std::string binding_text(const KeyBinding& binding)
{
    std::string text;
    if (binding.ctrl)
        text += "Ctrl+";
    if (binding.shift)
        text += "Shift+";
    if (binding.alt)
        text += "Alt+";
    // The plus key is written by its name, as "Ctrl+Plus", so it is not confused with the
    // separator.
    return text + key_name(binding.key);
}
