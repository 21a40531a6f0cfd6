// What the plugin's Save writes into a player's file for a few changed values,
// natively on the same core: the bytes the planner's page must give.
//   planner_edit_reference FILE WIDTH HEIGHT [KEY=VALUE]...
// KEY is eye_distance, eye_x, eye_y, or screenN.KEY for N's w, h, width_mm,
// height_mm, bezel_mm or mount_angle. Prints the written file, or "refused:"
// and Save's reason with exit status 3.
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include <unistd.h>

#include "core/config.h"
#include "core/platform_io.h"

namespace {

// Applies the command line's edits to a copy of the loaded configuration, lets save_game_changes
// write them and prints the resulting bytes. The save works on a temporary copy of the file's
// text, so the file named on the command line is just read. Reading in binary and writing by
// length keep line endings as they are.
std::string read_all(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Sets one value, or returns false for an unknown key or a screen the configuration lacks. The
// comma operator assigns first and then returns true.
bool set(Config& config, const std::string& key, double value)
{
    if (key == "eye_distance")
        return config.rig.eye_distance = value, true;
    if (key == "eye_x")
        return config.rig.eye_x = value, true;
    if (key == "eye_y")
        return config.rig.eye_y = value, true;
    std::size_t dot = key.find('.');
    if (key.rfind("screen", 0) != 0 || dot == std::string::npos)
        return false;
    // Counted from 0: in "screen2.w" the dot is at 7, so one character from position 6 gives 2.
    std::size_t index = std::stoul(key.substr(6, dot - 6));
    if (index >= config.screens.size())
        return false;
    ScreenConfig& s = config.screens[index];
    std::string field = key.substr(dot + 1);
    if (field == "w")
        return s.w = int32_t(value), true;
    if (field == "h")
        return s.h = int32_t(value), true;
    // Runs parallel to names, so both need the same order. Assigning also fills a measure that was
    // empty.
    std::optional<double>* measures[] = {&s.monitor.width_mm, &s.monitor.height_mm, &s.monitor.bezel_mm,
                                         &s.monitor.mount_angle};
    const char* names[] = {"width_mm", "height_mm", "bezel_mm", "mount_angle"};
    for (int i = 0; i < 4; ++i) {
        if (field == names[i])
            return *measures[i] = value, true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 4) {
        std::fputs("usage: planner_edit_reference FILE WIDTH HEIGHT [KEY=VALUE]...\n", stderr);
        return 2;
    }
    std::string text = read_all(argv[1]);
    LoadedConfig loaded = read_config_text(text, 0, 0, std::atoi(argv[2]), std::atoi(argv[3]));
    // A copy, because the save needs the unedited configuration to compare with.
    Config now = loaded.config;
    for (int i = 4; i < argc; ++i) {
        std::string assignment = argv[i];
        std::size_t equals = assignment.find('=');
        // The test for a missing "=" comes first, as the substr calls rely on its position.
        if (equals == std::string::npos || !set(now, assignment.substr(0, equals), std::stod(assignment.substr(equals + 1)))) {
            std::fprintf(stderr, "planner_edit_reference: cannot set %s\n", argv[i]);
            return 2;
        }
    }
    // The process id keeps simultaneous runs apart.
    std::filesystem::path path = std::filesystem::temp_directory_path() /
                                 ("planner_edit_reference_" + std::to_string(::getpid()) + ".toml");
    if (!write_file_atomically(path, text)) {
        std::fputs("planner_edit_reference: cannot write a temporary file\n", stderr);
        return 2;
    }
    SaveOutcome saved = save_game_changes(path, loaded, loaded.config, now);
    // Read before the file is removed, and needed only if the save succeeded.
    std::string written = read_all(path);
    std::error_code error;
    // With an error_code a failed removal does not throw, and the result is still printed.
    std::filesystem::remove(path, error);
    if (!saved.saved) {
        std::printf("refused: %s\n", saved.why.c_str());
        return 3;
    }
    std::fwrite(written.data(), 1, written.size(), stdout);
    return 0;
}
