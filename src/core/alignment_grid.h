// The alignment overlay's geometry: lines of constant azimuth and elevation
// fixed to the driver's view, put through a screen's own camera (the matrix
// its picture is drawn with) onto the composed picture, and the overlay's
// text, all as coloured triangles in the output's pixels. Pure: the frame
// layer hands the vertices to the device as they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include <glm/glm.hpp>

#include "core/layout.h"

// Direct3D's pre-transformed vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE):
// x, y in the output's pixels, pixel centres on whole numbers.
struct OverlayVertex {
    float x, y, z, rhw;
    uint32_t colour;  // ARGB
};

// Triangles into caller-owned storage; what does not fit is left out.
struct OverlayVertices {
    OverlayVertex* data = nullptr;
    std::size_t capacity = 0;
    std::size_t count = 0;
    bool overflowed = false;

    void quad(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d, uint32_t colour);
    // The pixels left..right-1, top..bottom-1.
    void rect(double left, double top, double right, double bottom, uint32_t colour);
};

// How a screen's render target reaches the output: the target's size and
// the rectangles the composition copies (source in the target, dest in the output).
struct ScreenMapping {
    double target_width = 0, target_height = 0;
    PixelRect source{0, 0, 0, 0};
    PixelRect dest{0, 0, 0, 0};
};

// Where the direction at azimuth and elevation (degrees; azimuth positive to
// the right of the driver's forward direction, elevation up) lands in the
// output through camera (projection · view turn of the screen, applied to a
// direction in the driver's view space); none behind the camera.
std::optional<glm::dvec2> grid_point(const glm::mat4& camera, const ScreenMapping& mapping, double azimuth,
                                     double elevation);

inline constexpr uint32_t azimuth_line_colour = 0xFF40E0FFu;    // light blue: no colour of the test stage
inline constexpr uint32_t elevation_line_colour = 0xFF40FF40u;  // light green
inline constexpr double grid_spacing_degrees = 5.0;
inline constexpr int thick_every = 3;  // every third line (15 degrees) is thicker
inline constexpr double thin_line_px = 1.0, thick_line_px = 3.0;

// Every line of the grid that the screen shows, clipped to its dest rectangle.
void add_grid(const glm::mat4& camera, const ScreenMapping& mapping, OverlayVertices& out);

// Text at (left, top) in the output, each font pixel `scale` pixels square,
// on a dark panel; returns the panel's right edge.
double add_text(std::string_view text, double left, double top, int scale, uint32_t colour, OverlayVertices& out);
