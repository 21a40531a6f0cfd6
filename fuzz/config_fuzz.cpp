// libFuzzer target over the configuration reader, built natively with clang,
// ASan and UBSan. Every input must give one to three screens, what is saved
// from scratch must read back as the same record, and a save in place of a
// changed record must read back as that record.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <optional>
#include <string>
#include <string_view>

#include "core/config.h"

namespace {

bool same(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

bool same_screen(const ScreenConfig& a, const ScreenConfig& b)
{
    return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h && a.cropx == b.cropx && a.cropy == b.cropy &&
           same(a.translatex, b.translatex) && same(a.translatey, b.translatey) &&
           same(a.translatez, b.translatez) && same(a.angle, b.angle) &&
           same(a.fov, b.fov);
}

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "config_fuzz: %s\n", what);
    std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    LoadedConfig loaded = read_config_text(text, 0, 0, 1920, 1080);
    const Config& first = loaded.config;
    if (first.screens.empty() || first.screens.size() > max_screens)
        fail("screen count outside 1..3");

    Config second = read_config_text(config_text(first), 0, 0, 1920, 1080).config;
    if (second.screens.size() != first.screens.size())
        fail("saved file reads back with another screen count");
    for (std::size_t i = 0; i < first.screens.size(); ++i) {
        if (!same_screen(first.screens[i], second.screens[i]))
            fail("saved file reads back with another screen");
    }
    if (first.anti_alias_center_screen_only != second.anti_alias_center_screen_only ||
        first.side_monitors_half_hz != second.side_monitors_half_hz ||
        first.side_monitors_half_hz_btb_only != second.side_monitors_half_hz_btb_only)
        fail("saved file reads back with other switches");

    // What the menu can change, saved into the text itself.
    if (!loaded.save_refusal.empty())
        return 0;
    Config changed = first;
    changed.side_monitors_half_hz = !changed.side_monitors_half_hz;
    changed.screens[0].w = 1280;
    changed.screens.back().angle = 12.5;
    std::optional<std::string> edited = edited_config_text(loaded.source, first, changed);
    if (!edited)
        return 0;  // no place for a value (an inline table): Save says it failed
    LoadedConfig reread = read_config_text(*edited, 0, 0, 1920, 1080);
    if (!reread.save_refusal.empty())
        fail("a save in place broke the file");
    if (reread.config.side_monitors_half_hz != changed.side_monitors_half_hz ||
        reread.config.screens.size() != changed.screens.size() || reread.config.screens[0].w != 1280 ||
        reread.config.screens.back().angle != 12.5)
        fail("a save in place reads back with other values");
    return 0;
}
