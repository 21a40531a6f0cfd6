/*
 * Turns the rig's TOML entries into optional numbers, one read_number call per key. An absent key
 * stays silent, while an unusable one goes to the report callback and the remaining keys are still
 * read.
 */
#include "core/rig_reading.h"

namespace {

int32_t line_of(const toml::node& node)
{
    return int32_t(node.source().begin.line);
}

// An integer or a float; anything else is reported and reads as absent.
std::optional<double> read_number(const toml::table& table, std::string_view key, const RigKeyReport& report)
{
    const toml::node* node = table.get(key);
    if (node == nullptr)
        return std::nullopt;
    // The node type is tested as well, so only integers and floats pass whatever else
    // value<double>() might convert: 600 reads as 600.0. TOML's inf and nan are floats and pass
    // too; solve_rig checks for finite values.
    if (std::optional<double> value = node->value<double>(); value && (node->is_integer() || node->is_floating_point()))
        return value;
    report(key, line_of(*node), std::string(key) + " must be a number; the rig leaves it out");
    return std::nullopt;
}

}  // namespace

RigKeys read_rig_keys(const toml::table& root, const RigKeyReport& report)
{
    const toml::node* node = root.get("rig");
    if (node == nullptr)
        return {};
    const toml::table* rig = node->as_table();
    if (rig == nullptr) {
        report("rig", line_of(*node), "rig must be a table ([rig]); the rig is ignored");
        return {};
    }
    // The values fill RigKeys by position, so their order must follow its fields. Braces evaluate
    // left to right, which also fixes the order of reports.
    return {read_number(*rig, "eye_distance", report), read_number(*rig, "eye_x", report),
            read_number(*rig, "eye_y", report)};
}

MonitorKeys read_monitor_keys(const toml::table& screen, const RigKeyReport& report)
{
    return {read_number(screen, "width_mm", report), read_number(screen, "height_mm", report),
            read_number(screen, "bezel_mm", report), read_number(screen, "mount_angle", report)};
}
