// Reading the rig's keys from a parsed Wraparc.toml. Includes toml++: only
// the configuration reader and the checker's inspection include this.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/rig_config.h"
#include "core/toml_include.h"

inline constexpr std::string_view rig_table_keys[] = {"eye_distance", "eye_x", "eye_y"};
inline constexpr std::string_view monitor_keys[] = {"width_mm", "height_mm", "bezel_mm", "mount_angle"};

// A rig value that cannot be used: its key, its line (0 where toml++ gives
// none) and why.
using RigKeyReport = std::function<void(std::string_view key, int32_t line, const std::string& text)>;

// The [rig] table's keys; a [rig] that is not a table, or a key that is not a
// number, is reported and left out.
RigKeys read_rig_keys(const toml::table& root, const RigKeyReport& report);

// One screen table's monitor keys, the same way.
MonitorKeys read_monitor_keys(const toml::table& screen, const RigKeyReport& report);
