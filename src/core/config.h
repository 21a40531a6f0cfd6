// The configuration records and the Wraparc.toml file. Builds without
// <windows.h>, so it can also be compiled natively (fuzzing, the checker);
// writing the file and the parsing thread come from platform_io.h.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_record.h"
#include "core/diagnostics.h"
#include "core/toml_edit.h"

// What reading a file gave. config always holds one to five screens; a value
// the plugin cannot use is in it as its default, with a diagnostic.
struct LoadedConfig {
    Config config;
    std::vector<Diagnostic> diagnostics;
    ConfigSource source;        // where each value stands, for saving in place
    std::string save_refusal;   // why the file must not be saved over; empty when it may
    // False until a file was read or written, and after a failed first
    // write: saving then writes a file from scratch, but only where none is.
    bool file_exists = false;
};

// Reads the file at path; creates it with the default screen (x, y, w, h)
// when missing or 0 bytes long (an older version could leave such a file
// after a failed write). Shows nothing: the caller tells the user.
LoadedConfig load_config(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h);

// load_config's reading of a file's text, for tools that have the text in
// memory (the fuzzer, the checker): the same diagnostics and the same result
// as a file holding text.
LoadedConfig read_config_text(std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h);

// Writes config to path from scratch, in the file layout; true when the file
// was replaced whole.
bool save_config(const Config& config, const std::filesystem::path& path);

// Saves now into the file that loaded gave, changing only what differs from
// loaded.config; a file that did not exist is written from scratch. On
// success loaded describes the file as written. Refuses (false) what
// loaded.save_refusal names.
bool save_config_in_place(LoadedConfig& loaded, const Config& now, const std::filesystem::path& path);

// The text save_config writes, with line feeds; line_end replaces each.
std::string config_text(const Config& config, std::string_view line_end = "\n");

// What a save of the game's changes did.
struct SaveOutcome {
    bool saved = false;  // the file holds the changes now (written, or held them already)
    std::string why;     // when not: why, as the log and the overlay say it
};

// Saves the game's changes (now against base, live_config.h) into the file at
// path as it is on disk now: read again just before writing, only the changed
// values written into its text, all else it holds kept byte for byte. A file
// that does not load, one marked read-only and a value with no place in the
// file's structure are refused, saying why. On success file is the file as
// written.
SaveOutcome save_game_changes(const std::filesystem::path& path, LoadedConfig& file, const Config& base,
                              const Config& now);
