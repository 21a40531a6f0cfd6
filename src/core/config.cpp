// The one translation unit that includes toml++ (about 6 s to compile).
#include "core/config.h"

#include <fstream>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <system_error>

// toml++ 3.3 asserts that a table header's key starts with a key character,
// and under NDEBUG tells the optimiser to assume it; a header such as
// "[[\x05a]]" breaks that. An assert would end the host's process, an
// assumption is undefined behaviour; without either the parser goes on to its
// own parse error ("expected bare key starting character ..."), which is what
// MinGW's GCC 12 (no __builtin_assume) builds anyway.
#include <toml++/impl/preprocessor.h>
#undef TOML_ASSERT_ASSUME
#define TOML_ASSERT_ASSUME(expr) static_cast<void>(0)
#include <toml++/toml.h>

#include "core/rig_reading.h"
#include "core/toml_guard.h"
#include "core/user_message.h"

namespace {

void report_parse_failure(std::string_view reason)
{
    show_user_message("Failed to parse Wraparc.toml: " + std::string(reason) + ". Please check the syntax.",
                      "Parse error");
}

// Positions and sizes are read as doubles so that 1919.9 gives 1919: an int
// value_or would refuse a fractional float and give the default. Values that
// are not finite or do not fit an int32_t after truncation take the default.
int32_t truncate_to_int32(double value)
{
    if (!(value > -2147483649.0 && value < 2147483648.0))  // also false for NaN
        return 0;
    return static_cast<int32_t>(value);
}

// Like the other keys, an unusable rig value is left out silently.
void ignore_rig_report(std::string_view, int32_t, const std::string&) {}

struct ReadScreen {
    ScreenConfig screen;
    bool primary;
};

ReadScreen read_screen(const toml::table& table)
{
    ScreenConfig screen;
    screen.x = truncate_to_int32(table["x"].value_or(0.0));
    screen.y = truncate_to_int32(table["y"].value_or(0.0));
    screen.w = truncate_to_int32(table["w"].value_or(0.0));
    screen.h = truncate_to_int32(table["h"].value_or(0.0));
    screen.cropx = table["cropx"].value_or(int32_t{0});
    screen.cropy = table["cropy"].value_or(int32_t{0});
    screen.translatex = static_cast<float>(table["translatex"].value_or(0.0));
    screen.translatey = static_cast<float>(table["translatey"].value_or(0.0));
    screen.translatez = static_cast<float>(table["translatez"].value_or(0.0));
    screen.angle = table["angle"].value_or(0.0);
    screen.fov = table["fov"].value_or(0.0);
    screen.monitor = read_monitor_keys(table, ignore_rig_report);
    return {screen, table["primary"].value_or(false)};
}

// A non-empty array whose elements are all tables, or nothing.
const toml::array* screen_tables(const toml::table& root, std::string_view key)
{
    const toml::array* array = root[key].as_array();
    if (array == nullptr || array->empty())
        return nullptr;
    for (const toml::node& element : *array) {
        if (!element.is_table())
            return nullptr;
    }
    return array;
}

// Steps after a successful parse: screens in primary-first order, then the
// switches. Leaves screens empty when the file names none.
Config read_config(const toml::table& root)
{
    Config config;
    if (root.empty()) {
        show_user_message("Wraparc.toml is empty, continuing with default config.", "Parse error");
        return config;
    }
    const toml::array* tables = screen_tables(root, "camera");
    if (tables == nullptr)
        tables = screen_tables(root, "screen");
    if (tables != nullptr) {
        for (const toml::node& element : *tables) {
            ReadScreen read = read_screen(*element.as_table());
            if (read.primary)
                config.screens.insert(config.screens.begin(), read.screen);
            else
                config.screens.push_back(read.screen);
        }
    }
    if (config.screens.size() > max_screens) {
        // Rendering keeps state for three screens only; the rest would be
        // drawn with another screen's projection.
        show_user_message("Wraparc.toml defines " + std::to_string(config.screens.size()) +
                              " screens; only the first three are used.",
                          "Error");
        config.screens.resize(max_screens);
    }
    config.anti_alias_center_screen_only = root["anti_alias_center_screen_only"].value_or(true);
    config.side_monitors_half_hz = root["side_monitors_half_hz"].value_or(true);
    config.side_monitors_half_hz_btb_only = root["side_monitors_half_hz_btb_only"].value_or(true);
    config.rig = read_rig_keys(root, ignore_rig_report);
    return config;
}

// Runs parse and reads the result; every failure is told to the user and
// leaves the fresh record.
template <typename Parse>
Config parse_and_read(Parse parse)
{
    std::optional<toml::table> root;
    try {
        root = parse();
    } catch (const toml::parse_error& error) {
        report_parse_failure(error.description());
        return {};
    } catch (const std::exception& error) {
        report_parse_failure(error.what());
        return {};
    }
    return read_config(*root);
}

// The file's text as parse_file would read it, with the same failure texts,
// passed through the guard before the parser sees it.
std::string guarded_file_text(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::in | std::ios::binary | std::ios::ate);
    if (!file.is_open())
        throw std::runtime_error("File could not be opened for reading");
    std::streamoff size = file.tellg();
    if (size == -1)
        throw std::runtime_error("Could not determine file size");
    file.seekg(0, std::ios::beg);
    std::string text(static_cast<std::size_t>(size), '\0');
    file.read(text.data(), static_cast<std::streamsize>(size));
    text.resize(static_cast<std::size_t>(file.gcount()));
    return guard_toml_text(text);
}

ScreenConfig default_screen(int32_t x, int32_t y, int32_t w, int32_t h)
{
    ScreenConfig screen;
    screen.x = x;
    screen.y = y;
    screen.w = w;
    screen.h = h;
    return screen;
}

toml::table config_table(const Config& config)
{
    toml::table root{
        {"anti_alias_center_screen_only", config.anti_alias_center_screen_only},
        {"side_monitors_half_hz", config.side_monitors_half_hz},
        {"side_monitors_half_hz_btb_only", config.side_monitors_half_hz_btb_only},
    };
    toml::array screens;
    for (std::size_t i = 0; i < config.screens.size(); ++i) {
        const ScreenConfig& screen = config.screens[i];
        screens.push_back(toml::table{
            {"x", int64_t{screen.x}},
            {"y", int64_t{screen.y}},
            {"w", int64_t{screen.w}},
            {"h", int64_t{screen.h}},
            {"cropx", int64_t{screen.cropx}},
            {"cropy", int64_t{screen.cropy}},
            {"translatex", double{screen.translatex}},
            {"translatey", double{screen.translatey}},
            {"translatez", double{screen.translatez}},
            {"angle", screen.angle},
            {"fov", screen.fov},
            {"primary", i == 0},
        });
    }
    root.insert("screen", std::move(screens));
    return root;
}

}  // namespace

Config read_config_text(std::string_view text, int32_t x, int32_t y, int32_t w, int32_t h)
{
    Config config;
    try {
        config = parse_and_read([text] { return toml::parse(guard_toml_text(text)); });
    } catch (...) {
        config = Config{};
    }
    if (config.screens.empty())
        config.screens.push_back(default_screen(x, y, w, h));
    return config;
}

Config load_config(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h)
{
    // Runs inside the host's CreateDevice: nothing may escape from here.
    Config config;
    try {
        std::error_code error;
        bool exists = std::filesystem::exists(path, error);
        if (error) {
            report_parse_failure(error.message());
        } else if (!exists) {
            config.screens.push_back(default_screen(x, y, w, h));
            if (!save_config(config, path))
                show_user_message("Could not write Wraparc.toml", "Error");
            return config;
        } else {
            // No source path: toml++ copies one into shared storage inside a
            // noexcept constructor, where a failed allocation ends the
            // process. The messages use the description only.
            config = parse_and_read([&path] { return toml::parse(guarded_file_text(path)); });
        }
    } catch (...) {
        config = Config{};
    }
    if (config.screens.empty())
        config.screens.push_back(default_screen(x, y, w, h));
    return config;
}

std::string config_text(const Config& config)
{
    std::ostringstream text;
    text << toml::toml_formatter{config_table(config)};
    return text.str();
}

bool save_config(const Config& config, const std::filesystem::path& path)
{
    try {
        // Formatted before the file is opened, so a failure here leaves the
        // old file whole.
        std::string text = config_text(config);
        std::ofstream out(path);  // text mode: line feeds become CRLF on Windows
        if (!out.good())
            return false;
        out << text;
        out.close();
        return !out.fail();
    } catch (...) {
        return false;
    }
}
