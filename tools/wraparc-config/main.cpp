// wraparc-config: tells players what the plugin will make of their
// Wraparc.toml before they start the game, and computes the bezel angle.
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "bezel_angle.h"
#include "core/check.h"
#include "core/config.h"
#include "core/platform_io.h"
#include "core/project_info.h"
#include "picture.h"
#include "core/check_report.h"
#include "core/rig_check.h"

namespace {

// Goes to stderr after a usage error and to stdout after the help text. Nothing parses it: the
// option names are compared again in the run_ functions and in measurement_option, so a new option
// has to be added in both places.
constexpr const char* usage_text = R"(usage:
  wraparc-config check FILE [--resolution WxH] [--fov DEG] [--json] [--picture OUT.svg]
                       [--width MM --height MM --bezel MM --distance MM [--mount DEG]]
  wraparc-config rig --width MM --height MM --bezel MM --distance MM [--mount DEG] [--screens 3|5]
                     [--resolution WxH] [--write FILE [--force]]
  wraparc-config angle --width MM --bezel MM --distance MM [--fov DEG] [--resolution WxH] [--write FILE [--force]]
  wraparc-config help
)";

// Printed by the help command alone. The defaults it quotes are plain text, so a change to the
// initialisers in MonitorSetup, for example, does not reach it.
constexpr const char* help_text = R"(wraparc-config: checks a Wraparc.toml the way the Wraparc plugin reads it.

check FILE
  Prints what the plugin will use, for the game's resolution (--resolution,
  default 1920x1080) and in-game field of view (--fov, default 75; game mode
  1, driving): each screen in the plugin's order with x, y, w, h, crop, angle,
  fov and translation after defaults and size completion; the output swap
  chain's size (as wide as all screens, as high as the lowest screen's
  bottom); the game window's position and size after the plugin moves it, and
  where that is on a desktop whose primary monitor is the centre one at x 0;
  each camera's total yaw in degrees (positive turns left).
  Every value the plugin ignores or replaces gets one "warning: ..." line,
  with the file's line number and the screen where there are any.
  --json         the same report as one JSON document
  --picture F    also draws the layout into the SVG file F, and with a rig
                 the monitors, their frames and the eye from above, to scale
  For a file with a rig (see rig below) it prints each screen's frustum in
  degrees, the monitors' turns and how far the game's view is widened.
  For a file without one, --width, --height, --bezel, --distance and
  optionally --mount describe the monitors (as for rig): it then prints the
  in-game FOV that makes the centre picture physically exact, and how many
  pixels the plain yaw (side cameras turned by the centre's field of view)
  is off at each seam.
  Exit status: 0 no warning, 1 warnings, 2 the file cannot be used at all
  (missing, unreadable, or not TOML: the plugin then shows a message box and
  uses one screen of the game's resolution).

angle --width MM --bezel MM --distance MM
  Computes the "angle" for the side screens that makes their pictures continue
  the centre one across the monitors' frames. --width is the visible picture
  of one monitor, --bezel the frame beside it on one side (two frames lie
  between neighbouring pictures), --distance the eye's distance to the centre
  picture, all in millimetres; --fov and --resolution as for check.
  The model: the three flat monitors each face the eye, touching frame to
  frame. A picture then spans theta = 2 atan(W / 2d) of the view and the
  monitors' centres lie phi = 2 atan((W/2 + b) / d) apart. The game draws each
  picture with the centre screen's horizontal field of view h, and the plugin
  already turns the side cameras by h. When h equals theta (the in-game FOV
  matches the eye distance) the cameras must turn by phi, where the monitors
  face. Otherwise the game shows the world scaled by k = h / theta, and the
  frames must hide the same scaled share of it: the cameras turn by k phi and
  angle = k phi - h. The output also says at which distance the in-game FOV is
  exact, and which in-game FOV is exact at your distance.
  --write FILE   writes a three-screen configuration (centre, left, right,
                 each of the game's resolution) with that angle to FILE: the
                 centre at x 0, the desktop's primary monitor, the left one at
                 negative x. An existing FILE is kept as FILE.bak (or
                 FILE.bak.1, .2, ...: never over an earlier backup); a FILE
                 that does not load as TOML is left alone unless --force is
                 given, a read-only one always

rig --width MM --height MM --bezel MM --distance MM [--mount DEG] [--screens 3|5]
  Describes three (or, with --screens 5, five) alike monitors, measured in
  millimetres, to the plugin: --width and --height the visible picture,
  --bezel the frame at an edge that meets a neighbour, --distance the eye to
  the centre picture's plane, --mount how far each side monitor is turned
  toward you from its inner neighbour's plane (without it they face the eye).
  Each screen's camera then shows exactly its monitor as seen from the eye:
  the in-game FOV no longer sizes the pictures.
  The model: each monitor meets its inner neighbour (the centre, or the side
  monitor between it and the centre) at the outer edges of their frames and
  turns about that line, by mount_angle from the neighbour's plane. Sides go
  by x: up to two monitors left of the centre and two right of it. The [rig]
  table (eye_distance, eye_x, eye_y) and each screen's width_mm, height_mm,
  bezel_mm, mount_angle hold this in the file; a side screen without sizes
  takes the centre's. Prints each screen's frustum; --write FILE writes the
  configuration with the rig (each screen of --resolution, the centre at x 0,
  the left ones at negative x) to FILE, keeping an existing FILE as a backup
  as angle --write does (--force as there).
)";

// Returns 2 so that a caller can end with "return usage_error(...)". The text goes to stderr,
// which keeps it out of a report or JSON document redirected from stdout.
int usage_error(const std::string& message)
{
    std::fprintf(stderr, "wraparc-config: %s\n%s", message.c_str(), usage_text);
    return 2;
}

// Accepts the text only if strtod consumes all of it: "12mm" fails because the end pointer stops
// at the first m. On failure value may already be overwritten (with 12 here), so callers must go
// by the result.
bool parse_number(std::string_view text, double& value)
{
    // strtod needs a terminating null, which a view cut out of a longer argument does not have.
    std::string copy(text);
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it, so a value left by an earlier call
    // would make a good number fail.
    errno = 0;
    value = std::strtod(copy.c_str(), &end);
    // The empty test is needed because strtod on "" leaves end at the start, which is also the
    // end. The isfinite test is needed because strtod takes "inf" and "nan" without setting errno.
    return !copy.empty() && end == copy.c_str() + copy.size() && errno == 0 && std::isfinite(value);
}

// Writes width and height only after every test has passed, so a refused text leaves the caller's
// defaults as they were.
bool parse_resolution(std::string_view text, int32_t& width, int32_t& height)
{
    // Splits at the first lower-case x. "1920X1080" has none and fails; "1920x1080x2" leaves
    // "1080x2" as the height, which parse_number refuses.
    std::size_t x = text.find('x');
    double w = 0, h = 0;
    if (x == std::string_view::npos || !parse_number(text.substr(0, x), w) || !parse_number(text.substr(x + 1), h))
        return false;
    // Whole numbers from 1 to 16384 on each side, so the conversions to int32_t below cannot
    // overflow. "2560.5x1440" fails here, while "2.56e3x1440" passes as 2560.
    if (w != std::trunc(w) || h != std::trunc(h) || w < 1 || h < 1 || w > 16384 || h > 16384)
        return false;
    width = int32_t(w);
    height = int32_t(h);
    return true;
}

// Both ends are excluded: 0 and 180 are refused. fov is left alone on failure.
bool parse_fov(std::string_view text, float& fov)
{
    double value = 0;
    if (!parse_number(text, value) || !(value > 0 && value < 180))
        return false;
    fov = float(value);
    return true;
}

// The views point into argv, which lives as long as main, so nothing is copied. Options keep their
// command-line order and repeats are kept, so in the loops that read them a later value replaces
// an earlier one.
struct Arguments {
    std::vector<std::string_view> positional;
    std::vector<std::pair<std::string_view, std::string_view>> options;  // value empty for flags
};

// Options with a value take the next argument; flags take none.
bool split_arguments(int argc, char** argv, const std::vector<std::string_view>& flags, Arguments& out,
                     std::string& error)
{
    // Starts at 2: argv[0] is the program and argv[1] the command that main has already looked at.
    for (int i = 2; i < argc; ++i) {
        std::string_view arg = argv[i];
        // Only a double dash makes an option. An argument with a single dash, such as "-v", counts
        // as positional.
        if (arg.size() < 2 || arg.substr(0, 2) != "--") {
            out.positional.push_back(arg);
            continue;
        }
        bool flag = false;
        for (std::string_view f : flags)
            flag = flag || f == arg;
        // Only names listed by the caller are flags. An unknown option is not noticed here: it
        // takes a value like the others, and the caller's loop refuses it later.
        if (flag) {
            out.options.push_back({arg, ""});
            continue;
        }
        if (i + 1 >= argc) {
            error = std::string(arg) + " needs a value";
            return false;
        }
        // The next argument is taken whatever it looks like. That lets "--mount -10" pass a
        // negative number, but also makes "--picture --json" write to a file named --json.
        out.options.push_back({arg, argv[++i]});
    }
    return true;
}

// Overwrites path directly, without a backup or a temporary file. It serves the picture only;
// configurations go through write_configuration.
bool write_file(const std::string& path, const std::string& text)
{
    // Binary mode keeps the bytes as they are in text, with no line-end translation.
    std::ofstream out(path, std::ios::out | std::ios::binary | std::ios::trunc);
    out << text;
    // Closing flushes the buffer, so an error such as a full disk may show only now. That is why
    // fail() is asked after it; a failed open has also left the stream in the failed state by
    // then.
    out.close();
    return !out.fail();
}

// The first of FILE.bak, FILE.bak.1, FILE.bak.2, ... that is not there: a
// backup never replaces an earlier one, so the player's own file outlives
// any number of runs.
std::string free_backup_name(const std::string& path)
{
    std::error_code error;
    std::string name = path + ".bak";
    // symlink_status does not follow links, so even a link that points nowhere counts as a taken
    // name. With FILE.bak and FILE.bak.1 present the result is FILE.bak.2.
    for (int n = 1; std::filesystem::symlink_status(name, error).type() != std::filesystem::file_type::not_found; ++n)
        name = path + ".bak." + std::to_string(n);
    return name;
}

// Replaces the file at path with text (written beside it, then moved over it
// in one step), keeping what was there as a backup. A file that does not
// load as TOML is only replaced with --force (it may be no configuration at
// all); a read-only one never. Returns the exit code.
int write_configuration(const std::string& path, const std::string& text, bool force)
{
    std::error_code error;
    // status follows links, so a link to a regular file is treated as that file. If nothing is
    // there, the whole block below is skipped and kept stays empty.
    std::filesystem::file_type type = std::filesystem::status(path, error).type();
    std::string kept;
    if (type != std::filesystem::file_type::not_found) {
        // Directories, devices and the like are refused before anything tries to read or copy
        // them.
        if (type != std::filesystem::file_type::regular) {
            std::fprintf(stderr, "wraparc-config: %s is no file: nothing written\n", path.c_str());
            return 2;
        }
        // Tested before force is looked at, which is why --force cannot override it.
        if (marked_read_only(path)) {
            std::fprintf(stderr, "wraparc-config: %s is marked read-only: not replaced\n", path.c_str());
            return 2;
        }
        std::ifstream in(path, std::ios::in | std::ios::binary);
        std::string old((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        // Only the two kinds that mean the text is not TOML count here. A configuration with any
        // other diagnostic is replaced without --force, since it is kept as a backup anyway.
        for (const Diagnostic& d : read_config_text(old, 0, 0, 1920, 1080).diagnostics) {
            bool no_toml = d.kind == DiagnosticKind::parse_error || d.kind == DiagnosticKind::unreadable;
            if (no_toml && !force) {
                std::fprintf(stderr,
                             "wraparc-config: %s does not load as TOML (line %d: %s): not replaced; --force "
                             "replaces it, keeping it as a backup\n",
                             path.c_str(), int(d.line), d.text.c_str());
                return 2;
            }
        }
        // The name is settled only now, after every refusal, and a non-empty kept is also what
        // makes the final message mention a backup.
        kept = free_backup_name(path);
        // Copied, not moved, so path still holds the old file while the new one is being written.
        // The copy must succeed before the write below may start. With copy_options::none an
        // existing target is an error, so a name taken since free_backup_name looked is not
        // overwritten.
        if (!std::filesystem::copy_file(path, kept, std::filesystem::copy_options::none, error)) {
            std::fprintf(stderr, "wraparc-config: could not keep %s as %s: nothing written\n", path.c_str(),
                         kept.c_str());
            return 2;
        }
    }
    // If this fails, the backup made above stays where it is and the exit code is 2.
    if (!write_file_atomically(path, text)) {
        std::fprintf(stderr, "wraparc-config: could not write %s\n", path.c_str());
        return 2;
    }
    // The string built for the second argument is a temporary that lives until printf returns, so
    // its c_str() is valid for the call.
    std::printf("wrote %s%s\n", path.c_str(), kept.empty() ? "" : (" (the old file kept as " + kept + ")").c_str());
    return 0;
}

// --width, --height, --bezel, --distance, --mount: true when the option is one
// of them (error set when its value is no number).
bool measurement_option(std::string_view name, std::string_view value, Measurements& m, int& seen,
                        std::string& error)
{
    // The two arrays run in parallel, and the index is also the bit set in seen: width 1, height
    // 2, bezel 4, distance 8. Reordering or adding entries changes what all_measurements must be.
    double* targets[] = {&m.width_mm, &m.height_mm, &m.bezel_mm, &m.distance_mm};
    const char* names[] = {"--width", "--height", "--bezel", "--distance"};
    double number = 0;
    for (int i = 0; i < 4; ++i) {
        if (name != names[i])
            continue;
        // A bad value still returns true, because the option was recognised. The caller therefore
        // has to look at error after each true result, before it uses m.
        if (!parse_number(value, number))
            error = std::string(name) + " wants millimetres";
        *targets[i] = number;
        // Setting a bit instead of counting makes a repeated option harmless: two --width values
        // still leave the height's bit clear.
        seen |= 1 << i;
        return true;
    }
    if (name != "--mount")
        return false;
    if (!parse_number(value, number))
        error = "--mount wants degrees";
    // No bit is set, since the mount angle is optional and must not count towards the required
    // four.
    m.mount_angle = number;
    return true;
}

// 1 + 2 + 4 + 8, the bits measurement_option sets when all four sizes have been given.
constexpr int all_measurements = 15;

// Checks all the arguments first, then prints the report, then the part about measured monitors,
// and draws the picture last. A usage error therefore leaves stdout empty.
int run_check(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!split_arguments(argc, argv, {"--json"}, args, error))
        return usage_error(error);
    if (args.positional.size() != 1)
        return usage_error("check takes one file");
    CheckOptions options;
    bool json = false;
    std::string picture;
    Measurements measurements;
    int measured = 0;
    for (auto [name, value] : args.options) {
        // Measurements are tried first. In the chain after them a --resolution or --fov that
        // parses well matches no branch, as their conditions hold only on failure; the last test
        // has to exclude both names, or they would be reported as unknown.
        if (measurement_option(name, value, measurements, measured, error)) {
            if (!error.empty())
                return usage_error(error);
        } else if (name == "--json")
            json = true;
        else if (name == "--resolution" && !parse_resolution(value, options.width, options.height))
            return usage_error("--resolution wants WxH, for example 2560x1440");
        else if (name == "--fov" && !parse_fov(value, options.fov))
            return usage_error("--fov wants degrees between 0 and 180");
        else if (name == "--picture")
            picture = std::string(value);
        else if (name != "--resolution" && name != "--fov")
            return usage_error("unknown option " + std::string(name));
    }
    // None or all four. With --width and --bezel alone measured is 5, which is refused here
    // instead of being computed with missing sizes.
    if (measured != 0 && measured != all_measurements)
        return usage_error("the monitors need --width, --height, --bezel and --distance");
    // measured_text is printed after the report, so together with --json it would leave stdout no
    // longer one JSON document.
    if (measured != 0 && json)
        return usage_error("--json reports the file alone, without the monitors' measurements");
    CheckReport report = check_config_file(std::string(args.positional[0]), options);
    std::string text = json ? report_json(report) : report_text(report);
    std::fputs(text.c_str(), stdout);
    // The measured monitors are drawn, but the plain cameras stay the file's.
    ResolvedRig monitors;
    // Without screens there is nothing to set the measured monitors against. A rig described in
    // the file takes precedence over the command line, even if that rig turns out not to be
    // usable.
    if (measured != 0 && !report.screens.empty()) {
        if (report.rig.described) {
            std::puts("measured monitors: not used, the file describes its own rig");
        } else {
            monitors = measured_rig(report, measurements);
            std::fputs(measured_text(report, measurements, monitors).c_str(), stdout);
        }
    }
    // A report without screens only gets a message here and keeps its own exit status below. A
    // picture that cannot be written returns 2, whatever the report says.
    if (!picture.empty()) {
        if (report.screens.empty()) {
            std::fprintf(stderr, "wraparc-config: no picture: %s\n", report.error.c_str());
        } else if (!write_file(picture, layout_svg(report, monitors.on ? &monitors : nullptr))) {
            std::fprintf(stderr, "wraparc-config: could not write %s\n", picture.c_str());
            return 2;
        }
    }
    return exit_status(report);
}

// Returns a string so that several results can be used in one printf, each temporary lasting until
// the call ends. It rounds: fixed(53.1301, 2) gives "53.13".
std::string fixed(double value, int decimals)
{
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Gathers the setup, has bezel_angle compute it, prints the results and then writes the file if
// asked. The results are thus on stdout even when writing is refused and the exit code is 2.
int run_angle(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!split_arguments(argc, argv, {"--force"}, args, error))
        return usage_error(error);
    if (!args.positional.empty())
        return usage_error("angle takes no file; use --write FILE");
    bool force = false;
    MonitorSetup setup;
    // Separate flags, because a bezel of 0 is valid and equals the default, so the value alone
    // cannot tell whether the option was given.
    bool have_width = false, have_bezel = false, have_distance = false;
    std::string write;
    for (auto [name, value] : args.options) {
        double number = 0;
        // Name and parse are tested together, so a bad number falls through to the later branch
        // that says the option wants millimetres. That branch has to come before the one for
        // unknown options.
        if (name == "--width" && parse_number(value, number))
            setup.picture_width_mm = number, have_width = true;
        else if (name == "--bezel" && parse_number(value, number))
            setup.bezel_mm = number, have_bezel = true;
        else if (name == "--distance" && parse_number(value, number))
            setup.distance_mm = number, have_distance = true;
        else if (name == "--fov") {
            if (!parse_fov(value, setup.fov))
                return usage_error("--fov wants degrees between 0 and 180");
        } else if (name == "--resolution") {
            if (!parse_resolution(value, setup.width, setup.height))
                return usage_error("--resolution wants WxH, for example 2560x1440");
        } else if (name == "--write")
            write = std::string(value);
        else if (name == "--force")
            force = true;
        else if (name == "--width" || name == "--bezel" || name == "--distance")
            return usage_error(std::string(name) + " wants millimetres");
        else
            return usage_error("unknown option " + std::string(name));
    }
    if (!have_width || !have_bezel || !have_distance)
        return usage_error("angle needs --width, --bezel and --distance");
    BezelAngle result;
    // The message names the measurements alone because parse_fov and parse_resolution have already
    // checked the ranges of the other inputs.
    if (!bezel_angle(setup, result))
        return usage_error("--width and --distance must be positive and --bezel at least 0");

    std::printf("monitors: pictures %s mm wide, frames %s mm, eye at %s mm; game %dx%d at in-game FOV %s\n",
                fixed(setup.picture_width_mm, 1).c_str(), fixed(setup.bezel_mm, 1).c_str(),
                fixed(setup.distance_mm, 1).c_str(), int(setup.width), int(setup.height),
                number_text(setup.fov).c_str());
    // For example, 600 mm pictures with 10 mm frames at 600 mm give 2 atan(300 / 600) = 53.13
    // degrees for the picture and 2 atan(310 / 600) = 54.65 for the turn.
    std::printf("each picture spans %s degrees of your view; turn the side monitors by %s degrees to face you\n",
                fixed(result.picture_angle, 2).c_str(), fixed(result.monitor_turn, 2).c_str());
    std::printf("the game draws each picture with %s degrees (the centre screen's horizontal FOV), %s times "
                "what you see\n",
                fixed(result.rendered_fov, 2).c_str(), fixed(result.scale, 3).c_str());
    std::printf("side cameras' total yaw: %s degrees\n", fixed(result.yaw, 2).c_str());
    // Four decimals, the same rounding bezel_config applies, so the printed angle matches the one
    // written to the file. Screens 1 and 2 are the left and right ones in bezel_config's order.
    std::printf("angle = %s  (for screens 1 and 2)\n", fixed(result.angle, 4).c_str());
    std::printf("in-game FOV %s is exact at an eye distance of %s mm; at %s mm the exact in-game FOV is %s\n",
                number_text(setup.fov).c_str(), fixed(result.exact_distance, 0).c_str(),
                fixed(setup.distance_mm, 0).c_str(), fixed(result.exact_fov, 1).c_str());
    if (!write.empty())
        return write_configuration(write, config_text(bezel_config(setup, result.angle), native_line_end), force);
    return 0;
}

}  // namespace

// Builds the configuration text from the measurements and runs the checker on that text, so the
// frustums printed are those of the configuration that --write saves.
int run_rig(int argc, char** argv)
{
    Arguments args;
    std::string error;
    if (!split_arguments(argc, argv, {"--force"}, args, error))
        return usage_error(error);
    if (!args.positional.empty())
        return usage_error("rig takes no file; use --write FILE");
    bool force = false;
    Measurements m;
    int measured = 0;
    int32_t width = 1920, height = 1080, count = 3;
    std::string write;
    for (auto [name, value] : args.options) {
        if (measurement_option(name, value, m, measured, error)) {
            if (!error.empty())
                return usage_error(error);
        } else if (name == "--screens") {
            // Compared as text, so "3.0" or "05" is refused as well.
            if (value != "3" && value != "5")
                return usage_error("--screens wants 3 or 5");
            count = value == "5" ? 5 : 3;
        } else if (name == "--resolution") {
            if (!parse_resolution(value, width, height))
                return usage_error("--resolution wants WxH, for example 2560x1440");
        } else if (name == "--write") {
            write = std::string(value);
        } else if (name == "--force") {
            force = true;
        } else {
            return usage_error("unknown option " + std::string(name));
        }
    }
    if (measured != all_measurements)
        return usage_error("rig needs --width, --height, --bezel and --distance");
    std::string text = rig_config_text(m, width, height, count);
    CheckOptions options;
    // The checker gets the same resolution as the text was built for; otherwise it would resolve
    // the screens against its own default size.
    options.width = width;
    options.height = height;
    CheckReport report = check_config_text(text, options);
    // Bad sizes or angles are not tested before this point: the checker decides, and its rig.error
    // becomes the message. Nothing has been printed or written yet.
    if (!report.rig.on)
        return usage_error("these measurements make no rig: " + report.rig.error);
    std::fputs(rig_text(report).c_str(), stdout);
    if (write.empty())
        return 0;
    // Line ends are converted only for the file; the checker has read the text as rig_config_text
    // returned it.
    return write_configuration(write, with_line_ends(text, native_line_end), force);
}

int main(int argc, char** argv)
{
    // Without arguments the command is an empty view, which matches no command and ends in "no
    // command" below.
    std::string_view command = argc > 1 ? argv[1] : "";
    if (command == "check")
        return run_check(argc, argv);
    if (command == "angle")
        return run_angle(argc, argv);
    if (command == "rig")
        return run_rig(argc, argv);
    // Help that was asked for goes to stdout with status 0, unlike the usage text after an error,
    // which goes to stderr with status 2.
    if (command == "help" || command == "--help" || command == "-h") {
        std::fputs(help_text, stdout);
        std::fputs(usage_text, stdout);
        return 0;
    }
    if (command == "--version") {
        std::printf("wraparc-config %s\n", project_version);
        return 0;
    }
    return usage_error(command.empty() ? "no command" : "unknown command " + std::string(command));
}
