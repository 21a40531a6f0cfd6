/*
 * Turns a check report into one SVG document, built up as a string. layout_svg stacks the panels
 * from top to bottom: the composed output, the rendered images, the fan of cameras and, where
 * there is a rig, the monitors from above. Each panel gets the y it starts at and hands back
 * through bottom where it ends, which places the next one. The panels share the canvas width, the
 * margin and a colour per screen index, but each works out its own scale. The small helpers return
 * finished markup and keep no state.
 */
#include "picture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>

#include "core/angles.h"

namespace {

// The drawing's width is fixed, and each panel scales its content to fit; only the height depends
// on the report.
constexpr double canvas_width = 1000;
// Kept free on both sides, which leaves 1000 - 2 * 20 = 960 for content.
constexpr double margin = 20;
// Placed unescaped inside a double-quoted attribute, so it must not contain a double quote.
constexpr const char* font = "DejaVu Sans, Arial, sans-serif";

// The same index gives the same colour in every panel, which is how a reader matches a screen
// across them. Past the fifth screen all are grey; the 5 in the test must follow the length of the
// array.
const char* screen_colour(std::size_t index)
{
    static const char* colours[] = {"#4e79a7", "#f28e2b", "#59a14f", "#b07aa1", "#e15759"};
    return index < 5 ? colours[index] : "#9c9c9c";
}

// One decimal is a tenth of a pixel at this canvas size, enough for coordinates, and keeps the
// file small.
std::string num(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", value);
    return text;
}

// Works in one pass, so the ampersands it adds are not escaped again. Bytes of multi-byte UTF-8
// characters never equal these ASCII ones and pass through whole. The apostrophe is left alone
// because the attributes here use double quotes.
std::string escaped(std::string_view text)
{
    std::string out;
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

// y is the text's baseline, not its top. The text is escaped, but extra is inserted as it stands,
// so it must already be valid attributes.
std::string text_at(double x, double y, double size, std::string_view text, std::string_view extra = "")
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + std::string.
    std::string out = "<text x=\"";
    out += num(x) + "\" y=\"" + num(y) + "\" font-family=\"" + font + "\" font-size=\"" + num(size) + "\"";
    if (!extra.empty()) {
        out += ' ';
        out += extra;
    }
    out += '>';
    out += escaped(text);
    out += "</text>\n";
    return out;
}

std::string rect(const char* cls, double x, double y, double w, double h, std::string_view style,
                 std::string_view extra = "")
{
    std::string out = "<rect class=\"";  // appended piece by piece, as above
    // A negative width or height is an error in SVG, so a rectangle whose edges are reversed is
    // drawn with size 0.
    out += std::string(cls) + "\" x=\"" + num(x) + "\" y=\"" + num(y) + "\" width=\"" + num(std::max(w, 0.0)) +
           "\" height=\"" + num(std::max(h, 0.0)) + "\" " + std::string(style);
    if (!extra.empty()) {
        out += ' ';
        out += extra;
    }
    out += "/>\n";
    return out;
}

// Always shows a sign, so 30 becomes +30.00: a positive yaw turns left, a negative one right.
std::string signed_degrees(double value)
{
    char text[32];
    std::snprintf(text, sizeof text, "%+.2f\u00b0", value);
    return text;
}

// The composed output: the back buffer outlined, each screen where its image lands.
std::string composed_output(const CheckReport& r, double top, double& bottom)
{
    // The box starts as the output itself and grows with each screen, so a screen placed partly
    // outside the output still fits the drawing. The 64-bit type keeps the differences taken below
    // from overflowing.
    int64_t left = 0, right = r.output_width, up = 0, down = r.output_height;
    for (const ScreenReport& s : r.screens) {
        left = std::min<int64_t>(left, s.dest.left);
        right = std::max<int64_t>(right, s.dest.right);
        up = std::min<int64_t>(up, s.dest.top);
        down = std::max<int64_t>(down, s.dest.bottom);
    }
    // At least 1, so that an empty output does not divide by zero.
    double span = double(std::max<int64_t>(right - left, 1));
    double scale = (canvas_width - 2 * margin) / span;
    // Limits the panel to 260 px in height. An output of 5760x1080 gets min(960 / 5760, 260 /
    // 1080) = 0.167 and is 180 px high; a narrow, tall one is held by the second term.
    scale = std::min(scale, 260.0 / double(std::max<int64_t>(down - up, 1)));
    auto px = [&](int64_t x) { return margin + double(x - left) * scale; };
    // The 24 leaves room for the heading, whose baseline is at top + 14.
    auto py = [&](int64_t y) { return top + 24 + double(y - up) * scale; };

    std::string out = text_at(margin, top + 14, 15,
                              "Composed output " + std::to_string(r.output_width) + "x" +
                                  std::to_string(r.output_height) + ", window at (" +
                                  std::to_string(r.window.left) + ", " + std::to_string(r.window.top) + ")",
                              "font-weight=\"bold\"");
    // Drawn before the screens because SVG paints in document order; later it would cover them.
    out += rect("output", px(0), py(0), double(r.output_width) * scale, double(r.output_height) * scale,
                "fill=\"#f4f4f4\" stroke=\"#333333\" stroke-width=\"1.5\" stroke-dasharray=\"6 4\"");
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        double x = px(s.dest.left), y = py(s.dest.top);
        // Widened to 64 bits before subtracting, as the difference of two 32-bit edges may not fit
        // in 32 bits.
        double w = double(int64_t(s.dest.right) - s.dest.left) * scale;
        double h = double(int64_t(s.dest.bottom) - s.dest.top) * scale;
        // Half transparent, so screens that overlap each other or the output's outline stay
        // visible.
        out += rect("screen", x, y, w, h,
                    "fill=\"" + std::string(screen_colour(i)) + "\" fill-opacity=\"0.45\" stroke=\"" +
                        screen_colour(i) + "\" stroke-width=\"2\"",
                    "data-index=\"" + std::to_string(i) + "\"");
        double cx = x + w / 2;
        out += text_at(cx, y + h / 2 - 6, 16, "screen " + std::to_string(i), "text-anchor=\"middle\" font-weight=\"bold\"");
        out += text_at(cx, y + h / 2 + 14, 13, "yaw " + signed_degrees(s.yaw_degrees), "text-anchor=\"middle\"");
        out += text_at(cx, y + h / 2 + 31, 11,
                       "x " + std::to_string(s.screen.x) + ", " + std::to_string(s.screen.w) + "x" +
                           std::to_string(s.screen.h),
                       "text-anchor=\"middle\"");
    }
    bottom = py(down) + 10;
    return out;
}

// Each screen's rendered image (its target: its own size times its render
// scale, all of it shown), drawn to one scale, its place's size outlined.
std::string crops(const CheckReport& r, double top, double& bottom)
{
    // At least 1, because n - 1 on an unsigned 0 would wrap around and the cell width would divide
    // by zero.
    std::size_t n = std::max<std::size_t>(r.screens.size(), 1);
    double gap = 20;
    // Three screens get (960 - 2 * 20) / 3 = 306.7 px each, five get (960 - 4 * 20) / 5 = 176.
    double cell = (canvas_width - 2 * margin - gap * double(n - 1)) / double(n);
    int32_t widest = 1, tallest = 1;
    for (const ScreenReport& s : r.screens) {
        widest = std::max(widest, s.screen.w);
        tallest = std::max(tallest, s.screen.h);
    }
    // One scale for all, taken from the widest screen, so sizes can be compared between cells and
    // none runs into its neighbour. The cap of 300 keeps a single screen from filling the canvas.
    double scale = std::min(cell, 300.0) / double(widest);
    std::string out = text_at(margin, top + 14, 15, "Rendered: each screen's target at its own size and render scale",
                              "font-weight=\"bold\"");
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        double x = margin + double(i) * (cell + gap), y = top + 40;
        double place_w = double(s.screen.w) * scale, place_h = double(s.screen.h) * scale;
        out += rect("rendered", x, y, place_w, place_h, "fill=\"#ffffff\" stroke=\"#555555\" stroke-width=\"1\"",
                    "data-index=\"" + std::to_string(i) + "\"");
        // Converts from target pixels to the screen's own pixels before scaling. A target 3840
        // wide for a 1920 screen, used in full, gives 3840 * 1920 / 3840 = 1920, exactly the
        // outlined place. The lower bound of 1 avoids dividing by zero.
        double shown_w = double(int64_t(s.source.right) - s.source.left) * scale * double(s.screen.w) /
                         double(std::max<uint32_t>(s.target.width, 1));
        double shown_h = double(int64_t(s.source.bottom) - s.source.top) * scale * double(s.screen.h) /
                         double(std::max<uint32_t>(s.target.height, 1));
        out += rect("crop", x, y, shown_w, shown_h,
                    "fill=\"" + std::string(screen_colour(i)) + "\" fill-opacity=\"0.45\" stroke=\"" +
                        screen_colour(i) + "\" stroke-width=\"1.5\"",
                    "data-index=\"" + std::to_string(i) + "\"");
        // With more than three screens the cells are too narrow for the larger type.
        out += text_at(x, y - 6, n > 3 ? 10 : 12,
                       "screen " + std::to_string(i) + ": " + std::to_string(s.target.width) + "x" +
                           std::to_string(s.target.height) + " for " + std::to_string(s.screen.w) + "x" +
                           std::to_string(s.screen.h));
        // Set below the tallest screen, not this one, so that the captions share one line.
        out += text_at(x, y + double(tallest) * scale + 14, 11,
                       "crop " + std::to_string(s.screen.cropx) + ", " + std::to_string(s.screen.cropy));
    }
    bottom = top + 40 + double(tallest) * scale + 22;
    return out;
}

// Seen from above, forward up, left left: each camera's wedge is the part of
// its horizontal view that the crop shows.
std::string camera_fan(const CheckReport& r, double top, double& bottom)
{
    const CheckOptions& o = r.options;
    const double radius = 210;
    // The eye sits so that the top of the arc is 64 px below the panel's start, clear of the
    // heading and of the labels outside the arc.
    const double ex = canvas_width / 2, ey = top + 64 + radius;
    double lowest = ey + 24;  // below the eye's label
    // Angles count from straight up and grow to the left, as yaw does, hence the minus: 90 degrees
    // at length 210 lands at x = 500 - 210 = 290, level with the eye.
    auto x_at = [&](double angle, double length) { return num(ex - length * std::sin(angle)); };
    auto y_at = [&](double angle, double length) { return num(ey - length * std::cos(angle)); };
    auto point = [&](double angle, double length) { return x_at(angle, length) + " " + y_at(angle, length); };
    std::string out = text_at(margin, top + 14, 15,
                              r.rig.on ? std::string("Camera fan from above: the monitors seen from the eye (forward is up)")
                                       : "Camera fan from above at in-game FOV " + num(o.fov) + " (forward is up)",
                              "font-weight=\"bold\"");
    out += "<line x1=\"" + num(ex) + "\" y1=\"" + num(ey) + "\" x2=\"" + num(ex) + "\" y2=\"" +
           num(ey - radius - 15) + "\" stroke=\"#888888\" stroke-dasharray=\"4 3\"/>\n";
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        double yaw = s.yaw_degrees * radians_per_degree;
        double from = 0, to = 0;
        if (r.rig.on) {
            // The monitor's edges seen from the eye, turned further by angle.
            const ScreenGeometry& g = r.rig.geometry[i];
            // The part of the yaw that does not come from where the monitor stands. Zero means the
            // camera looks exactly where the monitor's geometry says.
            double turn = yaw - g.yaw;
            // atan2(x, z) grows to the right, while the fan's angles grow to the left, so it is
            // subtracted. A left edge at x -300, z 600 has -26.57 degrees and gives +26.57 when
            // turn is 0.
            from = turn - std::atan2(g.corners[0].x, g.corners[0].z);
            to = turn - std::atan2(g.corners[1].x, g.corners[1].z);
        } else {
            double vertical = s.vertical_fov_degrees * radians_per_degree;
            // Written as a negation so that a NaN field of view is skipped too.
            if (!(vertical > 0 && vertical < std::numbers::pi) || o.width <= 0)
                continue;
            // The screen's own frustum: its picture's edges from its axis.
            from = yaw - std::atan(s.extents.left);
            // The extents are tangents measured from the camera's axis, so atan turns them into
            // angles. With -1 on the left and 1 on the right, a yaw of 0 gives a wedge from 45 to
            // -45 degrees.
            to = yaw - std::atan(s.extents.right);
        }
        // The left edge must have the larger angle. An empty, reversed or NaN wedge draws nothing,
        // since the arc flags below assume this order.
        if (!(from > to))
            continue;
        // A wedge reaching behind the eye extends the drawing downwards.
        for (double angle : {from, to})
            lowest = std::max(lowest, ey - (radius + 30) * std::cos(angle));
        // A wedge that passes straight behind the eye reaches the full radius downwards, lower
        // than either of its edges: for an edge at 200 degrees the loop above finds only 225 px of
        // the 240.
        if (from > std::numbers::pi || to < -std::numbers::pi)
            lowest = std::max(lowest, ey + radius + 30);
        // From the eye to the left edge, clockwise along the arc to the right edge, and back. The
        // large-arc flag has to be 1 beyond 180 degrees, or SVG would draw the shorter arc on the
        // other side.
        out += "<path class=\"camera\" data-index=\"" + std::to_string(i) + "\" d=\"M " + num(ex) + " " + num(ey) +
               " L " + point(from, radius) + " A " + num(radius) + " " + num(radius) + " 0 " +
               (from - to > std::numbers::pi ? "1" : "0") + " 1 " + point(to, radius) + " Z\" fill=\"" +
               screen_colour(i) + "\" fill-opacity=\"0.35\" stroke=\"" + screen_colour(i) + "\" stroke-width=\"1.5\"/>\n";
        out += "<line x1=\"" + num(ex) + "\" y1=\"" + num(ey) + "\" x2=\"" + x_at(yaw, radius) + "\" y2=\"" +
               y_at(yaw, radius) + "\" stroke=\"" + screen_colour(i) + "\" stroke-width=\"1\"/>\n";
        double label = radius + 14;
        double lx = ex - label * std::sin(yaw), ly = ey - label * std::cos(yaw);
        // Beside the arc: left labels end there, right ones start there.
        const char* anchor = std::sin(yaw) > 0.3 ? "end" : std::sin(yaw) < -0.3 ? "start" : "middle";
        out += text_at(lx, ly + 4, 13, std::to_string(i) + ": " + signed_degrees(s.yaw_degrees),
                       "text-anchor=\"" + std::string(anchor) + "\" fill=\"" + screen_colour(i) +
                           "\" font-weight=\"bold\"");
    }
    // Drawn after the wedges so that they do not cover the point where they all meet.
    out += "<circle cx=\"" + num(ex) + "\" cy=\"" + num(ey) + "\" r=\"4\" fill=\"#222222\"/>\n";
    out += text_at(ex + 8, ey + 16, 11, "eye");
    bottom = lowest;
    return out;
}

// The rig from above, to scale, forward up: each picture in its screen's
// colour, the frames between pictures in grey, the sight lines to the
// pictures' edges, and the eye.
std::string rig_top_view(const CheckReport& r, const ResolvedRig& rig, double top, double& bottom)
{
    const std::size_t n = r.config.screens.size();
    // The centre's frame width, used further down for a screen whose configuration sets none.
    double bezel = r.config.screens.empty() ? 0.0 : rig.screens[0].monitor.bezel_mm.value_or(0.0);
    // Starting at 0 keeps the eye, which is the origin, inside the box even though every monitor
    // stands in front of it.
    double low_x = 0, high_x = 0, low_z = 0, high_z = 0;
    for (std::size_t i = 0; i < n; ++i)
        for (const glm::dvec3& c : rig.geometry[i].corners) {
            low_x = std::min(low_x, c.x);
            high_x = std::max(high_x, c.x);
            low_z = std::min(low_z, c.z);
            high_z = std::max(high_z, c.z);
        }
    double span = std::max(high_x - low_x, 1.0);
    // The smaller of two fits: 960 px across and 300 px in depth. A rig 1700 mm wide and 600 mm
    // deep gets min(0.565, 0.5) = 0.5 px per mm.
    double scale = std::min((canvas_width - 2 * margin) / span, 300.0 / std::max(high_z - low_z, 1.0));
    // ox centres the box on the canvas, and base is the y of the eye's line (z = 0), chosen so
    // that the farthest point falls 40 px below top.
    double ox = canvas_width / 2 - (low_x + high_x) / 2 * scale, base = top + 40 + high_z * scale;
    auto px = [&](double x) { return num(ox + x * scale); };
    auto py = [&](double z) { return num(base - z * scale); };
    auto line = [&](glm::dvec2 a, glm::dvec2 b, const std::string& style) {
        return "<line x1=\"" + px(a.x) + "\" y1=\"" + py(a.y) + "\" x2=\"" + px(b.x) + "\" y2=\"" + py(b.y) + "\" " +
               style + "/>\n";
    };
    std::string out = text_at(margin, top + 14, 15,
                              "The rig from above, to scale (1 mm = " + num(scale) + " px, forward is up)",
                              "font-weight=\"bold\"");
    out += text_at(margin, top + 30, 11,
                   "Each monitor meets its inner neighbour (the centre, or the side monitor between it and the "
                   "centre) at the outer edges of their frames (grey);");
    out += text_at(margin, top + 44, 11,
                   "its mount_angle is its turn toward the eye from that neighbour's plane (dashed), about the "
                   "hinge between the frames.");
    // Makes room for the two caption lines. py holds base by reference, so everything drawn from
    // here on moves down with it; shifting it after the first shape would tear the drawing apart.
    base += 30;
    const std::vector<ScreenConfig>& screens = r.config.screens;
    for (std::size_t i = 0; i < n; ++i) {
        const ScreenGeometry& g = rig.geometry[i];
        // Flattened to a plan: x to the right, and z, the forward direction, as the second
        // coordinate.
        glm::dvec2 left(g.corners[0].x, g.corners[0].z), right(g.corners[1].x, g.corners[1].z);
        for (glm::dvec2 edge : {left, right})
            out += line({0, 0}, edge, "stroke=\"#bbbbbb\" stroke-dasharray=\"3 3\"");
        out += "<line class=\"monitor\" data-index=\"" + std::to_string(i) + "\" x1=\"" + px(left.x) + "\" y1=\"" +
               py(left.y) + "\" x2=\"" + px(right.x) + "\" y2=\"" + py(right.y) + "\" stroke=\"" + screen_colour(i) +
               "\" stroke-width=\"5\"/>\n";
        // The centre has no inner neighbour and so neither a hinge nor a mount angle.
        if (i == 0)
            continue;
        // The frames: the inner neighbour's from its picture to the hinge, this
        // one's from the hinge to its picture; the mount angle between their planes.
        bool on_right = rig_side(screens, i) == RigSide::right;
        // Stays 0, the centre, unless another screen on the same side ranks exactly one step
        // further in. With five screens an outer monitor thus hangs on the inner one of its side.
        std::size_t inner = 0;
        for (std::size_t j = 1; j < n; ++j)
            if (rig_side(screens, j) == rig_side(screens, i) && rig_rank(screens, j) + 1 == rig_rank(screens, i))
                inner = j;
        const ScreenGeometry& in = rig.geometry[inner];
        // Corner 0 is the left edge and 1 the right, so on the right side the neighbour's touching
        // edge is 1, and on the left side 0.
        glm::dvec2 in_from(in.corners[on_right ? 0 : 1].x, in.corners[on_right ? 0 : 1].z);
        glm::dvec2 in_edge(in.corners[on_right ? 1 : 0].x, in.corners[on_right ? 1 : 0].z);
        glm::dvec2 outward = glm::normalize(in_edge - in_from);
        double in_bezel = screens[inner].monitor.bezel_mm.value_or(bezel);
        // The neighbour's frame carried on in its own plane. A centre 600 mm wide at 600 mm with a
        // 10 mm frame has its right edge at (300, 600) and the hinge at (310, 600).
        glm::dvec2 hinge = in_edge + in_bezel * outward;
        glm::dvec2 own_edge = on_right ? left : right, own_far = on_right ? right : left;
        std::string frame = "class=\"frame\" stroke=\"#444444\" stroke-width=\"5\"";
        out += line(in_edge, hinge, frame);
        out += line(hinge, own_edge, frame);
        // The neighbour's plane carried on past the hinge, and the arc to this monitor's.
        double reach = 0.3 * glm::length(own_far - own_edge);
        // Points from the hinge along this monitor's plane, away from the neighbour. It needs a
        // picture wider than 0, because a zero vector cannot be normalised.
        glm::dvec2 along = glm::normalize(own_far - own_edge);
        out += line(hinge, hinge + reach * outward, "class=\"plane\" stroke=\"#888888\" stroke-dasharray=\"5 3\"");
        glm::dvec2 a = hinge + 0.8 * reach * outward, b = hinge + 0.8 * reach * along;
        // The sign of the cross product tells which way the arc bends. On the right, outward (1,
        // 0) and a monitor turned toward the eye give a negative value, which is clockwise on
        // screen and so SVG's sweep flag 1.
        bool sweep = (outward.x * along.y - outward.y * along.x) < 0;
        out += "<path class=\"mount\" data-index=\"" + std::to_string(i) + "\" d=\"M " + px(a.x) + " " + py(a.y) +
               " A " + num(0.8 * reach * scale) + " " + num(0.8 * reach * scale) + " 0 0 " + (sweep ? "1" : "0") + " " +
               px(b.x) + " " + py(b.y) + "\" fill=\"none\" stroke=\"" + screen_colour(i) + "\" stroke-width=\"1.5\"/>\n";
        // Halfway between the two planes and a little beyond the arc, which lies at 0.8 of reach.
        glm::dvec2 label = hinge + reach * glm::normalize(outward + along);
        // Repeats the sums of px and py because text_at wants numbers, while those return
        // formatted text.
        out += text_at(ox + label.x * scale, base - label.y * scale, 11,
                       num(g.mount_angle * 180.0 / std::numbers::pi) + "\u00b0 from " + std::to_string(inner),
                       std::string("class=\"mount-label\" text-anchor=\"") + (on_right ? "start" : "end") +
                           "\" fill=\"" + screen_colour(i) + "\"");
    }
    out += "<circle class=\"eye\" cx=\"" + px(0) + "\" cy=\"" + py(0) + "\" r=\"4\" fill=\"#222222\"/>\n";
    out += text_at(ox + 8, base + 16, 11, "eye");
    // low_z is at most 0, so this lies at least 24 px below the eye and leaves room for its label.
    bottom = base - low_z * scale + 24;
    return out;
}

}  // namespace

// measured may be null and counts only when the report's own rig is not on; with neither, the last
// panel is left out.
std::string layout_svg(const CheckReport& report, const ResolvedRig* measured)
{
    double y = margin, next = 0;
    std::string body = composed_output(report, y, next);
    y = next + 20;
    body += crops(report, y, next);
    y = next + 20;
    body += camera_fan(report, y, next);
    const ResolvedRig* monitors = report.rig.on ? &report.rig : measured;
    if (monitors != nullptr) {
        y = next + 20;
        body += rig_top_view(report, *monitors, y, next);
    }
    double height = next + margin;
    // The head is put together last because the height is known only once every panel has reported
    // its end.
    std::string head = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                       "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"" + num(canvas_width) + "\" height=\"" +
                       num(height) + "\" viewBox=\"0 0 " + num(canvas_width) + " " + num(height) + "\">\n";
    // The file name comes from the command line and may hold characters such as an ampersand that
    // would break the XML.
    head += "<title>" + escaped("Wraparc layout of " + report.file) + "</title>\n";
    head += "<rect x=\"0\" y=\"0\" width=\"" + num(canvas_width) + "\" height=\"" + num(height) +
            "\" fill=\"#ffffff\"/>\n";
    return head + body + "</svg>\n";
}
