/*
 * Builds a JSON object by appending to a single string. The constructor writes the opening brace
 * and the type member, so key() can put a comma before every later name without asking whether it
 * is the first. The adders return the object itself, which lets calls chain in the order the
 * members should appear. finish() adds the closing brace, so nothing may be appended after it.
 */
#include "json_line.h"

#include <cmath>
#include <cstdio>

std::string json_quoted(const std::string& text)
{
    std::string out = "\"";
    // Unsigned, so that bytes from 0x80 up, as in UTF-8 text, do not turn negative and fall into
    // the control-character branch.
    for (unsigned char c : text) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        default:
            if (c < 0x20) {
                char buf[8];
                std::snprintf(buf, sizeof buf, "\\u%04x", c);
                out += buf;
            } else {
                out += static_cast<char>(c);
            }
        }
    }
    return out + "\"";
}

std::string json_number(double value)
{
    // JSON has no spelling for NaN or infinity.
    if (!std::isfinite(value))
        return "null";
    char buf[32];
    // Nine significant digits are enough to read a float back exactly; 0.1f comes out as
    // 0.100000001.
    std::snprintf(buf, sizeof buf, "%.9g", value);
    return buf;
}

std::string json_hex(uint32_t value)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "\"0x%08x\"", static_cast<unsigned>(value));
    return buf;
}

JsonLine::JsonLine(const char* type) : line_("{\"type\":" + json_quoted(type)) {}

void JsonLine::key(const char* name)
{
    line_ += ",";
    line_ += json_quoted(name);
    line_ += ":";
}

JsonLine& JsonLine::number(const char* name, double value)
{
    key(name);
    line_ += json_number(value);
    return *this;
}

JsonLine& JsonLine::integer(const char* name, int64_t value)
{
    key(name);
    line_ += std::to_string(value);
    return *this;
}

JsonLine& JsonLine::text(const char* name, const std::string& value)
{
    key(name);
    line_ += json_quoted(value);
    return *this;
}

JsonLine& JsonLine::boolean(const char* name, bool value)
{
    key(name);
    line_ += value ? "true" : "false";
    return *this;
}

JsonLine& JsonLine::hex(const char* name, uint32_t value)
{
    key(name);
    line_ += json_hex(value);
    return *this;
}

JsonLine& JsonLine::numbers(const char* name, const float* values, int count)
{
    key(name);
    line_ += "[";
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on a literal + std::string.
    for (int i = 0; i < count; ++i) {
        if (i)
            line_ += ',';
        line_ += json_number(values[i]);
    }
    line_ += "]";
    return *this;
}

JsonLine& JsonLine::bytes(const char* name, const uint8_t* values, int count)
{
    key(name);
    line_ += "[";
    for (int i = 0; i < count; ++i) {
        if (i)
            line_ += ',';
        line_ += std::to_string(values[i]);
    }
    line_ += "]";
    return *this;
}

// The text goes in unchecked, so malformed JSON here spoils the whole line.
JsonLine& JsonLine::raw(const char* name, const std::string& json)
{
    key(name);
    line_ += json;
    return *this;
}

// The reference is to the member string and is valid only as long as this object lives.
const std::string& JsonLine::finish()
{
    line_ += "}";
    return line_;
}
