// A 5 x 7 bitmap font for the overlay's text, drawn as rectangles with the
// device itself: no font library, no texture. Upper-case letters, digits
// and a little punctuation; anything else draws as a space.
#pragma once

#include <cstdint>
#include <string_view>

inline constexpr int glyph_width = 5, glyph_height = 7;
inline constexpr int glyph_advance = 6;  // columns from one character to the next

// Row `row` (0 at the top) of the glyph for c: bit 4 is the leftmost column.
uint8_t glyph_row(char c, int row);

// The width in font pixels of text drawn on one line.
inline int text_width(std::string_view text)
{
    return text.empty() ? 0 : int(text.size()) * glyph_advance - 1;
}
