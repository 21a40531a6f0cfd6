// Where the plugin's files are: in the game's Plugins folder, relative to the
// game's working directory (the game's own folder, where it loads plugins from).
#pragma once

#include <filesystem>

inline std::filesystem::path config_file_path()
{
    return std::filesystem::path("Plugins") / "Wraparc.toml";
}

inline constexpr const char* log_file_path = "Plugins\\Wraparc.log";
