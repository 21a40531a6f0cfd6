// Live calibration: which values the keys tune, their steps and limits, and
// what the overlay says about them. Pure: it changes a Config; the frame
// layer reads the keys and draws.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "core/calibration_keys.h"
#include "core/config_record.h"
#include "core/layout.h"

// A value the keys can tune: with a rig, each side's mount_angle and
// bezel_mm and the rig's eye_distance, eye_x, eye_y; without one, each
// side's angle and the centre's fov.
enum class TunedKey : uint8_t { mount_angle, bezel_mm, eye_distance, eye_x, eye_y, angle, fov };

struct Tunable {
    TunedKey key = TunedKey::angle;
    int32_t screen = -1;  // the screen whose key it is; -1 for the [rig] table's
};

// Two values on each of four side screens and the rig's three.
inline constexpr std::size_t max_tunables = 11;

struct TunableList {
    Tunable items[max_tunables];
    std::size_t count = 0;
};

// The values to tune for these resolved screens: the side screens' from
// left to right, then the centre's or the rig's.
void list_tunables(const ResolvedScreens& screens, TunableList& out);

// The value in force, in the unit the overlay shows (degrees, millimetres):
// an absent key shows what the plugin uses instead (a facing monitor's
// solved mount angle, the centre's frame, an eye on the middle).
double tuned_value(const Config& config, const ResolvedScreens& screens, const Tunable& tunable);

// Sets the value (in the unit tuned_value gives) into config; false, leaving
// it as it was, when the value is one the plugin could not use.
bool set_tuned_value(Config& config, const Tunable& tunable, double value);

// A fine or coarse step, in the unit tuned_value gives.
double tuning_step(TunedKey key, bool coarse);

// The key's name in the file, and its short label and unit in the overlay.
const char* tuned_key_name(TunedKey key);
const char* tuned_key_label(TunedKey key);
const char* tuned_key_unit(TunedKey key);

// Every tunable field of every screen and the rig, from `from` into `to`;
// nothing else changes. Saving writes the file's values with these in place,
// undo takes the file's back.
void copy_tuned_values(const Config& from, Config& to);

// The screen's name in the overlay: CENTRE, LEFT, RIGHT, FAR LEFT or FAR RIGHT.
const char* screen_name(const ResolvedScreens& screens, std::size_t index);

// What the overlay shows and which value the keys change.
struct CalibrationState {
    bool on = false;
    std::size_t selected = 0;           // into the current TunableList
    std::string status;                 // the last save's or undo's outcome, until the next key
    bool status_is_error = false;
    bool was_down[calibration_action_count] = {};  // each key as held at the last Present
    uint32_t generation = 1;            // bumped on every change the overlay shows
};

// The overlay's line of text for screen `index`: its name and each value
// tuned on it ("> " before the selected one), the rig's on the centre.
// Written into out without allocating once out has grown.
void overlay_text(const Config& config, const ResolvedScreens& screens, const TunableList& list,
                  const CalibrationState& state, std::size_t index, std::string& out);
