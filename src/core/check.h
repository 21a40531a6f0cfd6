// `wraparc-config check`: what the plugin makes of a configuration file at a
// given game resolution and in-game field of view, and every value it
// ignores or replaces on the way.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config.h"
#include "core/layout.h"
#include "core/plain_screens.h"

// One thing the plugin ignores or replaces. line is 0 where the file gives
// none, screen -1 where no screen is concerned, key empty where no key is.
struct Warning {
    int32_t line = 0;
    int32_t screen = -1;
    std::string key;
    std::string text;
};

struct CheckOptions {
    int32_t width = 1920;  // the game's resolution: the host's back buffer
    int32_t height = 1080;
    float fov = 75;        // the in-game field of view F, degrees
    int32_t game_mode = 1;
};

// One screen as the plugin holds it while drawing.
struct ScreenReport {
    ScreenConfig screen;         // after defaults and size completion
    double yaw_offset = 0;       // radians, as the plugin turns this screen
    int32_t line = 0;            // its table's header line; 0 for the fallback screen
    int32_t table_number = 0;    // 1-based within its array; 0 for the fallback screen
    double yaw_degrees = 0;      // total yaw, positive to the left
    double vertical_fov_degrees = 0;
    PixelRect source;            // what composition copies: all of its target
    TargetSize target{};         // its targets' size: its own, times its render scale
    FrustumExtents extents{};    // its camera's tangents; in rig mode its monitor's
    PixelRect dest;              // where that part lands in the output
};

enum class CheckStatus { clean = 0, warnings = 1, unusable = 2 };

struct CheckReport {
    CheckStatus status = CheckStatus::clean;
    std::string file;                  // as given, for the report
    CheckOptions options;
    std::string error;                 // why the file cannot be used (status unusable)
    int32_t error_line = 0;            // position of a parse error, 0 otherwise
    int32_t error_column = 0;
    Config config;                     // the switches; screens as in `screens`
    std::vector<ScreenReport> screens;
    uint32_t output_width = 0;         // the output swap chain's back buffer
    uint32_t output_height = 0;
    PixelRect window{};                // the game window after placement (left, top, right, bottom)
    PixelCost pixels{};                // rendered per frame, and at full scale
    std::vector<Warning> warnings;
    ResolvedRig rig;                   // the monitors, when the file has rig keys
};

CheckReport check_config_text(std::string_view text, const CheckOptions& options);

// Reads the file first; a file that cannot be read is unusable.
CheckReport check_config_file(const std::filesystem::path& path, const CheckOptions& options);

int exit_status(const CheckReport& report);
