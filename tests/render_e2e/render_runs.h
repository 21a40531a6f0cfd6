// What the end-to-end rendering tests share: configurations, the cameras the
// screens should have (worked out from the game's own camera model, not from
// the plugin's code), and readers for the game's observations and pictures.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "camera.h"
#include "simhost/stage_reading.h"

namespace render_e2e {

inline constexpr double pi = 3.14159265358979323846;
inline constexpr double degrees = pi / 180.0;

struct Screen {
    int x = 0, y = 0, w = 0, h = 0, cropx = 0, cropy = 0;
};

struct Switches {
    bool half_rate = false;
    bool half_rate_btb_only = false;
};

// Wraparc.toml for these screens, screen 0 first (the primary, centre one).
inline std::string config_text(const std::vector<Screen>& screens, Switches switches = {})
{
    std::string text = "anti_alias_center_screen_only = true\n";
    text += std::string("side_monitors_half_hz = ") + (switches.half_rate ? "true" : "false") + "\n";
    text += std::string("side_monitors_half_hz_btb_only = ") + (switches.half_rate_btb_only ? "true" : "false") + "\n";
    for (size_t i = 0; i < screens.size(); ++i) {
        const Screen& s = screens[i];
        text += "\n[[screen]]\n";
        if (i == 0)
            text += "primary = true\n";
        text += "x = " + std::to_string(s.x) + "\ny = " + std::to_string(s.y) + "\nw = " + std::to_string(s.w) +
                "\nh = " + std::to_string(s.h) + "\ncropx = " + std::to_string(s.cropx) +
                "\ncropy = " + std::to_string(s.cropy) + "\n";
    }
    return text;
}

// The three screens side by side: screen 1 (it looks left) left of the
// centre, screen 2 right of it, each width wide.
inline std::vector<Screen> side_by_side(int left_x, int width)
{
    return {{left_x + width, 0, 0, 0}, {left_x, 0, 0, 0}, {left_x + 2 * width, 0, 0, 0}};
}

// The game's vertical field of view for its FOV cell, in radians.
inline double vertical_fov(double fov_degrees) { return fov_degrees / (4.0 / 3.0) * degrees; }

// The centre screen's horizontal field of view (radians) at this back-buffer size.
inline double horizontal_fov(double fov_degrees, int width, int height)
{
    return 2.0 * std::atan(std::tan(vertical_fov(fov_degrees) / 2.0) * width / height);
}

// The simhost statement that stands a marker at each edge of a centre
// picture of this horizontal field of view (radians).
inline std::string edge_markers(double hfov_radians)
{
    char text[64];
    double half = hfov_radians / 2 / degrees;
    std::snprintf(text, sizeof text, "markers=%.6f,%.6f", -half, half);
    return text;
}

// cot(v / 2): the vertical scale of a projection for vertical fov v.
inline double vertical_scale(double v) { return 1.0 / std::tan(v / 2.0); }

// The azimuth (degrees, + is right) that screen i looks along when the game
// looks along `yaw`: the side screens turn by the centre's horizontal fov.
inline double look_azimuth(int screen, double yaw, double hfov_radians)
{
    double turn = hfov_radians / degrees;
    return screen == 1 ? yaw - turn : screen == 2 ? yaw + turn : yaw;
}

// The matrices one pass handed to the device, and what the game sent.
struct PassMatrices {
    std::vector<float> view_sent, view, projection_sent, projection;
};

// (frame, pass) -> matrices, from the transform observations.
inline std::map<std::pair<int, int>, PassMatrices> pass_matrices(const SimhostResult& r)
{
    std::map<std::pair<int, int>, PassMatrices> out;
    for (const Json& t : r.of_type("transform")) {
        PassMatrices& m = out[{int(t["frame"].as_int()), int(t["pass"].as_int())}];
        bool view = t["state"].as_int() == 2;
        (view ? m.view_sent : m.projection_sent) = t["sent"].as_floats();
        (view ? m.view : m.projection) = t["device"].as_floats();
    }
    return out;
}

// One upload of shader constants, as sent and as the device holds them after.
struct Upload {
    std::vector<float> sent, device;
    bool found = false;
};

inline Upload upload(const SimhostResult& r, int frame, int pass, int shader, int start)
{
    for (const Json& c : r.of_type("vs_constants"))
        if (c["frame"].as_int() == frame && c["pass"].as_int() == pass && c["shader"].as_int() == shader &&
            c["start"].as_int() == start)
            return {c["sent"].as_floats(), c["device"].as_floats(), true};
    return {};
}

// The screen a frame's pass drew when every screen was drawn: the side
// screens first, in list order, the centre last.
inline int screen_of_pass_index(int pass, int screens) { return (pass + 1) % screens; }

// The yaw (radians) of a view matrix that only turns about the vertical axis:
// GLM's rotation by b has cos b at [0] and sin b at [8] of Direct3D's floats.
inline double view_turn(const std::vector<float>& view) { return std::atan2(view[8], view[0]); }

// Which screen a pass drew, read from the view the device got: the game's own
// turn taken out, 0 for none, 1 for +hfov (left), 2 for -hfov; -1 otherwise.
inline int screen_of_pass(const PassMatrices& m, double hfov_radians)
{
    if (m.view.size() != 16 || m.view_sent.size() != 16)
        return -1;
    double b = view_turn(m.view) - view_turn(m.view_sent);
    b = std::remainder(b, 2 * pi);
    if (std::fabs(b) < 1e-3)
        return 0;
    if (std::fabs(b - hfov_radians) < 1e-3)
        return 1;
    if (std::fabs(b + hfov_radians) < 1e-3)
        return 2;
    return -1;
}

// The screens each frame drew, in pass order; hfov(frame) is the centre's
// horizontal field of view in that frame.
template <typename Hfov>
std::vector<std::vector<int>> screens_per_frame(const SimhostResult& r, Hfov hfov)
{
    std::vector<std::vector<int>> out(r.of_type("frame").size());
    for (const auto& [key, m] : pass_matrices(r))
        if (key.first >= 0 && size_t(key.first) < out.size())
            out[size_t(key.first)].push_back(screen_of_pass(m, hfov(key.first)));
    return out;
}

// Row-vector product p × M for Direct3D's floats.
inline std::vector<double> transform_point(const std::vector<float>& m, double x, double y, double z)
{
    std::vector<double> out(4);
    for (int j = 0; j < 4; ++j)
        out[size_t(j)] = x * m[size_t(j)] + y * m[size_t(4 + j)] + z * m[size_t(8 + j)] + m[size_t(12 + j)];
    return out;
}

inline Matrix as_matrix(const std::vector<float>& v)
{
    Matrix m{};
    for (size_t i = 0; i < 16 && i < v.size(); ++i)
        m[i] = v[i];
    return m;
}

// First row from the top, in column x, that shows the bare ground: the horizon
// there (posts reach below it, so callers take the least over some columns).
inline int ground_row(const SimhostImage& image, int x)
{
    const Rgb8 ground{78, 108, 58};
    for (int y = 0; y < image.height; ++y)
        if (image.at(x, y) == ground)
            return y;
    return -1;
}

inline int horizon_row(const SimhostImage& image, int first_column, int last_column)
{
    int best = -1;
    for (int x = first_column; x <= last_column; ++x) {
        int y = ground_row(image, x);
        if (y >= 0 && (best < 0 || y < best))
            best = y;
    }
    return best;
}

// One screen's image inside a captured picture: where it starts in the
// picture, and which part of its full-size image it shows.
struct ShownImage {
    int left = 0, width = 0;  // picture columns
    int cropx = 0, cropy = 0;
    double look = 0;          // azimuth the screen's camera looks along, degrees
};

// Every post whose column (for the game's camera model at that look and the
// full target size) falls well inside the shown part must stand there on row
// `row` of the full-size image, and no other post may show.
inline void expect_posts_where_the_camera_puts_them(const SimhostImage& image, const ShownImage& shown, int row,
                                                    double fov, int width, int height)
{
    SCOPED_TRACE("image at picture column " + std::to_string(shown.left) + " looking along " +
                 std::to_string(shown.look));
    std::vector<ColourRun> runs;
    for (const ColourRun& run : colour_runs(image, row - shown.cropy, is_post))
        if (run.first >= shown.left && run.last < shown.left + shown.width)
            runs.push_back(run);
    int expected = 0;
    for (int k = 0; k < post_count; ++k) {
        double column = host_column_for_azimuth(k * 10.0, shown.look, fov, width, height) - shown.cropx;
        const ColourRun* found = nullptr;
        for (const ColourRun& run : runs)
            if (post_of(run.colour) == k)
                found = &run;
        if (column < 4 || column > shown.width - 5) {
            if (column < -4 || column > shown.width + 3) {
                EXPECT_EQ(found, nullptr) << "post " << k << " should be out of this image";
            }
            continue;
        }
        ++expected;
        ASSERT_NE(found, nullptr) << "post " << k << " missing near column " << shown.left + column;
        EXPECT_NEAR(found->centre() - shown.left, column, 1.5) << "post " << k;
    }
    EXPECT_GE(int(runs.size()), expected);
}

}  // namespace render_e2e
