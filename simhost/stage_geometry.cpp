/*
 * Builds the whole test scene as one coloured vertex list, with a range for each group so that it
 * can be drawn separately. build_stage appends the groups one after another through Builder, whose
 * begin notes where a group starts and whose end_triangles or end_lines turns the vertices added
 * since then into a primitive count. post_index_of goes the other way, from a picture's colour
 * back to a post.
 */
#include "stage_geometry.h"

#include <cmath>

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr float sky_radius = 5000.0f;
constexpr float sky_top = 5000.0f;
constexpr int sky_segments = 72;
constexpr float grid_extent = 300.0f;
constexpr float grid_step = 25.0f;
constexpr float grid_height = ground_height + 0.05f;  // above the ground, no depth fight

// The widening to uint32_t comes before the shift, because an 8-bit 255 would promote to a signed
// int and overflow at 24 bits. marker_color, for instance, packs to 0xFFFF00FF.
uint32_t argb(Rgb c, uint8_t a = 255)
{
    return (uint32_t(a) << 24) | (uint32_t(c.r) << 16) | (uint32_t(c.g) << 8) | c.b;
}

constexpr Rgb sky_horizon{175, 205, 235};
constexpr Rgb sky_zenith{60, 110, 200};
constexpr Rgb ground{78, 108, 58};
constexpr Rgb grid_line{150, 150, 140};

struct Builder {
    StageGeometry& g;
    // Each range must be ended before the next group adds vertices, or its count would take those
    // in as well.
    StageRange begin() const { return {static_cast<int>(g.vertices.size()), 0}; }
    void end_triangles(StageRange& r) const
    {
        r.primitive_count = (static_cast<int>(g.vertices.size()) - r.first_vertex) / 3;
    }
    void end_lines(StageRange& r) const
    {
        r.primitive_count = (static_cast<int>(g.vertices.size()) - r.first_vertex) / 2;
    }
    void vertex(float x, float y, float z, Rgb c) const { g.vertices.push_back({x, y, z, argb(c)}); }
    // A vertical quad facing the eye, centred on azimuth `degrees`.
    void upright(double degrees, float radius, float half_width, float bottom, float top, Rgb c) const
    {
        double a = degrees * pi / 180.0;
        auto cx = static_cast<float>(radius * std::sin(a)), cz = static_cast<float>(radius * std::cos(a));
        // The tangent is at right angles to the direction from the eye. At azimuth 0 the centre is
        // (0, radius) in x and z and the tangent (half_width, 0), so the corners run bottom left,
        // top left, top right: clockwise as seen from the eye.
        auto tx = static_cast<float>(std::cos(a) * half_width), tz = static_cast<float>(-std::sin(a) * half_width);
        vertex(cx - tx, bottom, cz - tz, c);
        vertex(cx - tx, top, cz - tz, c);
        vertex(cx + tx, top, cz + tz, c);
        vertex(cx - tx, bottom, cz - tz, c);
        vertex(cx + tx, top, cz + tz, c);
        vertex(cx + tx, bottom, cz + tz, c);
    }
};

}  // namespace

int post_index_of(Rgb color)
{
    // Inverts post_color: green 70 gives post 10, and the highest is 245 for post 35. The marker
    // and late object colours fail on blue, and hud_color fails because 255 is not a multiple of
    // 7.
    if (color.r != 255 || color.b != 0 || color.g % 7 != 0 || color.g / 7 >= post_count)
        return -1;
    return color.g / 7;
}

StageGeometry build_stage(const std::vector<float>& marker_azimuths)
{
    StageGeometry g;
    Builder b{g};

    g.sky = b.begin();
    // Each segment covers 5 degrees and adds nine vertices: two wall triangles and one of the cap.
    // That makes 648 vertices, or 216 triangles, so the ground starts at vertex 648.
    for (int i = 0; i < sky_segments; ++i) {
        double a0 = 2 * pi * i / sky_segments, a1 = 2 * pi * (i + 1) / sky_segments;
        auto x0 = float(sky_radius * std::sin(a0)), z0 = float(sky_radius * std::cos(a0));
        auto x1 = float(sky_radius * std::sin(a1)), z1 = float(sky_radius * std::cos(a1));
        b.vertex(x0, ground_height, z0, sky_horizon);
        b.vertex(x0, sky_top, z0, sky_zenith);
        b.vertex(x1, sky_top, z1, sky_zenith);
        b.vertex(x0, ground_height, z0, sky_horizon);
        b.vertex(x1, sky_top, z1, sky_zenith);
        b.vertex(x1, ground_height, z1, sky_horizon);
        b.vertex(0, sky_top, 0, sky_zenith);  // the cap
        b.vertex(x0, sky_top, z0, sky_zenith);
        b.vertex(x1, sky_top, z1, sky_zenith);
    }
    b.end_triangles(g.sky);

    g.ground = b.begin();
    for (int i = 0; i < sky_segments; ++i) {
        double a0 = 2 * pi * i / sky_segments, a1 = 2 * pi * (i + 1) / sky_segments;
        b.vertex(0, ground_height, 0, ground);
        // Uses the same radius, angles and height as the sky's lower edge, so the two meet at the
        // horizon without a gap.
        b.vertex(float(sky_radius * std::sin(a0)), ground_height, float(sky_radius * std::cos(a0)), ground);
        b.vertex(float(sky_radius * std::sin(a1)), ground_height, float(sky_radius * std::cos(a1)), ground);
    }
    b.end_triangles(g.ground);

    g.grid = b.begin();
    // Steps of 25 are exact in float, so the loop reaches 300 itself: 25 positions with two lines
    // each, 50 lines in all.
    for (float p = -grid_extent; p <= grid_extent; p += grid_step) {
        b.vertex(p, grid_height, -grid_extent, grid_line);
        b.vertex(p, grid_height, grid_extent, grid_line);
        b.vertex(-grid_extent, grid_height, p, grid_line);
        b.vertex(grid_extent, grid_height, p, grid_line);
    }
    b.end_lines(g.grid);

    g.even_posts = b.begin();
    for (int k = 0; k < post_count; k += 2)
        b.upright(k * post_spacing_degrees, post_radius, post_half_width, ground_height, post_top, post_color(k));
    b.end_triangles(g.even_posts);

    g.odd_posts = b.begin();
    for (int k = 1; k < post_count; k += 2)
        b.upright(k * post_spacing_degrees, post_radius, post_half_width, ground_height, post_top, post_color(k));
    b.end_triangles(g.odd_posts);

    // Markers stand in front of the posts, narrower and taller.
    g.markers = b.begin();
    for (float azimuth : marker_azimuths)
        b.upright(azimuth, post_radius - 2.0f, 0.25f, ground_height, post_top + 2.0f, marker_color);
    b.end_triangles(g.markers);

    g.btb_object = b.begin();
    // Standing from 5 to 7 high at azimuth 5, this clears the post tops at 4 and falls between
    // posts 0 and 1. The late object mirrors it at -5.
    b.upright(btb_object_azimuth, post_radius - 5.0f, 1.5f, 5.0f, 7.0f, btb_object_color);
    b.end_triangles(g.btb_object);

    g.late_object = b.begin();
    b.upright(late_object_azimuth, post_radius - 5.0f, 1.5f, 5.0f, 7.0f, late_object_color);
    b.end_triangles(g.late_object);
    return g;
}
