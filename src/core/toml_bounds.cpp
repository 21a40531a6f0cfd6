/*
 * Checks a TOML text's size, key lengths and nesting depth in one pass, without building a
 * document. Scanner::run walks the characters, switching between reading a key, where dots count,
 * and reading a value, where brackets count. Strings and comments are skipped whole so that their
 * punctuation counts for neither. The first limit exceeded ends the scan; malformed text as such
 * is not reported.
 */
#include "core/toml_bounds.h"

#include <vector>

namespace {

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}

    std::optional<BoundsFault> run();

private:
    bool at(std::size_t i, std::string_view s) const { return text_.substr(i, s.size()) == s; }
    void skip_string();
    std::optional<BoundsFault> add_part();
    // A key without dots already has one part, so a.b.c reaches 3 after two dots.
    void start_key() { in_key_ = true, parts_ = 1; }

    std::string_view text_;
    std::size_t i_ = 0;
    int32_t line_ = 1;
    std::vector<char> open_;  // '[' array, '{' inline table
    bool in_key_ = true;      // a key or a header is being read, not a value
    // Stays set until a newline outside all brackets, so an '=' inside a header does not switch to
    // a value.
    bool in_header_ = false;
    int32_t parts_ = 1;
};

// i_ at the opening quote; leaves it after the closing one (or at the end).
void Scanner::skip_string()
{
    char quote = text_[i_];
    // Three quotes are looked for first; an empty string has only two and closes at once as a
    // single-line one.
    bool multi = at(i_, quote == '"' ? "\"\"\"" : "'''");
    std::string_view close = multi ? text_.substr(i_, 3) : text_.substr(i_, 1);
    i_ += close.size();
    while (i_ < text_.size()) {
        char c = text_[i_];
        if (c == '\n') {
            if (!multi)
                return;  // the parser reports it
            ++line_;
        } else if (c == '\\' && quote == '"') {
            // A backslash escapes only in double-quoted strings. The escaped character is jumped
            // over, so a newline there must be counted here. At the end of the text i_ may pass
            // the size, which the loops' < tests allow for.
            if (i_ + 1 < text_.size() && text_[i_ + 1] == '\n')
                ++line_;
            i_ += 2;
            continue;
        } else if (at(i_, close)) {
            i_ += close.size();
            while (multi && i_ < text_.size() && text_[i_] == quote)
                ++i_;  // up to two quotes may end a multi-line string's content
            return;
        }
        ++i_;
    }
}

std::optional<BoundsFault> Scanner::add_part()
{
    if (++parts_ > max_key_parts)
        return BoundsFault{line_, "a key has more than " + std::to_string(max_key_parts) + " parts"};
    return std::nullopt;
}

std::optional<BoundsFault> Scanner::run()
{
    if (text_.size() > max_config_bytes)
        return size_fault();
    bool line_start = true;  // nothing but blanks since the line began
    while (i_ < text_.size()) {
        char c = text_[i_];
        if (c == '"' || c == '\'') {
            skip_string();
            line_start = false;
            continue;
        }
        if (c == '#') {
            // Stops on the newline itself, leaving the main loop to count it and reset the line's
            // state.
            while (i_ < text_.size() && text_[i_] != '\n')
                ++i_;
            continue;
        }
        ++i_;
        if (c == '\n') {
            ++line_;
            line_start = true;
            // A newline within an open array or inline table continues the value, so no new key
            // starts.
            if (open_.empty()) {
                in_header_ = false;
                start_key();
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\r')
            continue;
        bool first = line_start;
        line_start = false;
        if (in_key_) {
            if (c == '.') {
                if (auto fault = add_part())
                    return fault;
            } else if (c == '=' && !in_header_) {
                in_key_ = false;
            } else if (c == '[' && first && open_.empty()) {
                in_header_ = true;
                if (i_ < text_.size() && text_[i_] == '[')
                    ++i_;
            } else if (c == ']' && in_header_) {
                // The second bracket of a "]]" is then read as a value character and ignored,
                // since open_ is empty.
                in_key_ = false;
            } else if (c == '}' && !open_.empty() && open_.back() == '{') {
                open_.pop_back();  // an empty inline table
                in_key_ = false;
            }
            continue;
        }
        if (c == '[' || c == '{') {
            open_.push_back(c);
            // Arrays and inline tables share one depth: "[{" is 2. Exactly max_nesting levels
            // pass.
            if (int32_t(open_.size()) > max_nesting)
                return BoundsFault{line_, "values are nested more than " + std::to_string(max_nesting) +
                                              " levels deep"};
            if (c == '{')
                start_key();
        } else if ((c == ']' || c == '}') && !open_.empty()) {
            open_.pop_back();
        } else if (c == ',' && !open_.empty() && open_.back() == '{') {
            // Only a comma directly inside an inline table starts a key. In [1.5, 2.5] the top of
            // open_ is '[', so the dots remain part of values.
            start_key();
        }
    }
    return std::nullopt;
}

}  // namespace

BoundsFault size_fault()
{
    return {0, "the file is larger than 1 MiB (" + std::to_string(max_config_bytes) + " bytes)"};
}

std::optional<BoundsFault> check_toml_bounds(std::string_view text)
{
    return Scanner(text).run();
}
