/*
 * Decides which layout values can be tuned for the current screens, reads and writes them in a
 * Config, and formats them as overlay text. Control starts at list_tunables, which builds a list
 * from the resolved screens; its entries, each a key with a screen index or -1 for the rig, are
 * then what tuned_value, set_tuned_value and overlay_text work on. Values cross this interface in
 * degrees or millimetres, while a screen's fov is held in radians, so the getter and the setter
 * both convert it. Nothing here keeps state between calls.
 */
#include "core/calibration.h"

#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/angles.h"
#include "core/config_values.h"

namespace {

// Multiplying by this turns degrees into radians, dividing by it turns radians into degrees.
constexpr double degrees = radians_per_degree;

}  // namespace

// With a rig and four side screens this writes 4 × 2 + 3 = 11 entries, exactly max_tunables. The
// array is filled without a bounds test, so a further tunable needs a larger max_tunables.
void list_tunables(const ResolvedScreens& resolved, TunableList& out)
{
    out.count = 0;
    bool rig = resolved.rig.on;
    std::size_t order[max_screens];
    std::size_t count = screens_left_to_right(resolved, order);
    for (std::size_t n = 0; n < count; ++n) {
        auto i = int32_t(order[n]);
        // Screen 0 has no angle, mount angle or bezel entry of its own; without a rig its fov is
        // appended after the loop.
        if (i == 0)
            continue;
        if (rig) {
            out.items[out.count++] = {TunedKey::mount_angle, i};
            out.items[out.count++] = {TunedKey::bezel_mm, i};
        } else {
            out.items[out.count++] = {TunedKey::angle, i};
        }
    }
    if (rig) {
        for (TunedKey key : {TunedKey::eye_distance, TunedKey::eye_x, TunedKey::eye_y})
            out.items[out.count++] = {key, -1};
    } else if (!resolved.screens.empty()) {
        out.items[out.count++] = {TunedKey::fov, 0};
    }
}

double tuned_value(const Config& config, const ResolvedScreens& resolved, const Tunable& t)
{
    const RigKeys& rig = config.rig;
    // An index past the configured screens also ends here, and gives 0 for a screen's key instead
    // of reading out of range.
    if (t.screen < 0 || std::size_t(t.screen) >= config.screens.size()) {
        switch (t.key) {
        case TunedKey::eye_distance: return rig.eye_distance.value_or(0.0);
        case TunedKey::eye_x: return rig.eye_x.value_or(0.0);
        case TunedKey::eye_y: return rig.eye_y.value_or(0.0);
        default: return 0.0;
        }
    }
    const ScreenConfig& screen = config.screens[std::size_t(t.screen)];
    switch (t.key) {
    case TunedKey::mount_angle:
        // The file's own value wins. Otherwise the rig's solved angle is shown, which is in
        // radians and so is divided.
        if (screen.monitor.mount_angle)
            return *screen.monitor.mount_angle;
        return resolved.rig.on ? resolved.rig.geometry[t.screen].mount_angle / degrees : 0.0;
    case TunedKey::bezel_mm:
        if (screen.monitor.bezel_mm)
            return *screen.monitor.bezel_mm;
        return config.screens[0].monitor.bezel_mm.value_or(0.0);
    case TunedKey::angle: return screen.angle;
    case TunedKey::fov: return screen.fov / degrees;
    default: return 0.0;
    }
}

// All tests come before the write, so a refused value leaves config untouched.
bool set_tuned_value(Config& config, const Tunable& t, double value)
{
    if (!std::isfinite(value))
        return false;
    const char* name = tuned_key_name(t.key);
    // The limits for fov are in radians, as the file has it, so the value is converted before it
    // is judged. An empty reason means usable.
    if (!unusable_reason(name, t.key == TunedKey::fov ? value * degrees : value).empty())
        return false;
    if (t.screen < 0) {
        // The last branch takes every remaining key as eye_y, which relies on list_tunables giving
        // -1 to the three eye keys alone.
        std::optional<double> RigKeys::*member = t.key == TunedKey::eye_distance ? &RigKeys::eye_distance
                                                 : t.key == TunedKey::eye_x      ? &RigKeys::eye_x
                                                                                 : &RigKeys::eye_y;
        config.rig.*member = value;
        return true;
    }
    if (std::size_t(t.screen) >= config.screens.size())
        return false;
    ScreenConfig& screen = config.screens[std::size_t(t.screen)];
    switch (t.key) {
    case TunedKey::mount_angle: screen.monitor.mount_angle = value; break;
    case TunedKey::bezel_mm: screen.monitor.bezel_mm = value; break;
    case TunedKey::angle: screen.angle = value; break;
    case TunedKey::fov: screen.fov = value * degrees; break;
    default: return false;
    }
    return true;
}

double tuning_step(TunedKey key, bool coarse)
{
    switch (key) {
    case TunedKey::bezel_mm: return coarse ? 5.0 : 0.5;
    case TunedKey::eye_distance:
    case TunedKey::eye_x:
    case TunedKey::eye_y: return coarse ? 10.0 : 1.0;
    default: return coarse ? 1.0 : 0.1;  // degrees
    }
}

const char* tuned_key_name(TunedKey key)
{
    // Indexed by the enum's value, so the order must follow TunedKey; the labels below depend on
    // it too.
    constexpr const char* names[] = {"mount_angle", "bezel_mm", "eye_distance", "eye_x", "eye_y", "angle", "fov"};
    return names[std::size_t(key)];
}

const char* tuned_key_label(TunedKey key)
{
    constexpr const char* labels[] = {"MOUNT", "BEZEL", "DIST", "EYE X", "EYE Y", "ANGLE", "FOV"};
    return labels[std::size_t(key)];
}

const char* tuned_key_unit(TunedKey key)
{
    return key == TunedKey::mount_angle || key == TunedKey::angle || key == TunedKey::fov ? " DEG" : " MM";
}

void copy_tuned_values(const Config& from, Config& to)
{
    // Stops at the shorter list, so configs with different screen counts are fine. A mount angle
    // or bezel that is unset in `from` becomes unset in `to`.
    for (std::size_t i = 0; i < from.screens.size() && i < to.screens.size(); ++i) {
        to.screens[i].angle = from.screens[i].angle;
        to.screens[i].fov = from.screens[i].fov;
        to.screens[i].monitor.mount_angle = from.screens[i].monitor.mount_angle;
        to.screens[i].monitor.bezel_mm = from.screens[i].monitor.bezel_mm;
    }
    to.rig = from.rig;
}

const char* screen_name(const ResolvedScreens& screens, std::size_t index)
{
    ScreenPlace place = screen_place(screens, index);
    switch (place.side) {
    case RigSide::left: return place.rank > 0 ? "FAR LEFT" : "LEFT";
    case RigSide::right: return place.rank > 0 ? "FAR RIGHT" : "RIGHT";
    default: return "CENTRE";
    }
}

void overlay_text(const Config& config, const ResolvedScreens& screens, const TunableList& list,
                  const CalibrationState& state, std::size_t index, std::string& out)
{
    out.clear();
    out += screen_name(screens, index);
    for (std::size_t i = 0; i < list.count; ++i) {
        const Tunable& t = list.items[i];
        bool here = t.screen >= 0 ? std::size_t(t.screen) == index : index == 0;
        if (!here)
            continue;
        char value[48];
        // The marker compares list positions, not screens. Angles and bezels get two decimals, eye
        // distances one: a selected mount angle of 32.5 reads " >MOUNT 32.50 DEG".
        std::snprintf(value, sizeof value, "%s%s %.*f%s", i == state.selected ? " >" : "  ",
                      tuned_key_label(t.key), t.key == TunedKey::bezel_mm || t.key == TunedKey::mount_angle ||
                                                      t.key == TunedKey::angle || t.key == TunedKey::fov ? 2 : 1,
                      tuned_value(config, screens, t), tuned_key_unit(t.key));
        out += value;
    }
}
