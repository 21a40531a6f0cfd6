// Saving into the file as it is on disk at the moment of the save, so that
// what the player changed there since the plugin last read it stays.
#include <system_error>

#include "core/config.h"
#include "core/live_config.h"
#include "core/platform_io.h"

SaveOutcome save_game_changes(const std::filesystem::path& path, LoadedConfig& file, const Config& base,
                              const Config& now)
{
    SaveOutcome out;
    try {
        const ScreenConfig first = now.screens.empty() ? ScreenConfig{} : now.screens[0];
        std::error_code error;
        std::filesystem::file_type type = std::filesystem::status(path, error).type();
        bool exists = type != std::filesystem::file_type::not_found;
        LoadedConfig disk;
        if (exists && type != std::filesystem::file_type::regular) {
            out.why = "Could not write Wraparc.toml";  // a folder in its place, say: nothing replaces it
            return out;
        }
        if (exists) {
            disk = load_config(path, first.x, first.y, first.w, first.h);
        } else if (file.file_exists) {
            disk = file;  // gone since it was read: its last text comes back with the changes
        } else {
            // Never written: a file of the values in force.
            std::string text = config_text(now, native_line_end);
            if (!write_file_atomically(path, text)) {
                out.why = "Could not write Wraparc.toml";
                return out;
            }
            file = read_config_text(text, first.x, first.y, first.w, first.h);
            out.saved = true;
            return out;
        }
        if (!disk.save_refusal.empty()) {
            file.save_refusal = disk.save_refusal;
            out.why = disk.save_refusal + " (it is not saved over)";
            return out;
        }
        if (exists && marked_read_only(path)) {
            out.why = "Wraparc.toml is marked read-only: it is not replaced";
            return out;
        }
        Config target = with_game_changes(base, now, disk.config);
        std::string why;
        std::optional<std::string> edited = edited_config_text(disk.source, disk.config, target, &why);
        if (!edited) {
            out.why = "Nothing written: " + why;
            return out;
        }
        if (!(exists && *edited == disk.source.text) && !write_file_atomically(path, *edited)) {
            out.why = "Could not write Wraparc.toml";
            return out;
        }
        file = read_config_text(*edited, first.x, first.y, first.w, first.h);
        out.saved = true;
    } catch (const std::exception& error) {
        out.why = std::string("Could not save Wraparc.toml: ") + error.what();
    } catch (...) {
        out.why = "Could not save Wraparc.toml";
    }
    return out;
}
