/*
 * Turns a BMP file's bytes into packed RGB rows, top row first, and looks up single pixels in
 * them. read_bmp checks the header and the data size before it touches the image, so a false
 * return leaves the caller's image as it was.
 */
#include "support/bmp_image.h"

#include <cstring>

#include "support/process.h"

Rgb8 SimhostImage::at(int x, int y) const
{
    // Coordinates outside the picture read as black.
    if (x < 0 || y < 0 || x >= width || y >= height)
        return {};
    const uint8_t* p = rgb.data() + (size_t(y) * width + x) * 3;
    return {p[0], p[1], p[2]};
}

bool read_bmp(const std::string& path, SimhostImage& image)
{
    std::string data;
    if (!read_text(path, data) || data.size() < 54 || data[0] != 'B' || data[1] != 'M')
        return false;
    auto u32 = [&](size_t at) {
        uint32_t v;
        std::memcpy(&v, data.data() + at, 4);
        return v;
    };
    auto u16 = [&](size_t at) {
        uint16_t v;
        std::memcpy(&v, data.data() + at, 2);
        return v;
    };
    uint32_t offset = u32(10);
    auto width = static_cast<int32_t>(u32(18)), height = static_cast<int32_t>(u32(22));
    int bits = u16(28);
    if ((bits != 24 && bits != 32) || width <= 0 || height == 0)
        return false;
    bool top_down = height < 0;
    int h = top_down ? -height : height;
    // File rows are padded to a multiple of four bytes: 5 pixels of 24 bits take 15 bytes, so the
    // stride is 16.
    size_t stride = ((size_t(width) * bits / 8) + 3) & ~size_t(3);
    if (data.size() < offset + stride * h)
        return false;
    image.width = width;
    image.height = h;
    image.rgb.assign(size_t(width) * h * 3, 0);
    for (int y = 0; y < h; ++y) {
        // Bottom-up files store the last row first: with h = 10, output row 0 comes from file row
        // 9.
        const auto* row = reinterpret_cast<const uint8_t*>(data.data()) + offset + stride * (top_down ? y : h - 1 - y);
        for (int x = 0; x < width; ++x) {
            const uint8_t* px = row + size_t(x) * bits / 8;
            uint8_t* out = image.rgb.data() + (size_t(y) * width + x) * 3;
            // The file holds blue, green, red; a fourth byte is dropped.
            out[0] = px[2];
            out[1] = px[1];
            out[2] = px[0];
        }
    }
    return true;
}
