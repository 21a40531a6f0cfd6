/*
 * Judges screen values that were read without error and replaces those that cannot be used.
 * unusable_reason looks at one number on its own and only explains what is wrong, while
 * RectangleCheck weighs a start against its size and corrects the screen records in place. The
 * second check needs the real width and height, so it belongs after the sizes are filled in.
 * Replacements go to a diagnostics list that the caller may omit, with key_line finding the line
 * to name. The corrected records come out the same with or without that list.
 */
#include "core/config_values.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <numbers>

#include "core/toml_edit.h"

namespace {

bool among(std::string_view key, std::initializer_list<std::string_view> keys)
{
    for (std::string_view k : keys) {
        if (k == key)
            return true;
    }
    return false;
}

// The unit is appended as it stands, so it must bring its own leading space; an empty one ends the
// text at the upper limit.
std::string range_text(double low, double high, const char* unit)
{
    return "lies outside " + toml_number_text(low) + " to " + toml_number_text(high) + unit;
}

}  // namespace

std::optional<ScaleFilter> scale_filter_named(std::string_view name)
{
    std::string low(name);
    // The cast to unsigned char matters: std::tolower is undefined for a negative char, which a
    // non-ASCII byte in the file could give.
    std::transform(low.begin(), low.end(), low.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (low == "linear")
        return ScaleFilter::linear;
    if (low == "point")
        return ScaleFilter::point;
    return std::nullopt;
}

const char* scale_filter_name(ScaleFilter filter)
{
    return filter == ScaleFilter::point ? "point" : "linear";
}

std::string unusable_reason(std::string_view key, double value)
{
    // This test has to come first. Each comparison with NaN is false, so NaN would slip through
    // all the range checks below.
    if (!std::isfinite(value))
        return "is not a finite number";
    if (among(key, {"x", "y", "cropx", "cropy"})) {
        if (value < min_coordinate || value > max_coordinate)
            return "lies outside the window coordinates -32768 to 32767";
    } else if (among(key, {"w", "h"})) {
        // Zero passes, because it asks for screen 0's size rather than giving one.
        if (value < 0)
            return "is negative";
        if (value > max_coordinate)
            return "is larger than the window coordinates allow (32767)";
    } else if (key == "angle") {
        if (std::fabs(value) > max_angle_degrees)
            return range_text(-max_angle_degrees, max_angle_degrees, " degrees");
    } else if (key == "fov") {
        // Exactly pi is refused here, whereas the angle, translation and mount limits themselves
        // are still accepted.
        if (std::fabs(value) >= std::numbers::pi)
            return "reaches half a turn or more (fov is in radians, added to the game's)";
    } else if (among(key, {"eye_distance", "width_mm", "height_mm"})) {
        if (value <= 0)
            return "is not a positive number of millimetres";
    } else if (key == "render_scale") {
        if (value < min_render_scale || value > 1)
            return range_text(min_render_scale, 1, "");
    } else if (key == "mount_angle") {
        if (std::fabs(value) > max_mount_angle)
            return range_text(-max_mount_angle, max_mount_angle, " degrees: no monitor turned so far faces the eye");
    } else if (key == "bezel_mm") {
        if (value < 0)
            return "is negative";
    } else if (among(key, {"translatex", "translatey", "translatez"})) {
        if (std::fabs(value) > max_translation)
            return range_text(-max_translation, max_translation, "");
    }
    // An empty answer also covers a key that no branch names, so a new key goes unchecked, apart
    // from the finite test, until it gets a branch.
    return "";
}

int32_t key_line(const ConfigSource& source, std::size_t screen, std::string_view key)
{
    if (screen >= source.screens.size())
        return 0;
    const TableSpot& table = source.screens[screen];
    auto found = table.values.find(key);
    // An absent key still gets a useful place, the line of its table.
    return found != table.values.end() ? found->second.line : table.line;
}

namespace {

// Takes 64-bit edges because callers add a start and a size. Right and bottom are one past the
// last pixel: start 700 with width 1280 prints 1980.
std::string rect_text(int64_t left, int64_t top, int64_t right, int64_t bottom)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "(" + std::string.
    std::string text = "(";
    text += std::to_string(left) + ", " + std::to_string(top) + ")-(" + std::to_string(right) + ", " +
            std::to_string(bottom) + ")";
    return text;
}

class RectangleCheck {
public:
    RectangleCheck(const ConfigSource* source, std::vector<Diagnostic>* diagnostics, int32_t width, int32_t height)
        : source_(source), diagnostics_(diagnostics), width_(width), height_(height)
    {
    }

    void check(std::vector<ScreenConfig>& screens)
    {
        if (screens.empty())
            return;
        // The game draws its HUD and menus into the centre's target in its
        // own pixels: that target keeps the game's size.
        if (screens[0].render_scale != 1.0) {
            if (diagnostics_ != nullptr)
                report(0, "render_scale", toml_number_text(screens[0].render_scale),
                       ": the centre screen is drawn at the game's resolution (its HUD and menus are drawn in "
                       "its pixels)",
                       "1");
            screens[0].render_scale = 1.0;
        }
        for (std::size_t i = 0; i < screens.size(); ++i) {
            ScreenConfig& s = screens[i];
            // A screen has targets of its own size; its crop moves the shown part
            // within the centre's picture, or its own where that is larger.
            fit(i, "cropx", s.cropx, "w", s.w, std::max(width_, s.w), "the crop rectangle", "the rendered image", s);
            // Both crop limits are at least the screen's own size, so a bad crop loses only its
            // start. The y check below is the one that can lower h, and a smaller h cannot push
            // the crop rows out again.
            fit(i, "cropy", s.cropy, "h", s.h, std::max(height_, s.h), "the crop rectangle", "the rendered image", s);
            // The output grows to the lowest screen's bottom; above its top nothing is shown.
            fit(i, "y", s.y, "h", s.h, max_coordinate, "the screen", "the window's coordinates", s);
        }
    }

private:
    // start..start+size must lie within 0..limit: start takes 0 first, then
    // size the limit.
    void fit(std::size_t i, const char* start_key, int32_t& start, const char* size_key, int32_t& size,
             int32_t limit, const char* what, const char* where, const ScreenConfig& s)
    {
        // The sum is made in 64 bits so that a large start cannot overflow it. With a limit of
        // 1920, a size of 1280 fits at start 640 (ending at 1920) but not at 700 (ending at 1980),
        // which becomes 0.
        if (start >= 0 && int64_t(start) + size <= limit)
            return;
        // The same correction as below without building a string. A size already within the limit
        // is left alone by std::min.
        if (diagnostics_ == nullptr) {
            start = 0;
            size = std::min(size, limit);
            return;
        }
        // s is the screen that start and size refer into, so the description must be built before
        // either is overwritten, or it would show the corrected numbers.
        std::string shape = std::string(what) + " " +
                            rect_text(s.cropx, s.cropy, int64_t(s.cropx) + s.w, int64_t(s.cropy) + s.h);
        std::string outside = " reaches outside " + std::string(where) + " of " + std::to_string(limit) + " pixels";
        if (std::string_view(start_key) == "y") {
            // Rows are given inclusively, hence the minus one: y -10 with h 1080 reads as rows -10
            // to 1069.
            shape = std::string(what) + " (rows " + std::to_string(s.y) + " to " + std::to_string(int64_t(s.y) + s.h - 1) + ")";
            outside = start < 0 ? " reaches above the output's top row" : " reaches below row " + std::to_string(limit);
        }
        // A start of 0 cannot be at fault, so only the size is then reported. When both are wrong,
        // each gets its own diagnostic.
        if (start != 0) {
            report(i, start_key, std::to_string(start), ": " + shape + outside, "0");
            start = 0;
        }
        if (size > limit) {
            report(i, size_key, std::to_string(size), " is larger than " + std::string(where) + " (" +
                                                          std::to_string(limit) + " pixels)",
                   std::to_string(limit));
            size = limit;
        }
    }

    // Uses diagnostics_ without a test: callers must have checked that it is not null. The value
    // is passed as text, taken before the field is replaced.
    void report(std::size_t i, const char* key, const std::string& value, const std::string& reason,
                const std::string& used)
    {
        std::string text = "\"";
        text += std::string(key) + "\" = " + value + reason + "; the plugin uses " + used;
        int32_t line = source_ != nullptr ? key_line(*source_, i, key) : 0;
        diagnostics_->push_back({DiagnosticKind::replaced, line, 0, int32_t(i), key, text});
    }

    const ConfigSource* source_;
    std::vector<Diagnostic>* diagnostics_;
    int32_t width_;
    int32_t height_;
};

}  // namespace

void replace_unusable_rectangles(std::vector<ScreenConfig>& screens, int32_t width, int32_t height,
                                 const ConfigSource* source, std::vector<Diagnostic>* diagnostics)
{
    RectangleCheck(source, diagnostics, width, height).check(screens);
}
