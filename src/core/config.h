// The configuration records and the Wraparc.toml file. Builds without
// <windows.h>, so it can also be compiled natively (fuzzing, the checker).
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/rig_config.h"

// The file's values only: what the plugin derives from them for a device
// (completed sizes, yaw) is a ResolvedScreens (layout.h).
struct ScreenConfig {
    int32_t x = 0;         // pixels, position in the composed output; may be negative
    int32_t y = 0;         // pixels
    int32_t w = 0;         // pixels; 0 takes screen 0's width at device creation
    int32_t h = 0;         // pixels; 0 takes screen 0's height
    int32_t cropx = 0;     // pixels, left edge of the shown part of the rendered image
    int32_t cropy = 0;     // pixels, top edge
    float translatex = 0;  // view-space shift of this screen's camera
    float translatey = 0;
    float translatez = 0;
    double angle = 0;       // degrees, extra yaw
    double fov = 0;         // radians, added to the host's vertical field of view
    MonitorKeys monitor{};  // the monitor's measurements, for a rig

    friend bool operator==(const ScreenConfig&, const ScreenConfig&) = default;
};

struct Config {
    std::vector<ScreenConfig> screens;  // element 0 is the primary (centre) screen
    bool anti_alias_center_screen_only = true;
    bool side_monitors_half_hz = true;
    bool side_monitors_half_hz_btb_only = true;
    RigKeys rig{};  // the eye's place, for a rig

    friend bool operator==(const Config&, const Config&) = default;
};

// Rendering has room for this many screens.
inline constexpr std::size_t max_screens = 3;

// Reads the file at path; creates it with the default screen (x, y, w, h)
// when missing. Problems are shown to the user in message boxes; the result
// always holds one to three screens.
Config load_config(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h);

// Writes config to path; true when created or truncated, written and closed
// without a stream error. Shows nothing.
bool save_config(const Config& config, const std::filesystem::path& path);

// load_config's reading of a file's text, for tools that have the text in
// memory (the fuzzer, the checker): the same messages and the same result as
// a file holding text.
Config read_config_text(std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h);

// The text save_config writes, with line feeds (a Windows text-mode stream
// turns them into CRLF).
std::string config_text(const Config& config);
