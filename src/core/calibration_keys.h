// The keys of live calibration: what each does, its default, and how a key
// is named in the [calibration] table ("Ctrl+F9"). Key codes are Windows
// virtual-key codes, named here so the core stays free of <windows.h>.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

enum class CalibrationAction : uint8_t {
    toggle,           // the alignment overlay on and off
    next,             // select the next value to tune
    previous,         // select the previous one
    increase,         // the selected value up by a fine step
    decrease,         // down by a fine step
    increase_coarse,  // up by a coarse step
    decrease_coarse,  // down by a coarse step
    save,             // write the tuned values into the file in place
    undo,             // back to the file's values
    recentre,         // head tracking: the head's position now becomes the rig's eye
};
inline constexpr std::size_t calibration_action_count = 10;

// A key and the modifiers that must be held with it; the others must not be,
// so Ctrl+Add and Ctrl+Shift+Add are two keys.
struct KeyBinding {
    uint8_t key = 0;  // virtual-key code; 0: none
    bool ctrl = false, shift = false, alt = false;
    friend bool operator==(const KeyBinding&, const KeyBinding&) = default;
};

struct CalibrationKeys {
    KeyBinding keys[calibration_action_count];
    CalibrationKeys();  // the defaults
    const KeyBinding& operator[](CalibrationAction action) const { return keys[std::size_t(action)]; }
    KeyBinding& operator[](CalibrationAction action) { return keys[std::size_t(action)]; }
    friend bool operator==(const CalibrationKeys&, const CalibrationKeys&) = default;
};

// Virtual-key codes of the modifiers, as GetAsyncKeyState takes them.
inline constexpr uint8_t vk_shift = 0x10, vk_control = 0x11, vk_menu = 0x12;

// The action's key in the [calibration] table ("toggle", "increase_coarse", ...).
std::string_view action_name(CalibrationAction action);
std::optional<CalibrationAction> action_named(std::string_view name);

// "Ctrl+Shift+Add" and the like: modifiers (Ctrl, Shift, Alt) and one key
// name, joined by '+', in any case; none when a part is no name we know.
std::optional<KeyBinding> parse_key_binding(std::string_view text);

// The binding as parse_key_binding reads it back: "Ctrl+Shift+Add".
std::string binding_text(const KeyBinding& binding);
