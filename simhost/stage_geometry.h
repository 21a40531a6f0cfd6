// The test stage: a horizon (sky above, ground below), a ground grid, a post
// every 10 degrees of azimuth all round the eye, optional marker posts, and two
// objects drawn with particular vertex shaders. Colours are exact so that a
// picture can be read back: each post's green channel tells its azimuth.
// Pure C++; tests use the colour functions to read pictures.
#pragma once

#include <cstdint>
#include <vector>

struct Rgb {
    uint8_t r, g, b;
    bool operator==(const Rgb&) const = default;
};

inline constexpr int post_count = 36;          // one every 10 degrees, azimuth 0 = +z, 90 = +x
inline constexpr float post_spacing_degrees = 10.0f;
inline constexpr float post_radius = 50.0f;
inline constexpr float post_half_width = 0.4f;
inline constexpr float ground_height = -1.5f;  // the eye is 1.5 above the ground
inline constexpr float post_top = 4.0f;

// Post k (azimuth 10k degrees): even k drawn with fixed function, odd k with
// vertex shader 0 (c0-c3).
inline Rgb post_color(int k) { return {255, static_cast<uint8_t>(7 * k), 0}; }
int post_index_of(Rgb color);  // -1 when no post has that colour

inline constexpr Rgb marker_color{255, 0, 255};      // scenario markers, vertex shader 1
inline constexpr Rgb btb_object_color{0, 255, 255};  // drawn with the 40th vertex shader created
inline constexpr Rgb late_object_color{255, 0, 128}; // drawn with the 41st
inline constexpr Rgb hud_color{255, 255, 0};         // pre-transformed, after the scene
inline constexpr float btb_object_azimuth = 5.0f;
inline constexpr float late_object_azimuth = -5.0f;

// The HUD element, in back-buffer pixels.
inline constexpr int hud_left = 16, hud_top = 16, hud_right = 96, hud_bottom = 28;

struct StageVertex {
    float x, y, z;
    uint32_t color;  // D3DCOLOR, ARGB
};

struct StageRange {
    int first_vertex = 0;
    int primitive_count = 0;
};

// Everything in one vertex buffer; triangles except the grid (lines).
struct StageGeometry {
    std::vector<StageVertex> vertices;
    StageRange sky, ground, grid, even_posts, odd_posts, markers, btb_object, late_object;
};

StageGeometry build_stage(const std::vector<float>& marker_azimuths);
