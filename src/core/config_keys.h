// Every key of Wraparc.toml the plugin reads, in one table per TOML table:
// its name, how its value is read, its default and where it lives in the
// record. The reader (config.cpp) and the editor (toml_edit.cpp) both walk
// these tables, so a key added here is read, reported when unknown, written
// by Save and listed in a new file without another list to keep in step.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <type_traits>

#include "core/config_record.h"

enum class ReadAs {
    floating,  // a number
    position,  // a number, truncated to a 32-bit integer (1919.9 gives 1919)
    single,    // a number within single precision
    int32,     // a whole number within 32 bits
    boolean,
    measure,   // a rig's number: absent unless the rig can use it
    filter,    // a scale filter's name ("linear", "point"), held as the ScaleFilter's value
};

// Written as an integer rather than a float.
constexpr bool written_whole(ReadAs read_as)
{
    return read_as == ReadAs::position || read_as == ReadAs::int32;
}

// When a value read again from a changed file takes effect: in the next
// frame, or with new targets or a new window (the game's next Reset or device).
enum class Takes { next_frame, new_targets };

template <class Record>
struct KeyRule {
    std::string_view key;
    ReadAs read_as;
    Takes takes;
    double fallback;  // when the key is absent or its value refused (a measure has none)
    bool listed;      // in every table a new file writes, even at its default
    std::optional<double> (*get)(const Record&);  // none: read for its notes only
    void (*set)(Record&, std::optional<double>);
};

namespace config_keys_detail {

template <class Member>
struct member_of;
template <class Record, class Value>
struct member_of<Value Record::*> {
    using record = Record;
    using value = Value;
};

template <auto member>
struct Field {
    using Record = typename member_of<decltype(member)>::record;
    using Value = typename member_of<decltype(member)>::value;
    static std::optional<double> get(const Record& record)
    {
        if constexpr (std::is_same_v<Value, std::optional<double>>)
            return record.*member;
        else if constexpr (std::is_enum_v<Value>)
            return double(std::underlying_type_t<Value>(record.*member));
        else
            return double(record.*member);
    }
    static void set(Record& record, std::optional<double> value)
    {
        if constexpr (std::is_same_v<Value, std::optional<double>>)
            record.*member = value;
        else if constexpr (std::is_same_v<Value, bool>)
            record.*member = value.value_or(0) != 0;
        else if constexpr (std::is_enum_v<Value>)
            record.*member = Value(std::underlying_type_t<Value>(value.value_or(0)));
        else
            record.*member = Value(value.value_or(0));
    }
};

}  // namespace config_keys_detail

template <auto member>
constexpr KeyRule<typename config_keys_detail::Field<member>::Record> key_rule(std::string_view key, ReadAs read_as,
                                                                             Takes takes = Takes::next_frame,
                                                                             double fallback = 0, bool listed = true)
{
    using F = config_keys_detail::Field<member>;
    return {key, read_as, takes, fallback, listed, &F::get, &F::set};
}

// The top level's own values.
inline constexpr KeyRule<Config> switch_rules[] = {
    key_rule<&Config::anti_alias_center_screen_only>("anti_alias_center_screen_only", ReadAs::boolean,
                                                           Takes::new_targets, 1),
    key_rule<&Config::side_monitors_half_hz>("side_monitors_half_hz", ReadAs::boolean, Takes::next_frame, 1),
    key_rule<&Config::side_monitors_half_hz_btb_only>("side_monitors_half_hz_btb_only", ReadAs::boolean,
                                                            Takes::next_frame, 1),
};

// A screen table's keys, in the order they are read (and reported).
inline constexpr KeyRule<ScreenConfig> screen_rules[] = {
    key_rule<&ScreenConfig::x>("x", ReadAs::position, Takes::new_targets),
    key_rule<&ScreenConfig::y>("y", ReadAs::position, Takes::new_targets),
    key_rule<&ScreenConfig::w>("w", ReadAs::position, Takes::new_targets),
    key_rule<&ScreenConfig::h>("h", ReadAs::position, Takes::new_targets),
    key_rule<&ScreenConfig::cropx>("cropx", ReadAs::int32),
    key_rule<&ScreenConfig::cropy>("cropy", ReadAs::int32),
    key_rule<&ScreenConfig::translatex>("translatex", ReadAs::single),
    key_rule<&ScreenConfig::translatey>("translatey", ReadAs::single),
    key_rule<&ScreenConfig::translatez>("translatez", ReadAs::single),
    key_rule<&ScreenConfig::angle>("angle", ReadAs::floating),
    key_rule<&ScreenConfig::fov>("fov", ReadAs::floating),
    // The screens' order is decided from it before a screen is read.
    {"primary", ReadAs::boolean, Takes::new_targets, 0, true, nullptr, nullptr},
    key_rule<&ScreenConfig::render_scale>("render_scale", ReadAs::floating, Takes::new_targets, 1, false),
    // Composition reads it from the screens resolved with the targets.
    key_rule<&ScreenConfig::scale_filter>("scale_filter", ReadAs::filter, Takes::new_targets,
                                          double(ScaleFilter::linear), false),
};

// The monitor's measurements, in the same screen table.
inline constexpr KeyRule<MonitorKeys> monitor_rules[] = {
    key_rule<&MonitorKeys::width_mm>("width_mm", ReadAs::measure, Takes::next_frame, 0, false),
    key_rule<&MonitorKeys::height_mm>("height_mm", ReadAs::measure, Takes::next_frame, 0, false),
    key_rule<&MonitorKeys::bezel_mm>("bezel_mm", ReadAs::measure, Takes::next_frame, 0, false),
    key_rule<&MonitorKeys::mount_angle>("mount_angle", ReadAs::measure, Takes::next_frame, 0, false),
};

// The [rig] table.
inline constexpr KeyRule<RigKeys> rig_rules[] = {
    key_rule<&RigKeys::eye_distance>("eye_distance", ReadAs::measure, Takes::next_frame, 0, false),
    key_rule<&RigKeys::eye_x>("eye_x", ReadAs::measure, Takes::next_frame, 0, false),
    key_rule<&RigKeys::eye_y>("eye_y", ReadAs::measure, Takes::next_frame, 0, false),
};

// The tables under the top level besides the screen arrays.
inline constexpr std::string_view screen_array_keys[] = {"screen", "camera"};
inline constexpr std::string_view section_keys[] = {"rig", "calibration", "log", "head_tracking"};

// Calls fn(rule, screen, part...) for every key with a record field, over
// the same part of each config (the top level's, a screen's, its monitor's,
// the rig's): screen -1 outside the screens, which go as far as every config
// has them.
template <class Fn, class... Configs>
void for_each_key(Fn&& fn, Configs&... configs)
{
    auto each = [&](const auto& rules, int32_t screen, auto&... parts) {
        for (const auto& rule : rules) {
            if (rule.get != nullptr)
                fn(rule, screen, parts...);
        }
    };
    each(switch_rules, -1, configs...);
    each(rig_rules, -1, configs.rig...);
    std::size_t screens = std::min({configs.screens.size()...});
    for (std::size_t i = 0; i < screens; ++i) {
        each(screen_rules, int32_t(i), configs.screens[i]...);
        each(monitor_rules, int32_t(i), configs.screens[i].monitor...);
    }
}
