// Builds one JSON object as one line of text. Pure C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class JsonLine {
public:
    explicit JsonLine(const char* type);
    JsonLine& number(const char* key, double value);  // NaN and infinities become null
    JsonLine& integer(const char* key, int64_t value);
    JsonLine& text(const char* key, const std::string& value);
    JsonLine& boolean(const char* key, bool value);
    JsonLine& hex(const char* key, uint32_t value);   // "0x0040a1b0"
    JsonLine& numbers(const char* key, const float* values, int count);
    JsonLine& bytes(const char* key, const uint8_t* values, int count);
    JsonLine& raw(const char* key, const std::string& json);  // an already formed JSON value
    const std::string& finish();                     // closes the object; call once

private:
    void key(const char* name);
    std::string line_;
};

std::string json_quoted(const std::string& text);
std::string json_number(double value);
std::string json_hex(uint32_t value);
