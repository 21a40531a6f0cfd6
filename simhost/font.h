// The game's front-end font: 5x7 glyphs for printable ASCII, each row five
// bits with bit 4 the leftmost column. Pure data.
#pragma once

#include <cstdint>

inline constexpr int glyph_width = 5;
inline constexpr int glyph_height = 7;
inline constexpr int glyph_advance = 6;  // columns per character, the gap included

// The rows of `c`'s glyph; characters outside 32..126 show as '?'.
const uint8_t* glyph_rows(char c);
