// What the plugin's reader does with each value of a Wraparc.toml text, key
// by key, with the file's line numbers. The one translation unit of the
// checker that includes toml++ (about 6 s to compile).
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// One thing the plugin ignores or replaces. line is 0 where the file gives
// none, screen -1 where no screen is concerned, key empty where no key is.
struct Warning {
    int32_t line = 0;
    int32_t screen = -1;
    std::string key;
    std::string text;
};

struct ParseFailure {
    std::string description;  // toml++'s text, without the position
    int32_t line = 0;
    int32_t column = 0;
};

// Where a screen of the plugin's list comes from in the file.
struct ScreenSource {
    int32_t line = 0;                       // the table's header line
    int32_t table_number = 0;               // 1 for the first table of its array
    std::string array_key;                  // "screen" or "camera"
    std::map<std::string, int32_t> key_lines;  // the lines of the keys it sets
};

struct FileInspection {
    std::optional<ParseFailure> parse_failure;  // set: nothing else is
    std::vector<Warning> warnings;
    // The tables of the chosen array in the plugin's order: primary ones first
    // (the last of them at the front), then the rest in file order. Tables past
    // the third are listed too, although the plugin drops them.
    std::vector<ScreenSource> screens;
    bool empty_file = false;
};

// The text as the plugin reads it (guarded against toml++ 3.3's non-ASCII
// fault); width and height only fill in the wording of the fallback screen.
FileInspection inspect_config_text(std::string_view text, int32_t width, int32_t height);
