// Where the plugin's files are: in the game's Plugins folder, relative to the
// game's working directory (the game's own folder, where it loads plugins from).
#pragma once

#include <filesystem>

inline std::filesystem::path config_file_path()
{
    return std::filesystem::path("Plugins") / "Wraparc.toml";
}

// The same for the Windows calls that take a narrow path: the look at its
// stamp twice a second builds no path object.
inline constexpr const char* config_file_name = "Plugins\\Wraparc.toml";

inline constexpr const char* log_file_path = "Plugins\\Wraparc.log";
