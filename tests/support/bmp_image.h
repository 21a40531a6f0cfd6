// A picture as the simulated game wrote it (simhost.bmp): 24- or 32-bit BMP,
// read into rows of RGB.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct Rgb8 {
    uint8_t r = 0, g = 0, b = 0;
    bool operator==(const Rgb8&) const = default;
};

struct SimhostImage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgb;  // top row first
    bool empty() const { return width == 0; }
    Rgb8 at(int x, int y) const;
};

// Reads a 24- or 32-bit BMP, bottom-up or top-down; false when it is none.
bool read_bmp(const std::string& path, SimhostImage& image);
