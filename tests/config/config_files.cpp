/*
 * Gives the config tests real files to work on: a new folder, raw bytes in and out, and a load
 * that also passes its diagnostics to tell_user. File access that fails throws with the path in
 * its message, so a test does not go on with wrong contents. load_text runs the whole chain, from
 * folder to record.
 */
#include "config_files.h"

#include <fstream>
#include <iterator>
#include <stdexcept>

#include "device/config_report.h"
#include "support/plugin_under_test.h"

std::filesystem::path fresh_dir(const std::string& name)
{
    // One counter serves all names, so two calls with "load" in a row give config-load-1 and
    // config-load-2.
    static int count = 0;
    return make_temp_dir("config-" + name + "-" + std::to_string(++count));
}

void write_bytes(const std::filesystem::path& path, const std::string& bytes)
{
    // In text mode Windows would write each line feed as CR LF, and the byte comparisons would
    // fail.
    std::ofstream out(path, std::ios::binary);
    out << bytes;
    if (!out)
        throw std::runtime_error("cannot write " + path.string());
}

std::string read_bytes(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

Config load_and_tell(const std::filesystem::path& path, int32_t x, int32_t y, int32_t w, int32_t h)
{
    LoadedConfig loaded = load_config(path, x, y, w, h);
    tell_user(loaded.diagnostics);
    return loaded.config;
}

Config load_text(const std::string& text)
{
    std::filesystem::path path = fresh_dir("load") / "Wraparc.toml";
    write_bytes(path, text);
    // Passing the numbers of fallback_screen makes a text without usable screens load as exactly
    // that screen.
    return load_and_tell(path, fallback_screen.x, fallback_screen.y, fallback_screen.w, fallback_screen.h);
}

Config config_of(std::vector<ScreenConfig> screens, bool anti_alias, bool half_hz, bool btb_only)
{
    Config config;
    config.screens = std::move(screens);
    config.anti_alias_center_screen_only = anti_alias;
    config.side_monitors_half_hz = half_hz;
    config.side_monitors_half_hz_btb_only = btb_only;
    return config;
}

void PrintTo(const ScreenConfig& s, std::ostream* out)
{
    *out << "{x " << s.x << ", y " << s.y << ", w " << s.w << ", h " << s.h << ", cropx " << s.cropx << ", cropy "
         << s.cropy << ", translate " << s.translatex << " " << s.translatey << " " << s.translatez << ", angle " << s.angle << ", fov " << s.fov << "}";
}

// The switches print as digits in the order written: 101 means that only side_monitors_half_hz is
// false.
void PrintTo(const Config& config, std::ostream* out)
{
    *out << "{switches " << config.anti_alias_center_screen_only << config.side_monitors_half_hz
         << config.side_monitors_half_hz_btb_only << ", screens";
    for (const ScreenConfig& screen : config.screens) {
        *out << " ";
        PrintTo(screen, out);
    }
    *out << "}";
}
