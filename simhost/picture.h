// Pictures as files: PNG (stored deflate blocks, no zlib needed) for people,
// a top-down 32-bit BMP for tests. Pure C++.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first, 3 bytes a pixel
};

std::vector<uint8_t> encode_png(const Picture& picture);
std::vector<uint8_t> encode_bmp(const Picture& picture);
bool write_file(const std::string& path, const std::vector<uint8_t>& bytes);
