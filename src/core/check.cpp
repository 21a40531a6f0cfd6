/*
 * Checks a configuration text against a given game resolution and field of view, and collects the
 * resulting layout and its warnings in a CheckReport. The text goes through the reader and the
 * screen resolution first; the report's per-screen rectangles, angles and output size are filled
 * from that, and only then does LayoutCheck compare them with each other. Warnings from all stages
 * end up in one list, sorted by line before the status is set. The file entry point adds reading
 * and its failures, and the status becomes the exit code.
 */
#include "core/check.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <iterator>
#include <numbers>

#include "core/angles.h"
#include "core/config_values.h"
#include "core/plain_screens.h"
#include "core/projection.h"
#include "core/check_report.h"
#include "core/rig_check.h"

namespace {

std::string rect_text(const PixelRect& r)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + std::string.
    std::string text = "(";
    text += std::to_string(r.left) + ", " + std::to_string(r.top) + ")-(" + std::to_string(r.right) + ", " +
            std::to_string(r.bottom) + ")";
    return text;
}

// `to` is exclusive, as a rectangle's right and bottom are, but the text names the last pixel:
// 1920 and 2000 give "columns 1920 to 1999".
std::string span_text(const char* what, int32_t from, int32_t to)
{
    return std::string(what) + " " + std::to_string(from) + " to " + std::to_string(to - 1);
}

double degrees(double radians)
{
    return radians * degrees_per_radian;
}

// Works on a report whose screens, rig and output size are already filled in, and only appends to
// its warnings. It holds references, so the report and the source must outlive it.
class LayoutCheck {
public:
    LayoutCheck(CheckReport& report, const ConfigSource& source) : report_(report), source_(source) {}

    void run(const Config& loaded, float v);

private:
    void warn(std::size_t screen, const std::string& key, std::string text)
    {
        // The line is looked up from the screen and key, which is what lets the final sort put
        // warnings in file order.
        report_.warnings.push_back({key_line(source_, screen, key), int32_t(screen), key, std::move(text)});
    }

    void check_replaced_size(const ScreenConfig& from_file);
    void check_rectangles();
    void check_overlaps();
    void check_gaps();
    void check_directions();

    CheckReport& report_;
    const ConfigSource& source_;
};

// Screen 0 always takes the game's resolution at device creation.
void LayoutCheck::check_replaced_size(const ScreenConfig& from_file)
{
    if (source_.screens.empty())
        return;  // the fallback screen has the game's size already
    const CheckOptions& o = report_.options;
    // A size of 0 draws no warning, and neither does one equal to the game's.
    if (from_file.w != 0 && from_file.w != o.width)
        warn(0, "w", "\"w\" = " + std::to_string(from_file.w) + " is replaced by the game's width " +
                         std::to_string(o.width) + ": screen 0 always has the game's resolution");
    if (from_file.h != 0 && from_file.h != o.height)
        warn(0, "h", "\"h\" = " + std::to_string(from_file.h) + " is replaced by the game's height " +
                         std::to_string(o.height) + ": screen 0 always has the game's resolution");
}

// Every screen is copied into the output with StretchRect, which Direct3D
// refuses for a rectangle reaching outside either surface. Crops and rows
// outside are replaced by the plugin (and reported by it); a screen that
// lands left or right of the output is not.
void LayoutCheck::check_rectangles()
{
    std::string output = std::to_string(report_.output_width) + "x" + std::to_string(report_.output_height);
    // Held in 64 bits so that comparing it with a signed edge cannot turn a negative edge into a
    // large unsigned number.
    int64_t output_w = report_.output_width;
    for (std::size_t i = 0; i < report_.screens.size(); ++i) {
        const PixelRect& dst = report_.screens[i].dest;
        if (dst.left < 0 || dst.right > output_w)
            warn(i, "x", "the screen lands at " + rect_text(dst) + ", outside the " + output +
                             " output: Direct3D refuses the copy, so this screen stays black");
    }
}

void LayoutCheck::check_overlaps()
{
    // Each pair is visited once with j the higher index, so the warning goes to the screen that is
    // copied later.
    for (std::size_t j = 1; j < report_.screens.size(); ++j) {
        for (std::size_t i = 0; i < j; ++i) {
            const PixelRect& a = report_.screens[i].dest;
            const PixelRect& b = report_.screens[j].dest;
            // The intersection of the two rectangles. Columns 0 to 1920 and 1900 to 3820 give 1900
            // to 1920, reported as 1900 to 1919; screens that merely touch give left equal to
            // right and are skipped.
            PixelRect both{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                           std::min(a.bottom, b.bottom)};
            if (both.left >= both.right || both.top >= both.bottom)
                continue;
            warn(j, "x", "overlaps screen " + std::to_string(i) + " in the output over " +
                             span_text("columns", both.left, both.right) + ", " +
                             span_text("rows", both.top, both.bottom) + ": screen " + std::to_string(j) +
                             " is copied later and covers it there");
        }
    }
}

// Columns of the output that no screen covers stay black between monitors.
// Above and below a screen lower than the output nothing is amiss: that part
// of the window lies off the monitors of a desktop of mixed heights. Found on
// the grid of all rectangle edges (a handful of screens: a handful of cells).
void LayoutCheck::check_gaps()
{
    // Rectangle edges are int32_t, so the unsigned output size is capped to what they can hold.
    int32_t width = int32_t(std::min<uint32_t>(report_.output_width, INT32_MAX));
    int32_t height = int32_t(std::min<uint32_t>(report_.output_height, INT32_MAX));
    if (width == 0 || height == 0)
        return;
    std::vector<PixelRect> rects;
    // The output's own borders are grid lines too, so an uncovered strip at its edge is found as
    // well.
    std::vector<int32_t> xs{0, width}, ys{0, height};
    for (const ScreenReport& s : report_.screens) {
        // Clipped to the output first; a screen wholly outside collapses to an empty rectangle and
        // covers nothing.
        PixelRect r{std::clamp(s.dest.left, 0, width), std::clamp(s.dest.top, 0, height),
                    std::clamp(s.dest.right, 0, width), std::clamp(s.dest.bottom, 0, height)};
        if (r.left >= r.right || r.top >= r.bottom)
            continue;
        rects.push_back(r);
        xs.insert(xs.end(), {r.left, r.right});
        ys.insert(ys.end(), {r.top, r.bottom});
    }
    // After sorting and removing duplicates, neighbouring values bound cells that no screen edge
    // crosses, so testing a cell's left column settles the whole cell.
    std::sort(xs.begin(), xs.end());
    xs.erase(std::unique(xs.begin(), xs.end()), xs.end());
    std::sort(ys.begin(), ys.end());
    ys.erase(std::unique(ys.begin(), ys.end()), ys.end());

    // The row is ignored on purpose: a column counts as covered when a screen spans it at any
    // height, so the space above or below a lower screen is no gap.
    auto covered = [&](int32_t x, int32_t) {
        return std::any_of(rects.begin(), rects.end(), [&](const PixelRect& r) { return x >= r.left && x < r.right; });
    };
    // Uncovered runs per row band, then bands with the same run merged downwards.
    std::vector<PixelRect> gaps;
    for (std::size_t j = 0; j + 1 < ys.size(); ++j) {
        for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
            if (covered(xs[i], ys[j]))
                continue;
            // Grows the run over neighbouring uncovered cells. With screens at 0 to 1920 and 2000
            // to 3920, the grid has 1920 and 2000 next to each other and the run is exactly that
            // strip.
            std::size_t end = i + 1;
            while (end + 1 < xs.size() && !covered(xs[end], ys[j]))
                ++end;
            PixelRect run{xs[i], ys[j], xs[end], ys[j + 1]};
            // The bands go from top to bottom, so a gap that ends where this run starts and has
            // the same columns is the same gap, and is made taller instead of being reported
            // again.
            auto above = std::find_if(gaps.begin(), gaps.end(), [&](const PixelRect& g) {
                return g.left == run.left && g.right == run.right && g.bottom == run.top;
            });
            if (above != gaps.end())
                above->bottom = run.bottom;
            else
                gaps.push_back(run);
            // The loop's own increment then moves on to `end`, the first cell after the run.
            i = end - 1;
        }
    }
    for (const PixelRect& gap : gaps) {
        std::string between;
        // The warning is attached to one screen touching the gap: the one whose left edge meets
        // the gap's right side if there is one, otherwise the first that touches it.
        std::size_t named = SIZE_MAX;
        for (std::size_t k = 0; k < report_.screens.size(); ++k) {
            const PixelRect& d = report_.screens[k].dest;
            if (d.right == gap.left || d.left == gap.right) {
                between += (between.empty() ? " next to screen " : " and screen ") + std::to_string(k);
                if (named == SIZE_MAX || d.left == gap.right)
                    named = k;
            }
        }
        std::string text = span_text("columns", gap.left, gap.right) + ", " + span_text("rows", gap.top, gap.bottom) +
                           " of the output" + between + " are covered by no screen: they stay black";
        // No screen borders the gap, for instance when none lies in the output, so the warning has
        // no line and sorts to the front.
        if (named == SIZE_MAX)
            report_.warnings.push_back({0, -1, "x", text});
        else
            warn(named, "x", text);
    }
}

// The plugin turns screen 1 to the left and screen 2 to the right; a side
// screen placed on the other side of the centre shows the wrong view.
void LayoutCheck::check_directions()
{
    // A rig's side is its x, and its cameras' yaw its monitors' turn: a
    // monitor turned away from the driver looks the other way rightly.
    if (report_.screens.empty() || report_.rig.on)
        return;
    const PixelRect& centre = report_.screens[0].dest;
    for (std::size_t i = 1; i < report_.screens.size(); ++i) {
        const ScreenReport& s = report_.screens[i];
        // Positive yaw looks left. Only a screen wholly past the centre's edge is reported here;
        // one that overlaps the centre is left to the overlap check.
        if (s.yaw_degrees > 0 && s.dest.left >= centre.right)
            warn(i, "x", "lies right of screen 0 but its camera looks left (the plugin turns screens 1 and 3 left "
                         "and 2 and 4 right): swap the side screens' x");
        else if (s.yaw_degrees < 0 && s.dest.right <= centre.left)
            warn(i, "x", "lies left of screen 0 but its camera looks right (the plugin turns screens 1 and 3 left "
                         "and 2 and 4 right): swap the side screens' x");
        else if (i >= 3 && !report_.rig.on) {
            // Screens 3 and 4 continue the pictures beyond screens 1 and 2.
            std::size_t n = plain_inner_neighbour(i);
            const PixelRect& inner = report_.screens[n].dest;
            // Touching the inner neighbour's outer edge is enough: with screen 2 ending at 5760,
            // screen 4 may start at 5760 but not at 5759.
            bool beyond = plain_looks_right(i) ? s.dest.left >= inner.right : s.dest.right <= inner.left;
            if (!beyond)
                warn(i, "x", std::string("does not lie ") + (plain_looks_right(i) ? "right" : "left") +
                                 " of screen " + std::to_string(n) + ", but its camera looks on beyond that one's "
                                 "(the plugin turns screen 3 beyond screen 1, screen 4 beyond screen 2)");
        }
    }
}

// Takes the configuration as loaded, since the sizes in the report are already replaced and could
// not show what the file asked for. It needs at least one screen.
void LayoutCheck::run(const Config& loaded, float v)
{
    check_replaced_size(loaded.screens[0]);
    for (std::size_t i = 0; i < report_.screens.size(); ++i) {
        // Summed in single precision, the same way as the vertical field of view stored in the
        // report.
        double vertical = double(float(report_.screens[i].screen.fov) + v);
        double shown = std::round(degrees(vertical) * 100) / 100;
        // Written as a negated range so that a NaN, which fails both comparisons, is reported too.
        if (!(vertical > 0 && vertical < std::numbers::pi))
            warn(i, "fov", "\"fov\" = " + number_text(report_.screens[i].screen.fov) +
                               " radians gives a vertical field of view of " + number_text(shown) +
                               " degrees at in-game FOV " + number_text(report_.options.fov) +
                               ": no picture can be drawn with it (fov is in radians, added to the game's); the plugin uses 0");
    }
    check_rectangles();
    check_overlaps();
    check_gaps();
    check_directions();
}

}  // namespace

CheckReport check_config_text(std::string_view text, const CheckOptions& options)
{
    CheckReport report;
    report.options = options;
    // The plugin's own reader: what it says is what the checker reports.
    LoadedConfig loaded_file = read_config_text(text, 0, 0, options.width, options.height);
    const Config& loaded = loaded_file.config;
    for (const Diagnostic& d : loaded_file.diagnostics) {
        switch (d.kind) {
        case DiagnosticKind::parse_error:
        case DiagnosticKind::unreadable:
            // The function still goes on and fills in the layout from the configuration the reader
            // returned; only the layout checks and the final status are skipped.
            report.status = CheckStatus::unusable;
            report.error = d.text;
            report.error_line = d.line;
            report.error_column = d.column;
            break;
        case DiagnosticKind::too_many_screens:
            break;  // told per dropped screen
        default:
            report.warnings.push_back({d.line, d.screen, d.key, d.text});
        }
    }
    report.config = loaded;

    // As device creation and the first frame leave it.
    const ConfigSource& source = loaded_file.source;
    ResolvedScreens current;
    resolve_screens(loaded, options.width, options.height, options.fov, options.game_mode, current);
    {
        // The same replacements, said with their lines.
        std::vector<ScreenConfig> told = loaded.screens;
        // These steps work on a copy, because `loaded` must keep the file's values for
        // LayoutCheck. Sizes are completed before the rectangles are judged, since those are
        // measured against them.
        if (told.size() > max_screens)
            told.resize(max_screens);
        complete_screen_sizes(told, options.width, options.height);
        std::vector<Diagnostic> replaced;
        replace_unusable_rectangles(told, options.width, options.height, &source, &replaced);
        for (const Diagnostic& d : replaced)
            report.warnings.push_back({d.line, d.screen, d.key, d.text});
    }
    float v = vertical_fov(options.fov, options.game_mode);
    // One offset for all screens, computed from the whole set, so their places relative to each
    // other are kept in the output.
    int32_t offset = composition_offset(current.screens);
    for (std::size_t i = 0; i < current.screens.size(); ++i) {
        ScreenReport s;
        s.screen = current.screens[i];
        s.yaw_offset = current.yaw_offset[i];
        // There can be more resolved screens than tables in the text, as with the fallback screen;
        // such a screen keeps the default line and table number.
        if (i < source.screens.size()) {
            s.line = source.screens[i].line;
            s.table_number = source.screens[i].table_number;
        }
        // With a rig the yaw comes from its geometry, without one from the screen's angle and
        // offset; the extents below make the same choice.
        s.yaw_degrees = degrees(current.rig.on ? rig_screen_yaw(current.rig, current.screens, i)
                                               : screen_yaw(s.screen.angle, s.yaw_offset, int32_t(i)));
        s.vertical_fov_degrees = degrees(float(s.screen.fov) + v);
        s.source = source_rect(s.screen);
        s.target = target_size(s.screen);
        s.extents = current.rig.on ? current.rig.target[i] : plain_extents(v, s.screen.fov, current.screens, i);
        s.dest = dest_rect(s.screen, offset);
        report.screens.push_back(s);
    }
    // The reported configuration carries the screens as resolved, not as written in the file.
    report.config.screens.clear();
    for (const ScreenReport& s : report.screens)
        report.config.screens.push_back(s.screen);
    report.rig = current.rig;
    report.output_width = current.output_width;
    report.output_height = current.output_height;
    report.pixels = pixel_cost(current.screens);
    const ScreenConfig& leftmost = current.screens[leftmost_screen(current.screens)];
    // The window starts at the leftmost screen's x and is as wide as the output: x of -1920 and a
    // width of 5760 give a right edge of 3840. The sum is made in 64 bits before it is narrowed.
    report.window = {leftmost.x, 0, int32_t(int64_t(leftmost.x) + report.output_width), int32_t(report.output_height)};

    if (report.status != CheckStatus::unusable) {
        add_rig_warnings(current.rig, current.screens, source, report.warnings);
        add_head_tracking_warnings(loaded, current.rig, report.warnings);
        LayoutCheck(report, source).run(loaded, v);
        // In file order; the file-wide ones (no line) first.
        std::stable_sort(report.warnings.begin(), report.warnings.end(),
                         [](const Warning& a, const Warning& b) { return a.line < b.line; });
        // Set last, since any stage above may have added a warning.
        report.status = report.warnings.empty() ? CheckStatus::clean : CheckStatus::warnings;
    }
    return report;
}

CheckReport check_config_file(const std::filesystem::path& path, const CheckOptions& options)
{
    // Binary mode passes the bytes on unchanged, with no line-ending translation.
    std::ifstream file(path, std::ios::in | std::ios::binary);
    std::error_code error;
    // Some platforms let a directory be opened as a stream, so that is tested separately. The
    // error_code overloads report a failure without throwing.
    if (!file.is_open() || std::filesystem::is_directory(path, error)) {
        CheckReport report;
        report.options = options;
        report.file = path.string();
        report.status = CheckStatus::unusable;
        bool exists = std::filesystem::exists(path, error);
        report.error = exists ? "the file cannot be read"
                              : "no such file (the plugin would create it with one screen of the game's resolution)";
        return report;
    }
    std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    CheckReport report = check_config_text(text, options);
    // check_config_text sees only the text, so the path is filled in afterwards.
    report.file = path.string();
    return report;
}

int exit_status(const CheckReport& report)
{
    // The numeric values of CheckStatus are the process's exit codes, so reordering that enum
    // changes what callers of the program see.
    return int(report.status);
}
