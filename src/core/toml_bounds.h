// What the configuration reader accepts before toml++ sees a text. toml++
// recurses once per key part and per level of nesting, also in its table
// destructor: with MSVC's default 1 MiB stack about 32,700 parts of one dotted
// key end the host's process. Texts within these bounds need a few hundred KB
// of stack at most, which the parsing thread has many times over.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::size_t max_config_bytes = std::size_t(1) << 20;
inline constexpr int32_t max_key_parts = 64;     // parts of one key or table header
inline constexpr int32_t max_nesting = 64;       // arrays and inline tables inside each other

struct BoundsFault {
    int32_t line = 0;  // 0 for the size
    std::string description;
};

// The fault of a text longer than max_config_bytes.
BoundsFault size_fault();

// The first bound the text breaks, if any. Strings and comments are skipped
// as TOML reads them; anything else malformed is left to the parser.
std::optional<BoundsFault> check_toml_bounds(std::string_view text);
