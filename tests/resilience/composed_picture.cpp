/*
 * Judges a captured picture of several screens by its pixels and returns each mismatch as text, so
 * one run can report several faults at once. The size is checked first, then posts along one row,
 * the HUD's middle pixel on each screen and, on request, the absence of the BTB object. Expected
 * post columns come from the game's camera model turned by each screen's share of the horizontal
 * field of view. An empty fault list is what becomes a gtest success.
 */
#include "resilience/composed_picture.h"

#include <cmath>
#include <cstdlib>

#include "camera.h"
#include "simhost/stage_reading.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double column_tolerance = 1.5;  // pixels; a post is about three wide

// The side cameras turn by one screen's horizontal field of view, so the
// pictures join at the seams.
double screen_turn_degrees(double fov_degrees, int w, int h)
{
    // The FOV cell is 4/3 of the vertical angle: 75 gives 56.25 degrees, and at 640x360 a turn of
    // about 87.1.
    double v = fov_degrees / (4.0 / 3.0) * pi / 180.0;
    return 2.0 * std::atan(std::tan(v * 0.5) * double(w) / double(h)) * 180.0 / pi;
}

// Ranges are half-open, so a column on a seam belongs to the screen on its right; null means no
// screen holds it.
const ShownScreen* screen_at(const std::vector<ShownScreen>& screens, double column)
{
    for (const ShownScreen& s : screens)
        if (column >= s.left && column < s.left + s.width)
            return &s;
    return nullptr;
}

}  // namespace

std::vector<ShownScreen> three_side_by_side(int w)
{
    return {{0, w, -1}, {w, w, 0}, {2 * w, w, 1}};
}

std::vector<std::string> picture_faults(const SimhostImage& image, const std::vector<ShownScreen>& screens,
                                        int w, int h, double fov_degrees, bool btb_object_hidden)
{
    std::vector<std::string> faults;
    int total = 0;
    for (const ShownScreen& s : screens)
        total = std::max(total, s.left + s.width);
    if (image.width != total || image.height != h) {
        faults.push_back("picture is " + std::to_string(image.width) + "x" + std::to_string(image.height) +
                         ", expected " + std::to_string(total) + "x" + std::to_string(h));
        // The rows, columns and offsets below assume this size, so nothing more is judged.
        return faults;
    }
    // With h = 360 this is 180 - 10 = row 170.
    int row = h / 2 - h / 36;  // just above the horizon: posts against the sky
    double turn = screen_turn_degrees(fov_degrees, w, h);
    std::vector<int> posts_seen(screens.size(), 0);
    for (const ColourRun& run : colour_runs(image, row, is_post)) {
        const ShownScreen* s = screen_at(screens, run.centre());
        if (s == nullptr)
            continue;
        if (run.first == s->left || run.last == s->left + s->width - 1)
            continue;  // cut by the screen's edge: its centre moved
        // s points into the screens vector, so the difference is its index; cut posts were skipped
        // and don't count.
        ++posts_seen[size_t(s - screens.data())];
        double azimuth = post_spacing_degrees * post_of(run.colour);
        double expected = s->left + host_column_for_azimuth(azimuth, s->turn * turn, fov_degrees, w, h);
        if (std::abs(run.centre() - expected) > column_tolerance)
            faults.push_back("post at azimuth " + std::to_string(int(azimuth)) + " in column " +
                             std::to_string(run.centre()) + ", expected " + std::to_string(expected));
    }
    // The loop above judges only posts it finds, so a blank screen would pass without this
    // minimum.
    for (size_t i = 0; i < screens.size(); ++i)
        if (posts_seen[i] < 3)
            faults.push_back("screen at column " + std::to_string(screens[i].left) + " shows " +
                             std::to_string(posts_seen[i]) + " posts");
    int hud_x = (hud_left + hud_right) / 2, hud_y = (hud_top + hud_bottom) / 2;
    // Fails both ways: a HUD on a turned screen, or none on the unturned one.
    for (const ShownScreen& s : screens) {
        bool hud = is(image.at(s.left + hud_x, hud_y), hud_color);
        if (hud != (s.turn == 0))
            faults.push_back(std::string("HUD ") + (hud ? "on" : "missing from") + " the screen at column " +
                             std::to_string(s.left));
    }
    if (btb_object_hidden) {
        for (int y = 0; y < image.height; ++y)
            for (int x = 0; x < image.width; ++x)
                if (is(image.at(x, y), btb_object_color)) {
                    faults.push_back("the BTB object shows at " + std::to_string(x) + "," + std::to_string(y));
                    // One visible pixel is enough; going on would add a fault for every further
                    // one.
                    return faults;
                }
    }
    return faults;
}

std::string describe_faults(const std::vector<std::string>& faults)
{
    std::string text;
    for (const std::string& f : faults)
        text += "\n  " + f;
    return text;
}

::testing::AssertionResult picture_right(const SimhostResult& r, const std::vector<ShownScreen>& screens, int w,
                                         int h, double fov_degrees, bool btb_object_hidden)
{
    std::vector<std::string> faults = picture_faults(r.image, screens, w, h, fov_degrees, btb_object_hidden);
    if (faults.empty())
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << describe_faults(faults) << "\n" << r.folder;
}
