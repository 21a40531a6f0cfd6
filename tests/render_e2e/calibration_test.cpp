// Live calibration in the simulated game, its keys pressed through the
// system's input: the overlay's lines where each screen's projection puts
// them (a rig's worked out here from the measurements alone, a plain file's
// from the game's own camera model), a key moving them on its side only, an
// elevation line's jump at a seam for a wrong bezel, each key's effect on the
// saved file, a failed save, undo, the foreground rule, keys from the file,
// and the game seeing every key it reads.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>

#include "render_runs.h"

namespace {

using namespace render_e2e;

constexpr int width = 640, height = 360;
constexpr double picture_w = 597.0, picture_h = 335.8, distance = 650.0, true_bezel = 10.0;

const Rgb8 cyan{64, 224, 255}, green{64, 255, 64};  // the overlay's azimuth and elevation lines

// The demo's rig: the side monitors turned 45 degrees; frames of `bezel` mm.
std::string rig_file(double bezel = true_bezel, const std::string& extra = "")
{
    char centre[200];
    std::snprintf(centre, sizeof centre, "width_mm = 597\nheight_mm = 335.8\nbezel_mm = %g\n", bezel);
    return "side_monitors_half_hz = false\n\n[rig]\neye_distance = 650\n\n[[screen]]\nprimary = true\nx = 640\n" +
           std::string(centre) + "\n[[screen]]\nx = 0\nmount_angle = 45\n\n[[screen]]\nx = 1280\nmount_angle = 45\n" +
           extra;
}

// A picture seen from above: its left edge as the eye sees it and the
// direction along it, in eye space (x right, z forward), mm.
struct Picture {
    double left_x, left_z, ux, uz;
};

// The hinge at the centre picture's edge plus its frame; the side picture a
// frame further on, turned toward the driver by `mount` degrees about it.
Picture monitor(int screen, double mount, double bezel)
{
    double t = mount * degrees;
    if (screen == 0)
        return {-picture_w / 2, distance, 1.0, 0.0};
    if (screen == 2) {
        double hinge = picture_w / 2 + bezel;
        return {hinge + bezel * std::cos(t), distance - bezel * std::sin(t), std::cos(t), -std::sin(t)};
    }
    double hinge = -picture_w / 2 - bezel, outer = bezel + picture_w;
    return {hinge - outer * std::cos(t), distance - outer * std::sin(t), std::cos(t), std::sin(t)};
}

// The column (pixel centres) where the ray at azimuth meets the picture; none when it misses.
std::optional<double> rig_column(const Picture& p, double azimuth)
{
    double sa = std::sin(azimuth * degrees), ca = std::cos(azimuth * degrees);
    double det = p.ux * ca - p.uz * sa;
    double lambda = (p.ux * p.left_z - p.uz * p.left_x) / det;
    double s = (sa * p.left_z - ca * p.left_x) / det;
    if (lambda <= 0 || s < 0 || s > picture_w)
        return std::nullopt;
    return s / picture_w * width - 0.5;
}

// The row (pixel centres) of the elevation line in column `column` of the picture.
double rig_row(const Picture& p, double column, double elevation)
{
    double s = (column + 0.5) / width * picture_w;
    double reach = std::hypot(p.left_x + s * p.ux, p.left_z + s * p.uz);  // eye to the column, from above
    return (0.5 - reach * std::tan(elevation * degrees) / picture_h) * height - 0.5;
}

const int slot_left[3] = {width, 0, 2 * width};  // screen -> its first column in the picture

// Runs of the colour along row y.
std::vector<ColourRun> runs_of(const SimhostImage& image, int y, Rgb8 colour)
{
    return colour_runs(image, y, [&](Rgb8 c) { return c == colour; });
}

// The middle row of the colour's run in column x nearest to `near`; none within 20 rows.
std::optional<double> row_of(const SimhostImage& image, int x, Rgb8 colour, double near)
{
    std::optional<double> best;
    for (int y = std::max(0, int(near) - 20); y < std::min(image.height, int(near) + 21); ++y) {
        if (!(image.at(x, y) == colour))
            continue;
        int last = y;
        while (last + 1 < image.height && image.at(x, last + 1) == colour)
            ++last;
        double middle = (y + last) / 2.0;
        if (!best || std::fabs(middle - near) < std::fabs(*best - near))
            best = middle;
        y = last;
    }
    return best;
}

// Every azimuth line the screen should show is a cyan run within 1 px of
// where column_of puts it, on one of some rows below the horizon.
template <typename ColumnOf>
void expect_azimuth_lines(const SimhostImage& image, int screen, ColumnOf column_of)
{
    SCOPED_TRACE("screen " + std::to_string(screen));
    int found = 0;
    for (int k = -36; k < 36; ++k) {
        std::optional<double> column = column_of(k * 5.0);
        if (!column || *column < 3 || *column > width - 4)
            continue;
        double want = slot_left[screen] + *column;
        bool seen = false;
        for (int y : {300, 290, 320, 335}) {  // an elevation line may cross one of them
            for (const ColourRun& run : runs_of(image, y, cyan))
                seen = seen || std::fabs(run.centre() - want) <= 1.0;
        }
        EXPECT_TRUE(seen) << "no line at azimuth " << k * 5 << " near column " << want;
        ++found;
    }
    EXPECT_GE(found, 6);
}

// One run; again (up to three times) when the keyboard was taken, unless
// the scenario gives it away itself.
SimhostResult run_game(const std::string& name, const std::string& config, std::vector<std::string> statements,
                       bool keyboard_elsewhere = false)
{
    SimhostRun run;
    run.name = name;
    run.config = config;
    run.statements = std::move(statements);
    SimhostResult r = keyboard_elsewhere ? run_simhost(run) : run_simhost_pressing_keys(run);
    EXPECT_TRUE(keyboard_elsewhere || !keyboard_taken(r)) << name << ": the game never kept the keyboard";
    return r;
}

bool has_colour(const SimhostImage& image, Rgb8 colour, int top = 0, int bottom = -1)
{
    for (int y = top; y < (bottom < 0 ? image.height : bottom); ++y)
        for (int x = 0; x < image.width; ++x)
            if (image.at(x, y) == colour)
                return true;
    return false;
}

TEST(Calibration, OverlayLinesLandWhereEachScreensProjectionPutsThem)
{
    const struct {
        const char* name;
        std::vector<std::string> keys;
        double left_mount;  // as tuned
    } cases[] = {
        {"rig", {"@1:tap=ctrl+f9"}, 45.0},
        // A coarse step turns the left monitor 1 degree further: its lines move, the others stay.
        {"rig_tuned", {"@1:tap=ctrl+f9", "@3:tap=ctrl+shift+add"}, 46.0},
    };
    std::vector<SimhostImage> images;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::string> statements = {"frames=6", "resolution=640x360"};
        statements.insert(statements.end(), c.keys.begin(), c.keys.end());
        SimhostResult r = run_game(c.name, rig_file(), statements);
        ASSERT_TRUE(r.ok()) << r.describe();
        ASSERT_EQ(r.image.width, 3 * width);
        images.push_back(r.image);
        for (int screen = 0; screen < 3; ++screen) {
            Picture p = monitor(screen, screen == 1 ? c.left_mount : 45.0, true_bezel);
            expect_azimuth_lines(r.image, screen, [&](double a) { return rig_column(p, a); });
        }
        if (c.left_mount != 45.0) {
            // The step moves the left screen's lines by a few pixels: the prediction tells them apart.
            double moved = 0;
            for (double a = -90; a < -20; a += 5) {
                std::optional<double> before = rig_column(monitor(1, 45.0, true_bezel), a);
                std::optional<double> after = rig_column(monitor(1, c.left_mount, true_bezel), a);
                if (before && after)
                    moved = std::max(moved, std::fabs(*after - *before));
            }
            EXPECT_GE(moved, 3.0);
        }
    }
    // Not at all on the centre: its picture, lines and text alike, is the same pixel for pixel.
    int changed = 0;
    for (int y = 0; y < height; ++y)
        for (int x = width; x < 2 * width; ++x)
            changed += !(images[0].at(x, y) == images[1].at(x, y));
    EXPECT_EQ(changed, 0);

    // A plain file: the side cameras turned by the centre's field of view.
    SimhostResult r = run_game("plain", config_text(side_by_side(0, width)),
                               {"frames=4", "resolution=640x360", "@1:tap=ctrl+f9"});
    ASSERT_TRUE(r.ok()) << r.describe();
    double hfov = horizontal_fov(75.0, width, height);
    for (int screen = 0; screen < 3; ++screen) {
        double look = look_azimuth(screen, 0.0, hfov);
        expect_azimuth_lines(r.image, screen, [&](double a) -> std::optional<double> {
            double column = host_column_for_azimuth(a, look, 75.0, width, height);
            return column < 0 ? std::nullopt : std::optional<double>(column);
        });
    }
}

TEST(Calibration, ElevationLinesJumpAtTheSeamsByTheBezelError)
{
    // The monitors have 10 mm frames; the file says 10, then 40.
    const double elevation = -10.0, wrong_bezel = 40.0;
    SimhostResult right = run_game("bezel_right", rig_file(), {"frames=4", "@1:tap=ctrl+f9"});
    SimhostResult wrong = run_game("bezel_wrong", rig_file(wrong_bezel), {"frames=4", "@1:tap=ctrl+f9"});
    ASSERT_TRUE(right.ok()) << right.describe();
    ASSERT_TRUE(wrong.ok()) << wrong.describe();
    // The side pictures' inner columns, and the centre's edges beside them.
    const struct {
        int screen;
        int column;  // in the screen's picture
    } seams[] = {{1, width - 3}, {2, 2}, {0, 2}, {0, width - 3}};
    for (const auto& s : seams) {
        SCOPED_TRACE("screen " + std::to_string(s.screen) + " column " + std::to_string(s.column));
        double truth = rig_row(monitor(s.screen, 45.0, true_bezel), s.column, elevation);
        double modelled = rig_row(monitor(s.screen, 45.0, wrong_bezel), s.column, elevation);
        int x = slot_left[s.screen] + s.column;
        std::optional<double> seen_right = row_of(right.image, x, green, truth);
        std::optional<double> seen_wrong = row_of(wrong.image, x, green, modelled);
        ASSERT_TRUE(seen_right && seen_wrong);
        EXPECT_NEAR(*seen_right, truth, 1.0) << "a matching file: the line where the eye sees it";
        EXPECT_NEAR(*seen_wrong - truth, modelled - truth, 1.0) << "the jump the wrong bezel makes";
        if (s.screen == 0) {
            EXPECT_EQ(*seen_wrong, *seen_right) << "the centre's camera has no frame in it";
        } else {
            EXPECT_GE(std::fabs(modelled - truth), 1.0) << "a jump the eye sees";
        }
    }
    // Along the lines the error is larger: the azimuth lines stand where the
    // file's monitors would have them, tens of pixels off.
    double off = 0;
    for (int screen : {1, 2}) {
        Picture modelled = monitor(screen, 45.0, wrong_bezel), truth = monitor(screen, 45.0, true_bezel);
        expect_azimuth_lines(wrong.image, screen, [&](double a) { return rig_column(modelled, a); });
        for (double a = -90; a <= 90; a += 5) {
            std::optional<double> m = rig_column(modelled, a), t = rig_column(truth, a);
            if (m && t)
                off = std::max(off, std::fabs(*m - *t));
        }
    }
    EXPECT_GE(off, 20.0);
}

// Keys tapped two frames apart (a tap lets go at the next frame), then Save.
std::vector<std::string> tapping(const std::vector<std::string>& keys)
{
    std::vector<std::string> statements = {"@1:tap=ctrl+f9"};
    int frame = 3;
    for (const std::string& key : keys) {
        std::string tap = "@";
        tap += std::to_string(frame) + ":tap=" + key;
        statements.push_back(tap);
        frame += 2;
    }
    std::string frames = "frames=";  // built piece by piece: GCC 12 warns falsely (-Wrestrict) on "..." + std::string
    frames += std::to_string(frame + 1);
    statements.insert(statements.begin(), frames);
    return statements;
}

std::string replaced(std::string text, const std::string& from, const std::string& to)
{
    std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return text;
}

TEST(Calibration, EachKeyChangesItsValueAndSaveWritesItInPlace)
{
    const std::string rig = rig_file();
    const std::string plain = config_text(side_by_side(0, width));
    const struct {
        const char* name;
        std::string file;
        std::vector<std::string> keys;
        std::string saved;  // the file afterwards
    } cases[] = {
        {"fine_up", rig, {"ctrl+add", "ctrl+f11"}, replaced(rig, "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 45.1\n")},
        {"coarse_up", rig, {"ctrl+shift+add", "ctrl+f11"}, replaced(rig, "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 46.0\n")},
        {"fine_down", rig, {"ctrl+subtract", "ctrl+f11"}, replaced(rig, "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 44.9\n")},
        {"coarse_down", rig, {"ctrl+shift+subtract", "ctrl+f11"}, replaced(rig, "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 44.0\n")},
        {"next_bezel", rig, {"ctrl+pagedown", "ctrl+add", "ctrl+f11"},
         replaced(rig, "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 45\nbezel_mm = 10.5\n")},
        {"right_mount", rig, {"ctrl+pagedown", "ctrl+pagedown", "ctrl+shift+subtract", "ctrl+f11"},
         replaced(rig, "x = 1280\nmount_angle = 45\n", "x = 1280\nmount_angle = 44.0\n")},
        {"previous_eye_y", rig, {"ctrl+pageup", "ctrl+shift+add", "ctrl+f11"},
         replaced(rig, "eye_distance = 650\n", "eye_distance = 650\neye_y = 10.0\n")},
        {"undo", rig, {"ctrl+shift+add", "ctrl+pagedown", "ctrl+add", "ctrl+f8", "ctrl+f11"}, rig},
        {"plain_angle", plain, {"ctrl+add", "ctrl+f11"},
         replaced(plain, "x = 0\ny = 0\nw = 0\nh = 0\ncropx = 0\ncropy = 0\n",
                  "x = 0\ny = 0\nw = 0\nh = 0\ncropx = 0\ncropy = 0\nangle = 0.1\n")},
        {"plain_fov", plain, {"ctrl+pageup", "ctrl+shift+add", "ctrl+f11"},
         replaced(plain, "x = 640\ny = 0\nw = 0\nh = 0\ncropx = 0\ncropy = 0\n",
                  "x = 640\ny = 0\nw = 0\nh = 0\ncropx = 0\ncropy = 0\nfov = 0.017453292519943295\n")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SimhostResult r = run_game(c.name, c.file, tapping(c.keys));
        ASSERT_TRUE(r.ok()) << r.describe();
        EXPECT_EQ(r.config_after, c.saved);
        std::vector<std::string> log = r.log_lines();
        EXPECT_EQ(std::count_if(log.begin(), log.end(),
                                [](const std::string& l) { return l.find("Calibration: the tuned values are saved") != std::string::npos; }),
                  1);
        EXPECT_TRUE(has_colour(r.image, {96, 255, 96}, 0, 60)) << "the overlay confirms";
        // The game saw each of its keys go down and held, as without the plugin.
        int taps = 0;
        for (const Json& f : r.of_type("frame")) {
            if (f["key_downs"].array.empty())
                continue;
            ++taps;
            EXPECT_EQ(f["key_downs"].array.size(), f["keys_held"].array.size());
            EXPECT_GE(f["keys_held"].array.size(), 2u) << "ctrl and its key";
        }
        EXPECT_EQ(taps, int(c.keys.size()) + 1);
    }
}

TEST(Calibration, AtHalfRateASideLeftOutShowsOnlyTheTunedLines)
{
    // The output keeps a side screen's part while half rate leaves it out;
    // the lines drawn over it before a step must not stay there. The last
    // frame is once a side's drawn frame and once one that leaves it out.
    std::string file = replaced(rig_file(), "side_monitors_half_hz = false\n",
                                "side_monitors_half_hz = true\nside_monitors_half_hz_btb_only = false\n");
    Picture tuned = monitor(1, 46.0, true_bezel);
    for (int frames : {5, 6}) {
        SCOPED_TRACE(frames);
        std::string count = "frames=", name = "half_rate_tuned_";
        count += std::to_string(frames);
        name += std::to_string(frames);
        SimhostResult r = run_game(name, file, {count, "@1:tap=ctrl+f9", "@3:tap=ctrl+shift+add"});
        ASSERT_TRUE(r.ok()) << r.describe();
        expect_azimuth_lines(r.image, 1, [&](double a) { return rig_column(tuned, a); });
        int stale = 0;
        for (const ColourRun& run : runs_of(r.image, 300, cyan)) {
            if (run.centre() >= width)
                continue;  // the left screen only
            bool predicted = false;
            for (double a = -180; a < 180; a += 5) {
                std::optional<double> column = rig_column(tuned, a);
                predicted = predicted || (column && std::fabs(run.centre() - *column) <= 1.0);
            }
            stale += !predicted;
        }
        EXPECT_EQ(stale, 0) << "lines from before the step";
    }
}

TEST(Calibration, AKeyHeldDownActsOnceAndModifiersMustMatch)
{
    // Ctrl+Add held over five frames is one fine step; Ctrl+Shift+Alt+Add is no key of ours.
    SimhostResult r = run_game("held", rig_file(),
                               {"frames=14", "@1:tap=ctrl+f9", "@3:press=ctrl+add", "@8:release=ctrl+add",
                                "@10:tap=ctrl+shift+alt+add", "@12:tap=ctrl+f11"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.config_after, replaced(rig_file(), "x = 0\nmount_angle = 45\n", "x = 0\nmount_angle = 45.1\n"));
    int held_frames = 0;
    for (const Json& f : r.of_type("frame"))
        held_frames += f["frame"].as_int() >= 3 && f["frame"].as_int() < 8 && f["keys_held"].array.size() == 2;
    EXPECT_EQ(held_frames, 5) << "the game saw the keys held all along";
}

TEST(Calibration, AFailedSaveIsSaidAndTheValuesStay)
{
    std::vector<std::string> statements = tapping({"ctrl+shift+add", "ctrl+f11"});
    statements.push_back("@4:config_file=hold");
    SimhostResult r = run_game("save_fails", rig_file(), statements);
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_EQ(r.config_after, rig_file()) << "the file as it was";
    std::vector<std::string> log = r.log_lines();
    EXPECT_TRUE(std::any_of(log.begin(), log.end(), [](const std::string& l) {
        return l.find("Calibration: could not write Wraparc.toml; the tuned values stay in force") != std::string::npos;
    }));
    EXPECT_TRUE(has_colour(r.image, {255, 64, 64}, 0, 60)) << "the overlay says so";
    Picture tuned = monitor(1, 46.0, true_bezel);
    expect_azimuth_lines(r.image, 1, [&](double a) { return rig_column(tuned, a); });
}

TEST(Calibration, UndoBringsBackThePictureAsLoaded)
{
    SimhostResult before = run_game("undo_before", rig_file(), {"frames=8", "@1:tap=ctrl+f9"});
    SimhostResult after = run_game("undo_after", rig_file(),
                                   tapping({"ctrl+shift+add", "ctrl+pagedown", "ctrl+shift+add", "ctrl+f8"}));
    ASSERT_TRUE(before.ok()) << before.describe();
    ASSERT_TRUE(after.ok()) << after.describe();
    ASSERT_EQ(before.image.width, after.image.width);
    int differing = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < before.image.width; ++x) {
            // The text: the selection stays where it went, and the centre says "UNDONE".
            bool text = y < 60;
            differing += !text && !(before.image.at(x, y) == after.image.at(x, y));
        }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(after.config_after, rig_file()) << "undo writes nothing";
}

TEST(Calibration, KeysActOnlyForTheForegroundGameAndAsTheFileNamesThem)
{
    SimhostResult elsewhere =
        run_game("background", rig_file(), {"frames=5", "@1:foreground=other", "@2:tap=ctrl+f9"}, true);
    ASSERT_TRUE(elsewhere.ok()) << elsewhere.describe();
    EXPECT_FALSE(has_colour(elsewhere.image, cyan)) << "another window had the keyboard";
    bool held = false;
    for (const Json& f : elsewhere.of_type("frame")) {
        held = held || f["keys_held"].array.size() == 2;
        if (f["frame"].as_int() >= 1) {
            EXPECT_FALSE(f["foreground_is_game"].boolean) << "frame " << f["frame"].as_int();
        }
    }
    EXPECT_TRUE(held) << "the keys were down all the same";

    std::string file = rig_file(true_bezel, "\n[calibration]\ntoggle = \"Shift+F5\"\n");
    SimhostResult default_key = run_game("default_key", file, {"frames=4", "@1:tap=ctrl+f9"});
    SimhostResult own_key = run_game("own_key", file, {"frames=4", "@1:tap=shift+f5"});
    ASSERT_TRUE(default_key.ok()) << default_key.describe();
    ASSERT_TRUE(own_key.ok()) << own_key.describe();
    EXPECT_FALSE(has_colour(default_key.image, cyan)) << "Ctrl+F9 no longer toggles";
    EXPECT_TRUE(has_colour(own_key.image, cyan));
}

TEST(Calibration, TheOverlayOutlivesAReset)
{
    // The state block around the overlay must be gone before a Reset, which
    // Direct3D otherwise refuses; afterwards the overlay is made again.
    SimhostResult r = run_game("reset", rig_file(), {"frames=7", "@1:tap=ctrl+f9", "@4:reset=held"});
    ASSERT_TRUE(r.ok()) << r.describe();
    for (const Json& f : r.of_type("frame"))
        EXPECT_EQ(f["present_result"].as_hex(), 0u) << "frame " << f["frame"].as_int();
    for (int screen = 0; screen < 3; ++screen) {
        Picture p = monitor(screen, 45.0, true_bezel);
        expect_azimuth_lines(r.image, screen, [&](double a) { return rig_column(p, a); });
    }
}

TEST(Calibration, OffUntilItsKeyAndOffAgainAfterIt)
{
    SimhostResult r = run_game("toggled_twice", rig_file(), {"frames=6", "@1:tap=ctrl+f9", "@3:tap=ctrl+f9"});
    ASSERT_TRUE(r.ok()) << r.describe();
    EXPECT_FALSE(has_colour(r.image, cyan));
    EXPECT_FALSE(has_colour(r.image, green));
}

}  // namespace
