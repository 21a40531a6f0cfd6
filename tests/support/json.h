// A small JSON reader for the simulated game's observation lines
// (simhost.jsonl) and the tools' --json output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

// A parsed JSON value. Objects keep their keys sorted; numbers are doubles.
struct Json {
    enum class Kind { null, boolean, number, string, array, object };
    Kind kind = Kind::null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    bool has(const std::string& key) const { return kind == Kind::object && object.count(key) != 0; }
    const Json& operator[](const std::string& key) const;  // a null Json when absent
    const Json& operator[](size_t index) const;            // a null Json when out of range
    int64_t as_int() const { return static_cast<int64_t>(number); }
    uint32_t as_hex() const;                               // "0x0040a1b0" strings
    std::vector<float> as_floats() const;
};

// Parses one JSON text; false (with `error`) when it is not well-formed.
bool parse_json(const std::string& text, Json& out, std::string& error);
