#include "core/toml_guard.h"

#include <cstdint>

bool trips_toml_whitespace_test(char32_t c)
{
    // The library's own table: 64 blocks of 0x3FA code points from U+00A0; a
    // clear mask bit lets the test reach its switch, which handles blocks 5 and 7.
    if (c <= 0xA0 || c > 0xFEFF || c == 0x3000 || c == 0xFEFF)
        return false;
    uint64_t block = (uint64_t(c) - 0xA0) / 0x3FA;
    if ((uint64_t(1) << block) & 0x7FFFFFFFFFFFF75Eull)
        return false;
    return block != 5 && block != 7;
}

namespace {

bool continuation(unsigned char b)
{
    return (b & 0xC0) == 0x80;
}

void append_utf8_plane15(std::string& out, char32_t c)
{
    char32_t moved = 0xF0000 + c;
    out += char(0xF0 | (moved >> 18));
    out += char(0x80 | ((moved >> 12) & 0x3F));
    out += char(0x80 | ((moved >> 6) & 0x3F));
    out += char(0x80 | (moved & 0x3F));
}

}  // namespace

std::string guard_toml_text(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();) {
        auto b0 = static_cast<unsigned char>(text[i]);
        char32_t c = 0;
        std::size_t length = 0;
        if ((b0 & 0xE0) == 0xC0 && i + 1 < text.size() && continuation(text[i + 1])) {
            c = (char32_t(b0 & 0x1F) << 6) | (text[i + 1] & 0x3F);
            length = c >= 0x80 ? 2 : 0;  // overlong forms stay for the parser to reject
        } else if ((b0 & 0xF0) == 0xE0 && i + 2 < text.size() && continuation(text[i + 1]) &&
                   continuation(text[i + 2])) {
            c = (char32_t(b0 & 0x0F) << 12) | (char32_t(text[i + 1] & 0x3F) << 6) | (text[i + 2] & 0x3F);
            length = c >= 0x800 ? 3 : 0;
        }
        if (length != 0 && trips_toml_whitespace_test(c)) {
            append_utf8_plane15(out, c);
            i += length;
        } else {
            out += text[i];
            ++i;
        }
    }
    return out;
}
