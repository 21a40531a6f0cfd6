/*
 * Merges a reloaded file with the changes made in the game, key by key. A key counts as changed by
 * the game when base and now differ, so the two records have to be kept in step. take_file_values
 * moves both forward to the new file, while has_game_changes and with_game_changes only read the
 * difference, the latter to lay it over a third record.
 */
#include "core/live_config.h"

#include <cmath>
#include <cstring>
#include <optional>

#include "core/config_keys.h"

namespace {

bool same(std::optional<double> a, std::optional<double> b)
{
    // Two absent values are the same; an absent and a present one never are.
    return a.has_value() == b.has_value() && (!a || same_value(*a, *b));
}

std::string key_name(std::string_view key, int32_t screen)
{
    std::string name = screen >= 0 ? "screen " + std::to_string(screen) + " " : std::string();
    return name + std::string(key);
}

}  // namespace

bool same_value(double a, double b)
{
    // Comparing bits alone would make NaNs with different payloads look like a change.
    return std::memcmp(&a, &b, sizeof a) == 0 || (std::isnan(a) && std::isnan(b));
}

FileTaken take_file_values(const Config& old_file, const Config& new_file, Config& base, Config& now, bool whole)
{
    FileTaken taken;
    bool same_screens = new_file.screens.size() == base.screens.size() && base.screens.size() == now.screens.size();
    if (!same_screens) {
        if (!whole) {
            taken.waits_for_reset = true;
        } else {
            // Which screen is which is the file's to say now.
            base.screens = new_file.screens;
            // Base and now are equal from here on, so no screen key counts as changed by the game
            // below.
            now.screens = new_file.screens;
        }
    }
    // Screens the old file and the new one number alike are the same screens.
    bool comparable = old_file.screens.size() == new_file.screens.size();
    auto take = [&](const auto& rule, int32_t screen, const auto& old_part, const auto& new_part, auto& base_part,
                    auto& now_part) {
        std::optional<double> file_value = rule.get(new_part);
        if (!whole && rule.takes == Takes::new_targets) {
            // Compared with base, not the old file: base keeps its old value until a whole take,
            // so a waiting change is reported again on each reload and stops if the file goes
            // back.
            taken.waits_for_reset = taken.waits_for_reset || !same(file_value, rule.get(base_part));
            return;
        }
        // Has to be worked out before base takes the file's value, or the game's change would be
        // lost.
        bool game_changed = !same(rule.get(now_part), rule.get(base_part));
        bool file_changed = !same(file_value, rule.get(old_part)) || (screen >= 0 && !comparable);
        rule.set(base_part, file_value);
        if (game_changed && !file_changed)
            return;
        // With base 10 and now 12, a file still at 10 leaves 12 in force; a file moved from 10 to
        // 15 puts 15 in both and lists the key. A file moved to 12 agrees with the game, so
        // nothing is listed.
        if (game_changed && !same(rule.get(now_part), file_value))
            taken.file_won.push_back(key_name(rule.key, screen));
        rule.set(now_part, file_value);
    };
    const Config& old_or_new = comparable ? old_file : new_file;
    if (same_screens || whole) {
        for_each_key(take, old_or_new, new_file, base, now);
    } else {
        // The screens wait: the top level and the rig go on.
        Config old_top = old_file, new_top = new_file;
        old_top.screens.clear();
        new_top.screens.clear();
        for_each_key(take, old_top, new_top, base, now);
    }
    base.calibration = now.calibration = new_file.calibration;
    base.rig.unusable = now.rig.unusable = new_file.rig.unusable;
    return taken;
}

bool has_game_changes(const Config& base, const Config& now)
{
    bool changed = base.screens.size() != now.screens.size();
    for_each_key([&](const auto& rule, int32_t, const auto& b, const auto& n) {
        changed = changed || !same(rule.get(b), rule.get(n));
    }, base, now);
    return changed;
}

Config with_game_changes(const Config& base, const Config& now, const Config& onto)
{
    Config out = onto;
    // With base 10 and onto 15, a now of 12 writes 12, while a now of 10 leaves the 15.
    for_each_key([&](const auto& rule, int32_t, const auto& b, const auto& n, auto& o) {
        if (!same(rule.get(b), rule.get(n)))
            rule.set(o, rule.get(n));
    }, base, now, out);
    return out;
}
