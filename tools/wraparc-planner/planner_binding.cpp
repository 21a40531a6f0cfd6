// The planner's door into the core: C functions that take the page's monitors
// as numbers and answer in JSON, computed by the checker's own report, rig
// solver and file writers, and by the plugin's editor for a player's file.
//
// A plan is an array of doubles: eye_distance, eye_x, eye_y, the in-game FOV,
// then per monitor, in the file's order (the centre first): x, w, h, width_mm,
// height_mm, bezel_mm, mount_angle (NaN: facing the eye).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

#include <emscripten/emscripten.h>

#include "core/check.h"
#include "core/check_report.h"
#include "core/config.h"
#include "core/platform_io.h"
#include "core/project_info.h"
#include "core/rig_check.h"

namespace {

constexpr int plan_head = 4;
constexpr int per_monitor = 7;
constexpr int32_t default_width = 1920, default_height = 1080;

std::string json_optional(const std::optional<double>& value)
{
    return value ? json_number(*value) : "null";
}

// Lines of a text, without their line feeds.
std::string json_lines(const std::string& text)
{
    std::string out = "[";
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        out += (start == 0 ? "" : ", ") + json_string(std::string_view(text).substr(start, end - start));
        start = end + 1;
    }
    return out + "]";
}

const char* side_name(RigSide side)
{
    return side == RigSide::left ? "left" : side == RigSide::right ? "right" : "centre";
}

struct Plan {
    RigPlan rig;
    float fov = 75;
};

bool read_plan(const double* values, int count, Plan& plan)
{
    if (count < plan_head || (count - plan_head) % per_monitor != 0 || count == plan_head)
        return false;
    plan.rig.eye_distance = values[0];
    plan.rig.eye_x = values[1];
    plan.rig.eye_y = values[2];
    plan.fov = float(values[3]);
    for (int at = plan_head; at < count; at += per_monitor) {
        const double* v = values + at;
        PlannedMonitor m;
        m.x = int32_t(v[0]);
        m.w = int32_t(v[1]);
        m.h = int32_t(v[2]);
        m.width_mm = v[3];
        m.height_mm = v[4];
        m.bezel_mm = v[5];
        if (!std::isnan(v[6]))
            m.mount_angle = v[6];
        plan.rig.monitors.push_back(m);
    }
    return true;
}

CheckOptions options_for(int32_t width, int32_t height, float fov)
{
    CheckOptions options;
    options.width = width;
    options.height = height;
    options.fov = fov;
    return options;
}

// The measurements the checker takes on its command line for a plain file:
// the centre monitor's, and the first side's mount.
Measurements centre_measurements(const RigPlan& plan)
{
    const PlannedMonitor& centre = plan.monitors[0];
    Measurements m{centre.width_mm, centre.height_mm, centre.bezel_mm, plan.eye_distance, std::nullopt};
    if (plan.monitors.size() > 1)
        m.mount_angle = plan.monitors[1].mount_angle;
    return m;
}

std::string screens_json(const CheckReport& r)
{
    std::string out = "[";
    for (std::size_t i = 0; i < r.screens.size(); ++i) {
        const ScreenReport& s = r.screens[i];
        const ScreenConfig& c = s.screen;
        const FrustumExtents& e = s.extents;
        out += (i == 0 ? "" : ", ") + std::string("{\"index\": ") + std::to_string(i) + ", \"side\": " +
               json_string(side_name(rig_side(r.config.screens, i))) + ", \"x\": " + std::to_string(c.x) +
               ", \"y\": " + std::to_string(c.y) + ", \"w\": " + std::to_string(c.w) + ", \"h\": " +
               std::to_string(c.h) + ", \"dest\": [" + std::to_string(s.dest.left) + ", " +
               std::to_string(s.dest.top) + ", " + std::to_string(s.dest.right) + ", " +
               std::to_string(s.dest.bottom) + "], \"yaw_degrees\": " + json_number(s.yaw_degrees) +
               ", \"extents\": [" + json_number(e.left) + ", " + json_number(e.right) + ", " + json_number(e.bottom) +
               ", " + json_number(e.top) + "]}";
    }
    return out + "]";
}

// The monitors of a solved rig: the checker's figures and where each picture is.
std::string monitors_json(const ResolvedRig& rig, const std::vector<ScreenConfig>& screens)
{
    if (!rig.on)
        return "null";
    std::string out = "[";
    std::vector<RigScreenReport> reports = rig_screen_reports(rig, screens);
    for (std::size_t i = 0; i < reports.size(); ++i) {
        RigScreenFigures f = rig_screen_figures(reports[i]);
        const ScreenGeometry& g = rig.geometry[i];
        out += (i == 0 ? "" : ", ") + std::string("{\"side\": ") + json_string(side_name(rig_side(screens, i))) +
               ", \"facing\": " + (reports[i].facing ? "true" : "false") + ", \"figures\": {\"left\": " +
               json_string(f.left) + ", \"right\": " + json_string(f.right) + ", \"down\": " + json_string(f.down) +
               ", \"up\": " + json_string(f.up) + ", \"yaw\": " + json_string(f.yaw) + ", \"mount\": " +
               json_string(f.mount) + ", \"plane_mm\": " + json_string(f.plane_mm) + "}, \"mount\": " +
               json_number(reports[i].mount) + ", \"corners\": [";
        for (int k = 0; k < 4; ++k)
            out += (k == 0 ? "[" : ", [") + json_number(g.corners[k].x) + ", " + json_number(g.corners[k].y) + ", " +
                   json_number(g.corners[k].z) + "]";
        out += "]}";
    }
    return out + "]";
}

std::string rig_json_for_page(const CheckReport& r)
{
    const ResolvedRig& rig = r.rig;
    if (!rig.described)
        return "null";
    std::string out = "{\"on\": " + std::string(rig.on ? "true" : "false") + ", \"error\": " + json_string(rig.error) +
                      ", \"lines\": " + json_lines(rig_text(r)) + ", \"monitors\": " +
                      monitors_json(rig, r.config.screens);
    if (rig.on) {
        char widened[32];
        std::snprintf(widened, sizeof widened, "%.2f", rig.widened_fov);
        out += ", \"widened_fov\": " + json_string(widened);
    }
    return out + "}";
}

std::string report_json_for_page(const CheckReport& r)
{
    std::string warnings = "[";
    for (std::size_t i = 0; i < r.warnings.size(); ++i)
        warnings += (i == 0 ? "" : ", ") + json_string(warning_line(r.warnings[i]));
    warnings += "]";
    return "{\"status\": " + std::to_string(int(r.status)) + ", \"error\": " + json_string(r.error) +
           ", \"text\": " + json_string(report_text(r)) + ", \"warnings\": " + warnings + ", \"output\": [" +
           std::to_string(r.output_width) + ", " + std::to_string(r.output_height) + "], \"screens\": " +
           screens_json(r) + ", \"rig\": " + rig_json_for_page(r) + "}";
}

// What plain cameras make of monitors: the checker's measured lines, and
// the monitors themselves for the picture from above.
std::string seams_json(const CheckReport& plain, const Measurements& m, const ResolvedRig& rig)
{
    char exact[32];
    std::snprintf(exact, sizeof exact, "%.2f", exact_centre_fov(m));
    return "{\"lines\": " + json_lines(measured_text(plain, m, rig)) + ", \"exact_fov\": " + json_string(exact) +
           ", \"screens\": " + screens_json(plain) + ", \"monitors\": " + monitors_json(rig, plain.config.screens) +
           "}";
}

// The last file made or edited, as bytes: a player's file need not be UTF-8.
std::string& file_bytes()
{
    static std::string bytes;
    return bytes;
}

std::string& answer()
{
    static std::string text;
    return text;
}

const char* give(std::string text)
{
    answer() = std::move(text);
    return answer().c_str();
}

const char* refuse(const std::string& why)
{
    return give("{\"refused\": " + json_string(why) + "}");
}

// The player's file as opened.
std::optional<LoadedConfig>& opened()
{
    static std::optional<LoadedConfig> file;
    return file;
}

std::string file_values_json(const LoadedConfig& loaded)
{
    std::string out = "{\"screens\": [";
    const Config& c = loaded.config;
    for (std::size_t i = 0; i < c.screens.size(); ++i) {
        const ScreenConfig& s = c.screens[i];
        out += (i == 0 ? "" : ", ") + std::string("{\"x\": ") + std::to_string(s.x) + ", \"w\": " +
               std::to_string(s.w) + ", \"h\": " + std::to_string(s.h) + ", \"width_mm\": " +
               json_optional(s.monitor.width_mm) + ", \"height_mm\": " + json_optional(s.monitor.height_mm) +
               ", \"bezel_mm\": " + json_optional(s.monitor.bezel_mm) + ", \"mount_angle\": " +
               json_optional(s.monitor.mount_angle) + "}";
    }
    out += "], \"eye_distance\": " + json_optional(c.rig.eye_distance) + ", \"eye_x\": " + json_optional(c.rig.eye_x) +
           ", \"eye_y\": " + json_optional(c.rig.eye_y) + ", \"refusal\": " + json_string(loaded.save_refusal) + "}";
    return out;
}

// The value in effect: the file's, else what it falls back to.
double in_effect(const std::optional<double>& value, double fallback)
{
    return value.value_or(fallback);
}

// A form value changes the file's only when it differs from the one in effect,
// so a key the file leaves out stays out while the form shows its fallback.
void set_if_changed(std::optional<double>& key, double fallback, double wanted)
{
    if (in_effect(key, fallback) != wanted)
        key = wanted;
}

// The plan's values put into the file's record: what the form changed.
Config planned_config(const LoadedConfig& loaded, const Plan& plan, bool with_rig, int32_t width, int32_t height)
{
    Config now = loaded.config;
    std::vector<ScreenConfig> completed = now.screens;
    complete_screen_sizes(completed, width, height);
    for (std::size_t i = 0; i < now.screens.size() && i < plan.rig.monitors.size(); ++i) {
        const PlannedMonitor& m = plan.rig.monitors[i];
        ScreenConfig& s = now.screens[i];
        // Screen 0 always takes the game's resolution (the form's centre):
        // its w and h change only where the file sets them.
        if (i == 0) {
            if (s.w != 0 && s.w != m.w)
                s.w = m.w;
            if (s.h != 0 && s.h != m.h)
                s.h = m.h;
            continue;
        }
        if (completed[i].w != m.w)
            s.w = m.w;
        if (completed[i].h != m.h)
            s.h = m.h;
    }
    if (!with_rig)
        return now;
    const double nan = std::nan("");
    const PlannedMonitor& centre = plan.rig.monitors[0];
    for (std::size_t i = 0; i < now.screens.size() && i < plan.rig.monitors.size(); ++i) {
        const PlannedMonitor& m = plan.rig.monitors[i];
        MonitorKeys& keys = now.screens[i].monitor;
        bool side = i != 0;
        set_if_changed(keys.width_mm, side ? centre.width_mm : nan, m.width_mm);
        set_if_changed(keys.height_mm, side ? centre.height_mm : nan, m.height_mm);
        set_if_changed(keys.bezel_mm, side ? centre.bezel_mm : 0.0, m.bezel_mm);
        if (side && m.mount_angle)
            set_if_changed(keys.mount_angle, nan, *m.mount_angle);
    }
    set_if_changed(now.rig.eye_distance, nan, plan.rig.eye_distance);
    set_if_changed(now.rig.eye_x, 0.0, plan.rig.eye_x);
    set_if_changed(now.rig.eye_y, 0.0, plan.rig.eye_y);
    // The editor never removes a key: a side the form turns to face the eye
    // keeps its mount_angle, written as the angle that faces the eye.
    ResolvedScreens facing;
    Config solved = now;
    for (std::size_t i = 1; i < solved.screens.size() && i < plan.rig.monitors.size(); ++i) {
        if (!plan.rig.monitors[i].mount_angle)
            solved.screens[i].monitor.mount_angle.reset();
    }
    resolve_screens(solved, width, height, plan.fov, 1, facing);
    for (std::size_t i = 1; i < now.screens.size() && i < plan.rig.monitors.size(); ++i) {
        if (!plan.rig.monitors[i].mount_angle && now.screens[i].monitor.mount_angle && facing.rig.on)
            now.screens[i].monitor.mount_angle = facing.rig.geometry[i].mount_angle * 180.0 / 3.141592653589793;
    }
    return now;
}

std::string read_back(const char* path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" {

EMSCRIPTEN_KEEPALIVE int planner_max_screens()
{
    return int(max_screens);
}

EMSCRIPTEN_KEEPALIVE const char* planner_version()
{
    return project_version;
}

// A new rig: the file `rig --write` writes for it (planner_file_data), the
// checker's report of that file, and what a plain file's cameras would make
// of the same monitors.
EMSCRIPTEN_KEEPALIVE const char* planner_plan(const double* values, int count)
{
    Plan plan;
    if (!read_plan(values, count, plan))
        return refuse("no monitors");
    const PlannedMonitor& centre = plan.rig.monitors[0];
    CheckOptions options = options_for(centre.w, centre.h, plan.fov);
    std::string text = rig_plan_text(plan.rig);
    CheckReport report = check_config_text(text, options);
    // As the Windows checker writes it: the plugin's own line ends.
    file_bytes() = with_line_ends(text, "\r\n");
    Config plain;
    for (const PlannedMonitor& m : plan.rig.monitors)
        plain.screens.push_back({m.x, 0, m.w, m.h});
    CheckReport plain_report = check_config_text(config_text(plain), options);
    return give("{\"report\": " + report_json_for_page(report) + ", \"plain\": " + seams_json(plain_report, centre_measurements(plan.rig), report.rig) + "}");
}

// A player's file: its values and the checker's report at width x height (0:
// the file's screen 0, else 1920x1080), kept for planner_edit.
EMSCRIPTEN_KEEPALIVE const char* planner_open(const char* bytes, int size, int width, int height, double fov)
{
    std::string text(bytes, std::size_t(size));
    LoadedConfig loaded = read_config_text(text, 0, 0, default_width, default_height);
    const ScreenConfig& first = loaded.config.screens[0];
    if (width <= 0 || height <= 0) {
        width = first.w > 0 ? first.w : default_width;
        height = first.h > 0 ? first.h : default_height;
    }
    CheckReport report = check_config_text(text, options_for(width, height, float(fov)));
    file_bytes() = text;
    opened() = std::move(loaded);
    return give("{\"width\": " + std::to_string(width) + ", \"height\": " + std::to_string(height) +
                ", \"values\": " + file_values_json(*opened()) + ", \"report\": " +
                report_json_for_page(report) + "}");
}

// The opened file's plain cameras against the plan's monitors, as `check FILE
// --width --height --bezel --distance [--mount]` tells it.
EMSCRIPTEN_KEEPALIVE const char* planner_seams(const double* values, int count)
{
    Plan plan;
    if (!opened() || !read_plan(values, count, plan))
        return refuse("no file");
    const PlannedMonitor& centre = plan.rig.monitors[0];
    CheckReport report = check_config_text(opened()->source.text, options_for(centre.w, centre.h, plan.fov));
    if (report.rig.described || report.screens.empty())
        return refuse("the file describes its own rig");
    Measurements m = centre_measurements(plan.rig);
    return give(seams_json(report, m, measured_rig(report, m)));
}

// The opened file with the plan's values saved into it by the plugin's own
// Save, save_game_changes (the monitors' and the eye's keys only where the
// file has a rig, or with_rig asks for one), and the checker's report of the
// text written; refused with the plugin's reason.
EMSCRIPTEN_KEEPALIVE const char* planner_edit(const double* values, int count, int with_rig)
{
    Plan plan;
    if (!opened() || !read_plan(values, count, plan))
        return refuse("no file");
    const LoadedConfig& file = *opened();
    if (!file.save_refusal.empty())
        return refuse(file.save_refusal);
    bool rig = with_rig != 0 || file.config.rig != RigKeys{} ||
               std::any_of(file.config.screens.begin(), file.config.screens.end(),
                           [](const ScreenConfig& s) { return s.monitor != MonitorKeys{}; });
    // The centre's resolution in the form is the game's.
    const int32_t width = plan.rig.monitors[0].w, height = plan.rig.monitors[0].h;
    Config now = planned_config(file, plan, rig, width, height);
    // The plugin's Save, into the page's own memory file system.
    const char* path = "/Wraparc.toml";
    LoadedConfig saving = file;
    if (!write_file_atomically(path, saving.source.text))
        return refuse("the page could not stage the file");
    SaveOutcome saved = save_game_changes(path, saving, file.config, now);
    if (!saved.saved)
        return refuse(saved.why);
    file_bytes() = read_back(path);
    CheckReport report = check_config_text(file_bytes(), options_for(width, height, plan.fov));
    return give("{\"report\": " + report_json_for_page(report) + "}");
}

// The bytes of the file planner_plan or planner_edit made last.
EMSCRIPTEN_KEEPALIVE const char* planner_file_data()
{
    return file_bytes().data();
}

EMSCRIPTEN_KEEPALIVE int planner_file_size()
{
    return int(file_bytes().size());
}

}  // extern "C"
