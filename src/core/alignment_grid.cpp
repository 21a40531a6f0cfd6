#include "core/alignment_grid.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "core/angles.h"
#include "core/overlay_font.h"

namespace {

constexpr double degrees = radians_per_degree;
constexpr double elevation_limit = 85.0;   // lines stop short of the poles, where azimuths meet
constexpr double azimuth_sample = 2.0;     // degrees between the points of an elevation line
constexpr double elevation_sample = 5.0;   // and of an azimuth line: where it leaves the camera's front
constexpr uint32_t panel_colour = 0xB0000000u;

// Liang-Barsky: the part of a-b inside the box, if any.
bool clip_segment(glm::dvec2& a, glm::dvec2& b, double left, double top, double right, double bottom)
{
    double t0 = 0.0, t1 = 1.0;
    glm::dvec2 d = b - a;
    const double p[4] = {-d.x, d.x, -d.y, d.y};
    const double q[4] = {a.x - left, right - a.x, a.y - top, bottom - a.y};
    for (int i = 0; i < 4; ++i) {
        if (p[i] == 0.0) {
            if (q[i] < 0.0)
                return false;
            continue;
        }
        double t = q[i] / p[i];
        if (p[i] < 0.0)
            t0 = std::max(t0, t);
        else
            t1 = std::min(t1, t);
        if (t0 > t1)
            return false;
    }
    // An end inside stays as it was, to the bit: a joint's two quads share it.
    glm::dvec2 start = t0 > 0.0 ? a + t0 * d : a;
    if (t1 < 1.0)
        b = a + t1 * d;
    a = start;
    return true;
}

// Half a line's width across the segment a-b, to its left.
std::optional<glm::dvec2> half_normal(glm::dvec2 a, glm::dvec2 b, double width)
{
    glm::dvec2 along = b - a;
    double length = glm::length(along);
    if (length < 1e-9)
        return std::nullopt;
    return glm::dvec2(-along.y, along.x) * (width / 2 / length);
}

// The quad of a-b whose ends are offset by at_a and at_b (each half a line's
// width across, or a joint's mitre), clipped; a clipped end is cut square.
void add_segment(glm::dvec2 a, glm::dvec2 b, glm::dvec2 at_a, glm::dvec2 at_b, double width, const PixelRect& box,
                 uint32_t colour, OverlayVertices& out)
{
    // A margin of a line's width, so the scissor rectangle, not this clip, cuts a line's end.
    double m = thick_line_px;
    glm::dvec2 from = a, to = b;
    if (!clip_segment(from, to, box.left - m, box.top - m, box.right + m, box.bottom + m))
        return;
    std::optional<glm::dvec2> square = half_normal(from, to, width);
    if (!square)
        return;
    if (from != a)
        at_a = *square;
    if (to != b)
        at_b = *square;
    out.quad(from - at_a, to - at_b, to + at_b, from + at_a, colour);
}

void add_segment(glm::dvec2 a, glm::dvec2 b, double width, const PixelRect& box, uint32_t colour,
                 OverlayVertices& out)
{
    if (std::optional<glm::dvec2> normal = half_normal(a, b, width))
        add_segment(a, b, *normal, *normal, width, box, colour, out);
}

// Where two segments of a line meet, both quads end on the same mitre: a
// joint of two square ends would leave a wedge open on its outer side, a
// pixel missing from a thin line. Sharp joints (never on the grid's gentle
// curves) keep square ends.
glm::dvec2 joint_offset(const glm::dvec2& in_normal, const glm::dvec2& out_normal)
{
    glm::dvec2 sum = in_normal + out_normal;
    double half = glm::length(in_normal);
    if (glm::length(sum) < 1e-12)
        return out_normal;
    glm::dvec2 mitre = glm::normalize(sum);
    double k = glm::dot(mitre, in_normal) / half;
    return k > 0.5 ? mitre * (half / k) : out_normal;
}

// A polyline through the points of one line, broken behind the camera.
template <typename PointAt>
void add_line(int samples, PointAt point_at, double width, const PixelRect& box, uint32_t colour,
              OverlayVertices& out)
{
    std::optional<glm::dvec2> previous = point_at(0), current = samples >= 1 ? point_at(1) : std::nullopt;
    std::optional<glm::dvec2> incoming;  // the normal of the segment that ends at previous
    for (int i = 1; i <= samples; ++i) {
        std::optional<glm::dvec2> next = i < samples ? point_at(i + 1) : std::nullopt;
        std::optional<glm::dvec2> normal = previous && current ? half_normal(*previous, *current, width)
                                                               : std::nullopt;
        if (normal) {
            std::optional<glm::dvec2> outgoing = next ? half_normal(*current, *next, width) : std::nullopt;
            glm::dvec2 at_start = incoming ? joint_offset(*incoming, *normal) : *normal;
            glm::dvec2 at_end = outgoing ? joint_offset(*normal, *outgoing) : *normal;
            add_segment(*previous, *current, at_start, at_end, width, box, colour, out);
        }
        incoming = normal;
        previous = current;
        current = next;
    }
}

// A line that is straight on the picture (the projection of a great circle
// through the zenith): one segment for each run of points before the camera.
template <typename PointAt>
void add_straight_line(int samples, PointAt point_at, double width, const PixelRect& box, uint32_t colour,
                       OverlayVertices& out)
{
    std::optional<glm::dvec2> first, last;
    for (int i = 0; i <= samples + 1; ++i) {
        std::optional<glm::dvec2> next = i <= samples ? point_at(i) : std::nullopt;
        if (next) {
            if (!first)
                first = next;
            last = next;
            continue;
        }
        if (first && *last != *first)
            add_segment(*first, *last, width, box, colour, out);
        first.reset();
    }
}

}  // namespace

void OverlayVertices::quad(glm::dvec2 a, glm::dvec2 b, glm::dvec2 c, glm::dvec2 d, uint32_t colour)
{
    if (count + 6 > capacity) {
        overflowed = true;
        return;
    }
    auto v = [&](glm::dvec2 p) { data[count++] = {float(p.x), float(p.y), 0.0f, 1.0f, colour}; };
    v(a), v(b), v(c), v(a), v(c), v(d);
}

void OverlayVertices::rect(double left, double top, double right, double bottom, uint32_t colour)
{
    // Pixel centres sit on whole numbers: the edges half a pixel before them.
    quad({left - 0.5, top - 0.5}, {right - 0.5, top - 0.5}, {right - 0.5, bottom - 0.5}, {left - 0.5, bottom - 0.5},
         colour);
}

std::optional<glm::dvec2> grid_point(const glm::mat4& camera, const ScreenMapping& mapping, double azimuth,
                                     double elevation)
{
    double a = azimuth * degrees, e = elevation * degrees;
    // A direction, w = 0: where the farthest scenery lands, the camera's shift aside.
    glm::dvec4 direction(std::cos(e) * std::sin(a), std::sin(e), std::cos(e) * std::cos(a), 0.0);
    glm::dvec4 clip = glm::dmat4(camera) * direction;
    if (clip.w <= 1e-9)
        return std::nullopt;
    // Direct3D's viewport: -1 .. 1 onto the target, pixel centres on whole numbers.
    double tx = (clip.x / clip.w + 1.0) * 0.5 * mapping.target_width;
    double ty = (1.0 - clip.y / clip.w) * 0.5 * mapping.target_height;
    const PixelRect& s = mapping.source;
    const PixelRect& d = mapping.dest;
    double sx = s.right > s.left ? double(d.right - d.left) / double(s.right - s.left) : 1.0;
    double sy = s.bottom > s.top ? double(d.bottom - d.top) / double(s.bottom - s.top) : 1.0;
    // The copy maps pixel centres: centre i of the source onto d + (i - s + 0.5) * scale - 0.5.
    return glm::dvec2(d.left + (tx - s.left + 0.5) * sx - 0.5, d.top + (ty - s.top + 0.5) * sy - 0.5);
}

void add_grid(const glm::mat4& camera, const ScreenMapping& mapping, OverlayVertices& out)
{
    const PixelRect& box = mapping.dest;
    int lines = int(std::lround(180.0 / grid_spacing_degrees));
    int rows = int(std::lround(elevation_limit / grid_spacing_degrees));
    for (int k = -lines; k < lines; ++k) {
        double azimuth = k * grid_spacing_degrees;
        double width = k % thick_every == 0 ? thick_line_px : thin_line_px;
        int samples = int(std::lround(2 * elevation_limit / elevation_sample));
        add_straight_line(
            samples, [&](int i) { return grid_point(camera, mapping, azimuth, -elevation_limit + i * elevation_sample); },
            width, box, azimuth_line_colour, out);
    }
    for (int k = -rows; k <= rows; ++k) {
        double elevation = k * grid_spacing_degrees;
        double width = k % thick_every == 0 ? thick_line_px : thin_line_px;
        int samples = int(std::lround(360.0 / azimuth_sample));
        add_line(samples, [&](int i) { return grid_point(camera, mapping, -180.0 + i * azimuth_sample, elevation); },
                 width, box, elevation_line_colour, out);
    }
}

double add_text(std::string_view text, double left, double top, int scale, uint32_t colour, OverlayVertices& out)
{
    double pad = scale * 2;
    double right = left + (text_width(text) + 4) * scale;
    out.rect(left, top, right, top + (glyph_height + 4) * scale, panel_colour);
    double x0 = left + pad, y0 = top + pad;
    for (std::size_t i = 0; i < text.size(); ++i) {
        double gx = x0 + double(i) * glyph_advance * scale;
        for (int row = 0; row < glyph_height; ++row) {
            uint8_t bits = glyph_row(text[i], row);
            // One rectangle per run of lit pixels in the row.
            for (int col = 0; col < glyph_width;) {
                if ((bits & (0x10 >> col)) == 0) {
                    ++col;
                    continue;
                }
                int end = col;
                while (end < glyph_width && (bits & (0x10 >> end)) != 0)
                    ++end;
                out.rect(gx + col * scale, y0 + row * scale, gx + end * scale, y0 + (row + 1) * scale, colour);
                col = end;
            }
        }
    }
    return right;
}
