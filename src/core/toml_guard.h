// Works around a fault of toml++ 3.3: its non-ASCII whitespace test reaches
// __builtin_unreachable (undefined behaviour) for U+00A1..U+0499 and
// U+FB26..U+FEFE, so a comment such as "# für links" is enough. Such code
// points are moved, one to one, into plane 15 before parsing; the parser
// treats every non-ASCII character alike, and the configuration reads no
// strings, so no value the plugin uses changes.
#pragma once

#include <string>
#include <string_view>

// True for the code points the whitespace test mishandles.
bool trips_toml_whitespace_test(char32_t c);

// text with each such code point replaced by U+F0000 + c; everything else,
// invalid UTF-8 included, unchanged.
std::string guard_toml_text(std::string_view text);
