/*
 * Turns a finished CheckReport into readable text or into one JSON document, appending piece by
 * piece to a string and leaving the report unchanged. Both writers follow the same path: the
 * options, the verdict, the screens, the output and window geometry, the switches, the calibration
 * keys, the rig and head tracking parts, and last the warnings. They share the conversion helpers,
 * so a number has the same shortest form in both. An unusable file may still come with screens,
 * those of the fallback, so both writers look at the screen list as well as at the status.
 */
#include "core/check_report.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "core/angles.h"
#include "core/config_values.h"
#include "core/plain_screens.h"
#include "core/toml_edit.h"
#include "core/rig_check.h"

namespace {

// Rounds to a set number of decimals for reading, where number_text keeps the full value:
// fixed(56.26, 1) gives "56.3". Output longer than 63 characters is cut by snprintf, which a huge
// double could reach.
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Writes edges, not a position and a size: a full HD area at the origin becomes [0, 0, 1920,
// 1080]. The window in report_json is written the other way, with width and height.
std::string rect_json(const PixelRect& r)
{
    // Appended piece by piece: GCC 12 warns falsely (-Wrestrict) on "[" + std::string.
    std::string text = "[";
    text += std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
            std::to_string(r.bottom) + "]";
    return text;
}

const char* status_name(CheckStatus status)
{
    // The switch has no default label, so a compiler can warn when an enumerator is added without
    // a name here. The empty text after it is reached only by a value outside the enumeration.
    switch (status) {
    case CheckStatus::clean: return "clean";
    case CheckStatus::warnings: return "warnings";
    case CheckStatus::unusable: return "unusable";
    }
    return "";
}

std::string screen_role(std::size_t index, const ScreenReport& s)
{
    // The index is tested before the yaw, so screen 0 is the centre whatever its angle. For the
    // others the sign decides, positive being left; zero, and NaN too, ends as "looks ahead".
    if (index == 0)
        return "centre";
    if (s.yaw_degrees > 0)
        return "looks left";
    if (s.yaw_degrees < 0)
        return "looks right";
    return "looks ahead";
}

std::string bool_text(bool value)
{
    return value ? "true" : "false";
}

}  // namespace

std::string json_string(std::string_view text)
{
    std::string out = "\"";
    for (char c : text) {
        // Plain char may be signed. Without this conversion a UTF-8 byte such as 0xC3 would be
        // negative, pass the test below 0x20 and be escaped as a control character; as it is,
        // bytes from 0x80 up are copied unchanged.
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\u%04x", u);
            out += escape;
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string json_number(double value)
{
    return std::isfinite(value) ? number_text(value) : "null";
}

std::string number_text(double value)
{
    return shortest_number_text(value);
}

std::string warning_line(const Warning& warning)
{
    std::string line = "warning: ";
    if (warning.line > 0)
        line += "line " + std::to_string(warning.line) + ": ";
    if (warning.screen >= 0)
        line += "screen " + std::to_string(warning.screen) + ": ";
    return line + warning.text;
}

namespace {

// The usual Windows setup for several monitors: the centre one is the
// primary monitor, at x 0, and those left of it have negative x.
std::string placement_text(const CheckReport& r)
{
    // Needs at least one screen; report_text calls this only when the list is not empty.
    int32_t centre_x = r.screens[0].screen.x;
    std::string out = "window on a desktop whose primary monitor is the centre one at x 0: ";
    if (centre_x == 0)
        return out + "from x " + std::to_string(r.window.left) + " to " + std::to_string(r.window.right) +
               ", over every monitor\n";
    // Widened to 64 bits before abs, since the positive counterpart of the lowest 32-bit value
    // does not fit in 32 bits. A centre x of 1920 is told as 1920 px right, one of -1920 as 1920
    // px left.
    return out + "the file puts the centre screen at x " + std::to_string(centre_x) + ", so the window lands " +
           std::to_string(std::abs(int64_t(centre_x))) + " px " + (centre_x > 0 ? "right" : "left") +
           " of the monitors; give the centre screen x 0 and the screens left of it negative x\n";
}

}  // namespace

std::string report_text(const CheckReport& r)
{
    const CheckOptions& o = r.options;
    std::string out = r.file + " at " + std::to_string(o.width) + "x" + std::to_string(o.height) +
                      ", in-game FOV " + number_text(o.fov) + " (game mode " + std::to_string(o.game_mode) + ")\n";
    if (r.status == CheckStatus::unusable) {
        out += "error: ";
        if (r.error_line > 0)
            out += "line " + std::to_string(r.error_line) + ", column " + std::to_string(r.error_column) + ": ";
        out += r.error + "\n";
        // Without screens there is nothing to describe after the error. With them, the remaining
        // lines describe the fallback and not what the file asked for.
        if (r.screens.empty())
            return out;
        out += "the plugin shows a message box and falls back to:\n";
    }
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        const ScreenConfig& c = s.screen;
        out += "screen " + std::to_string(i) + " (" + screen_role(i, s) + "; ";
        out += s.line > 0 ? "table " + std::to_string(s.table_number) + ", line " + std::to_string(s.line)
                          : std::string("no table: the game's resolution");
        out += "): x " + std::to_string(c.x) + ", y " + std::to_string(c.y) + ", w " + std::to_string(c.w) + ", h " +
               std::to_string(c.h) + ", crop " + std::to_string(c.cropx) + " " + std::to_string(c.cropy) +
               ", angle " + number_text(c.angle) + ", fov " + number_text(c.fov) + ", translation " +
               number_text(c.translatex) + " " + number_text(c.translatey) + " " + number_text(c.translatez) + "\n";
    }
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        out += "rendered size of screen " + std::to_string(i) + ": " + std::to_string(s.target.width) + "x" +
               std::to_string(s.target.height) + " (render scale " + number_text(s.screen.render_scale) +
               (scaled(s.screen) ? std::string(", stretched with ") + scale_filter_name(s.screen.scale_filter) + " filtering"
                                 : std::string()) +
               ")\n";
    }
    // The test on the full count guards the division. 3110400 of 6220800 pixels is told as 50.0 %.
    if (!r.screens.empty() && r.pixels.full > 0)
        out += "pixels rendered per frame: " + std::to_string(r.pixels.rendered) + " of " +
               std::to_string(r.pixels.full) + " at full scale (" +
               fixed(100.0 * double(r.pixels.rendered) / double(r.pixels.full), 1) + " %)\n";
    out += "output swap chain: " + std::to_string(r.output_width) + "x" + std::to_string(r.output_height) + "\n";
    // Subtracted in 64 bits, because right minus left of two extreme 32-bit edges could overflow.
    // Edges -1920 and 3840 give a width of 5760.
    out += "window: position (" + std::to_string(r.window.left) + ", " + std::to_string(r.window.top) + "), size " +
           std::to_string(int64_t(r.window.right) - r.window.left) + "x" +
           std::to_string(int64_t(r.window.bottom) - r.window.top) + "\n";
    if (!r.screens.empty())
        out += placement_text(r);
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        out += "yaw of screen " + std::to_string(i) + ": " + fixed(s.yaw_degrees, 2) + " degrees";
        // Screen 0 gets no breakdown of its yaw. With a rig the turn comes from the monitor;
        // otherwise yaw_offset, converted from radians, is shown with its origin: one centre field
        // of view for screens 1 and 2, the sum of the fields in between from screen 3 on.
        if (i != 0 && r.rig.on)
            out += " (its monitor's turn + " + number_text(s.screen.angle) + " angle)";
        else if (i != 0)
            out += " (" + fixed(s.yaw_offset * degrees_per_radian, 2) +
                   (i <= 2 ? " centre screen's horizontal FOV + " : " fields of the screens between it and the centre + ") +
                   number_text(s.screen.angle) + " angle" +
                   (plain_looks_right(i) ? ", turned right" : ", turned left") + ")";
        // With a rig the line ends here without a vertical field of view.
        out += r.rig.on ? std::string("\n") : ", vertical FOV " + fixed(s.vertical_fov_degrees, 2) + " degrees\n";
    }
    out += rig_text(r);
    out += "switches: anti_alias_center_screen_only " + bool_text(r.config.anti_alias_center_screen_only) +
           ", side_monitors_half_hz " + bool_text(r.config.side_monitors_half_hz) +
           ", side_monitors_half_hz_btb_only " + bool_text(r.config.side_monitors_half_hz_btb_only) + "\n";
    out += "calibration keys:";
    // The same index selects the action's name and its binding, so the keys array must stay in the
    // order of CalibrationAction.
    for (std::size_t i = 0; i < calibration_action_count; ++i)
        out += std::string(i == 0 ? " " : ", ") + std::string(action_name(CalibrationAction(i))) + " " +
               binding_text(r.config.calibration.keys[i]);
    out += "\n";
    out += head_tracking_text(r);
    for (const Warning& w : r.warnings)
        out += warning_line(w) + "\n";
    // An unusable file already has its error line as the verdict, so no count follows; its
    // warnings are still listed above.
    if (r.status != CheckStatus::unusable)
        out += r.warnings.empty() ? std::string("no warnings\n")
                                  : std::to_string(r.warnings.size()) +
                                        (r.warnings.size() == 1 ? " warning\n" : " warnings\n");
    return out;
}

std::string report_json(const CheckReport& r)
{
    const CheckOptions& o = r.options;
    // The document is assembled by hand, so commas are part of the text: each section written here
    // up to the warnings ends with its own comma, and the warnings close the object without one.
    std::string out = "{\n";
    out += "  \"file\": " + json_string(r.file) + ",\n";
    out += "  \"resolution\": {\"width\": " + std::to_string(o.width) + ", \"height\": " + std::to_string(o.height) +
           "},\n";
    out += "  \"fov\": " + json_number(o.fov) + ",\n  \"game_mode\": " + std::to_string(o.game_mode) + ",\n";
    out += "  \"status\": " + std::to_string(int(r.status)) + ",\n  \"verdict\": " + json_string(status_name(r.status)) +
           ",\n";
    if (r.status == CheckStatus::unusable)
        out += "  \"error\": {\"text\": " + json_string(r.error) + ", \"line\": " + std::to_string(r.error_line) +
               ", \"column\": " + std::to_string(r.error_column) + "},\n";
    else
        out += "  \"error\": null,\n";
    out += "  \"screens\": [";
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        const ScreenConfig& c = s.screen;
        // The separator goes in front of an entry, so the last one leaves no trailing comma, which
        // JSON forbids. An empty list closes directly as [].
        out += i == 0 ? "\n" : ",\n";
        // Integers are written as they are, while floating-point values go through json_number, so
        // that a NaN or an infinity becomes null and the document stays parseable.
        out += "    {\"index\": " + std::to_string(i) + ", \"line\": " + std::to_string(s.line) +
               ", \"table\": " + std::to_string(s.table_number) + ", \"x\": " + std::to_string(c.x) +
               ", \"y\": " + std::to_string(c.y) + ", \"w\": " + std::to_string(c.w) + ", \"h\": " +
               std::to_string(c.h) + ", \"cropx\": " + std::to_string(c.cropx) + ", \"cropy\": " +
               std::to_string(c.cropy) + ", \"angle\": " + json_number(c.angle) + ", \"fov\": " +
               json_number(c.fov) + ", \"translatex\": " + json_number(c.translatex) + ", \"translatey\": " +
               json_number(c.translatey) + ", \"translatez\": " + json_number(c.translatez) +
               ", \"yaw_offset\": " + json_number(s.yaw_offset) + ", \"yaw_degrees\": " +
               json_number(s.yaw_degrees) + ", \"vertical_fov_degrees\": " + json_number(s.vertical_fov_degrees) +
               ", \"render_scale\": " + json_number(s.screen.render_scale) + ", \"scale_filter\": \"" +
               scale_filter_name(s.screen.scale_filter) + "\", \"rendered\": {\"width\": " +
               std::to_string(s.target.width) + ", \"height\": " + std::to_string(s.target.height) + "}" +
               ", \"source\": " + rect_json(s.source) + ", \"dest\": " + rect_json(s.dest) + "}";
    }
    out += r.screens.empty() ? "],\n" : "\n  ],\n";
    // Without screens, output, window and switches are null, whereas pixels and centre_x have no
    // key at all; a reader of the JSON has to allow for both forms.
    if (!r.screens.empty()) {
        out += "  \"output\": {\"width\": " + std::to_string(r.output_width) + ", \"height\": " +
               std::to_string(r.output_height) + "},\n";
        out += "  \"pixels\": {\"rendered\": " + std::to_string(r.pixels.rendered) + ", \"full_scale\": " +
               std::to_string(r.pixels.full) + "},\n";
        out += "  \"window\": {\"x\": " + std::to_string(r.window.left) + ", \"y\": " + std::to_string(r.window.top) +
               ", \"width\": " + std::to_string(int64_t(r.window.right) - r.window.left) + ", \"height\": " +
               std::to_string(int64_t(r.window.bottom) - r.window.top) + "},\n";
        out += "  \"centre_x\": " + std::to_string(r.screens[0].screen.x) + ",\n";
        out += "  \"switches\": {\"anti_alias_center_screen_only\": " +
               bool_text(r.config.anti_alias_center_screen_only) + ", \"side_monitors_half_hz\": " +
               bool_text(r.config.side_monitors_half_hz) + ", \"side_monitors_half_hz_btb_only\": " +
               bool_text(r.config.side_monitors_half_hz_btb_only) + "},\n";
    } else {
        out += "  \"output\": null,\n  \"window\": null,\n  \"switches\": null,\n";
    }
    out += "  \"calibration_keys\": {";
    for (std::size_t i = 0; i < calibration_action_count; ++i)
        out += std::string(i == 0 ? "" : ", ") + json_string(std::string(action_name(CalibrationAction(i)))) + ": " +
               json_string(binding_text(r.config.calibration.keys[i]));
    out += "},\n";
    // Both results are inserted between two members with nothing added, so each has to be either
    // empty or complete members ending in a comma.
    out += rig_json(r);
    out += head_tracking_json(r);
    out += "  \"warnings\": [";
    for (std::size_t i = 0; i < r.warnings.size(); ++i) {
        const Warning& w = r.warnings[i];
        out += i == 0 ? "\n" : ",\n";
        out += "    {\"line\": " + std::to_string(w.line) + ", \"screen\": " + std::to_string(w.screen) +
               ", \"key\": " + json_string(w.key) + ", \"text\": " + json_string(w.text) + "}";
    }
    out += r.warnings.empty() ? "]\n}\n" : "\n  ]\n}\n";
    return out;
}
