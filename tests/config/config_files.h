// Real files in fresh temporary folders, read and written byte for byte.
#pragma once

#include <filesystem>
#include <ostream>
#include <string>

#include "core/config.h"

std::filesystem::path fresh_dir(const std::string& name);
void write_bytes(const std::filesystem::path& path, const std::string& bytes);
std::string read_bytes(const std::filesystem::path& path);

// load_config, its diagnostics told as the plugin tells them; the record.
Config load_and_tell(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h);

// A file holding text, loaded with the default screen (5, 6, 640, 480).
Config load_text(const std::string& text);

// What load_config gives when the file names no usable screen.
inline constexpr ScreenConfig fallback_screen{.x = 5, .y = 6, .w = 640, .h = 480};
Config config_of(std::vector<ScreenConfig> screens, bool anti_alias = true, bool half_hz = true, bool btb_only = true);

// Readable gtest failures.
void PrintTo(const ScreenConfig& screen, std::ostream* out);
void PrintTo(const Config& config, std::ostream* out);
