// libFuzzer target over the configuration reader, built natively with clang,
// ASan and UBSan. Every input must give one to three screens, and what is
// saved must read back as the same record where the values allow.
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "core/config.h"
#include "core/user_message.h"

// Messages are the reader's business, not the fuzzer's: count them quietly.
static unsigned message_count = 0;
void show_user_message(const std::string&, const std::string&)
{
    ++message_count;
}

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
    Config first = read_config_text(text, 0, 0, 1920, 1080);
    if (first.screens.empty() || first.screens.size() > max_screens)
        fail("screen count outside 1..3");

    Config second = read_config_text(config_text(first), 0, 0, 1920, 1080);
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
    return 0;
}
