// Saving into the user's own file: only the values that changed are written,
// where they stand, so comments, blank lines, key order, unknown keys and
// extra screens stay byte for byte. Free of toml++: the reader records where
// each value stands (from toml++'s source regions) and this file edits text.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/config_record.h"

inline constexpr std::size_t no_offset = std::size_t(-1);

// A value's bytes in the text, [begin, end), and its line; begin is no_offset
// for a key that holds a table (a header or dotted keys define it), which
// cannot be replaced in place.
struct ValueSpot {
    std::size_t begin = 0;
    std::size_t end = 0;
    int32_t line = 0;
};

// One table of ours: the root (the switches), the rig or one screen table,
// in whichever form the file writes it: under a header, as dotted keys
// ("rig.eye_x = 10"), or inline ("rig = { eye_x = 10 }").
struct TableSpot {
    int32_t line = 0;                     // the header's line (1 for the root)
    int32_t table_number = 0;             // 1 for the first table of its array
    std::string name;                     // as messages name it: "[rig]", "the top level"
    std::size_t insert_at = no_offset;    // where a missing key's line may go
    std::string key_prefix;               // written before a key there: "rig." where dotted keys define the table
    std::size_t inline_end = no_offset;   // inline: where ", key = value" goes (after its last value)
    bool inline_empty = false;            // inline and holding nothing yet
    bool implied = false;                 // only a sub-table's header ([rig.x]) defines it
    std::map<std::string, ValueSpot, std::less<>> values;  // the keys of ours it sets
};

struct ConfigSource {
    std::string text;                // the file's bytes as read
    TableSpot root;
    std::vector<TableSpot> screens;  // the record's screens, in the record's order
    std::optional<TableSpot> rig;    // the rig's table, when the file has one
    int32_t rig_line = 0;            // the line of a "rig" that is no table (0: none)
    bool can_add_screens = false;    // the file names no screen array, so [[screen]] tables may follow
    std::string array_key;           // "screen" or "camera", where the screens came from
};

// Byte offsets of toml++ positions: lines from 1, columns in code points from 1.
class TextPositions {
public:
    explicit TextPositions(std::string_view text);
    std::size_t offset(uint32_t line, uint32_t column) const;
    // The start of the line after `line` (the text's end for the last line).
    std::size_t line_after(uint32_t line) const;

private:
    std::string_view text_;
    std::vector<std::size_t> starts_;
};

// The file's text with every value that differs between as_loaded and now
// written in place and every missing one added to its table, in the table's
// own form; nothing when a change has no place it could go without
// rewriting the file's structure, and then why says which and why.
std::optional<std::string> edited_config_text(const ConfigSource& source, const Config& as_loaded, const Config& now,
                                              std::string* why = nullptr);

// A float as the file layout writes it: the shortest form that reads back
// the same, with ".0" where that form shows no fraction or exponent.
std::string toml_number_text(double value);

// The shortest form alone (nan, inf and -inf as TOML spells them).
std::string shortest_number_text(double value);

// shortest_number_text's digits for a finite value found with printf and
// strtod, for standard libraries without a floating-point to_chars
// (emscripten's libc++).
std::string printf_shortest_number_text(double value);
