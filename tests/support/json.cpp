/*
 * Parses JSON text by recursive descent into a tree of Json values and answers lookups on that
 * tree. parse_json runs one JsonParser over the text; value picks a branch from the next character
 * and calls itself for members and elements, while one shared position moves forward. A failure
 * travels back as false through every level. Lookups that miss return a reference to one shared
 * null value, so chained indexing works without checks in between.
 */
#include "support/json.h"

#include <cstdlib>
#include <cstring>

namespace {

const Json null_json;

class JsonParser {
public:
    explicit JsonParser(const std::string& text) : s_(text) {}

    bool parse(Json& out, std::string& error)
    {
        // The comma expression skips trailing whitespace before testing that the whole text was
        // used. If value succeeded, error_ is still empty, which selects the trailing characters
        // message.
        if (!value(out, 0) || (skip(), pos_ != s_.size())) {
            error = error_.empty() ? "trailing characters at " + std::to_string(pos_) : error_;
            return false;
        }
        return true;
    }

private:
    bool fail(const std::string& why)
    {
        // Only the first failure is kept, with the position where it occurred.
        if (error_.empty())
            error_ = why + " at " + std::to_string(pos_);
        return false;
    }
    void skip()
    {
        while (pos_ < s_.size() && std::strchr(" \t\r\n", s_[pos_]) != nullptr)
            ++pos_;
    }
    bool literal(const char* word)
    {
        size_t n = std::strlen(word);
        // compare stops at the end of the text, so a cut-off "tru" is a mismatch, not a read past
        // the end.
        if (s_.compare(pos_, n, word) != 0)
            return fail("bad literal");
        pos_ += n;
        return true;
    }
    bool string(std::string& out)
    {
        // Callers have already checked that pos_ is on a quote.
        ++pos_;  // the opening quote
        while (pos_ < s_.size() && s_[pos_] != '"') {
            char c = s_[pos_++];
            if (c != '\\') {
                out += c;
                continue;
            }
            if (pos_ >= s_.size())
                return fail("unterminated escape");
            char e = s_[pos_++];
            switch (e) {
            case 'n': out += '\n'; break;
            case 't': out += '\t'; break;
            case 'r': out += '\r'; break;
            case 'b': out += '\b'; break;
            case 'f': out += '\f'; break;
            case 'u': {
                if (pos_ + 4 > s_.size())
                    return fail("short \\u escape");
                unsigned code = std::strtoul(s_.substr(pos_, 4).c_str(), nullptr, 16);
                pos_ += 4;
                if (code < 0x80) {
                    out += static_cast<char>(code);
                } else if (code < 0x800) {
                    out += static_cast<char>(0xC0 | (code >> 6));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                } else {
                    out += static_cast<char>(0xE0 | (code >> 12));
                    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                    out += static_cast<char>(0x80 | (code & 0x3F));
                }
                break;
            }
            // Covers the quote, backslash and slash, which stand for themselves.
            default: out += e;
            }
        }
        if (pos_ >= s_.size())
            return fail("unterminated string");
        ++pos_;
        return true;
    }
    bool value(Json& out, int depth)
    {
        // Bounds the recursion so that deep nesting gives an error instead of exhausting the
        // stack. The outermost value has depth 0; one at depth 65 is refused.
        if (depth > 64)
            return fail("too deep");
        skip();
        if (pos_ >= s_.size())
            return fail("unexpected end");
        char c = s_[pos_];
        if (c == '{') {
            out.kind = Json::Kind::object;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == '}')
                return ++pos_, true;
            // After a comma the loop demands another key, so {"a":1,} fails with "expected a key".
            for (;;) {
                skip();
                if (pos_ >= s_.size() || s_[pos_] != '"')
                    return fail("expected a key");
                std::string key;
                if (!string(key))
                    return false;
                skip();
                if (pos_ >= s_.size() || s_[pos_] != ':')
                    return fail("expected ':'");
                ++pos_;
                if (!value(out.object[key], depth + 1))
                    return false;
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == '}')
                    return ++pos_, true;
                return fail("expected ',' or '}'");
            }
        }
        if (c == '[') {
            out.kind = Json::Kind::array;
            ++pos_;
            skip();
            if (pos_ < s_.size() && s_[pos_] == ']')
                return ++pos_, true;
            for (;;) {
                // The element is added first and parsed in place. The reference stays valid
                // because nested calls grow only that element's own containers.
                out.array.emplace_back();
                if (!value(out.array.back(), depth + 1))
                    return false;
                skip();
                if (pos_ < s_.size() && s_[pos_] == ',') {
                    ++pos_;
                    continue;
                }
                if (pos_ < s_.size() && s_[pos_] == ']')
                    return ++pos_, true;
                return fail("expected ',' or ']'");
            }
        }
        if (c == '"') {
            out.kind = Json::Kind::string;
            return string(out.string);
        }
        if (c == 't' || c == 'f') {
            out.kind = Json::Kind::boolean;
            out.boolean = c == 't';
            return literal(c == 't' ? "true" : "false");
        }
        if (c == 'n') {
            out.kind = Json::Kind::null;
            return literal("null");
        }
        const char* start = s_.c_str() + pos_;
        char* end = nullptr;
        // strtod sets end to where the number stopped: for "-12.5," pos_ moves on by 5. An unmoved
        // end means there was no number.
        out.number = std::strtod(start, &end);
        if (end == start)
            return fail("unexpected character");
        out.kind = Json::Kind::number;
        pos_ += static_cast<size_t>(end - start);
        return true;
    }

    // Held by reference, so the text must outlive the parser.
    const std::string& s_;
    size_t pos_ = 0;
    std::string error_;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const
{
    if (kind != Kind::object)
        return null_json;
    // find adds nothing for an absent key, unlike the map's own operator[].
    auto it = object.find(key);
    return it == object.end() ? null_json : it->second;
}

const Json& Json::operator[](size_t index) const
{
    return kind == Kind::array && index < array.size() ? array[index] : null_json;
}

uint32_t Json::as_hex() const
{
    // Base 16 accepts the 0x prefix: "0x0040a1b0" gives 4235696. A value that is not a string
    // falls back to number, which is 0 for an absent key.
    return kind == Kind::string ? static_cast<uint32_t>(std::strtoul(string.c_str(), nullptr, 16))
                                : static_cast<uint32_t>(number);
}

std::vector<float> Json::as_floats() const
{
    std::vector<float> out;
    // An element that is not a number contributes 0, so positions still match the array. A value
    // that is not an array gives an empty vector.
    for (const Json& v : array)
        out.push_back(static_cast<float>(v.number));
    return out;
}

bool parse_json(const std::string& text, Json& out, std::string& error)
{
    // The parser adds to what it is given, so a reused Json must be emptied first or old elements
    // would remain.
    out = Json{};
    return JsonParser(text).parse(out, error);
}
