/*
 * Runs the host's two view functions with a wider field of view in its game object, then writes
 * the caller's value back. The first function is called each time, the second only between apply
 * and restore of the engine patch. arm_patch decides whether that patch may be used, and
 * ViewWidening carries its state and the warnings already given from one run to the next.
 */
#include "host/view_widening.h"

#include <cstdio>

#include <windows.h>

#include "log/log.h"

namespace {

using HostFloatFn = void(__thiscall*)(void* self, float value);

void call_host(uintptr_t function, void* self, float value)
{
    reinterpret_cast<HostFloatFn>(function)(self, value);
}

// Taken on the first run that finds the engine, kept for the process's life.
bool arm_patch(ViewWidening& widening)
{
    if (widening.culling.armed())
        return true;
    // A refusal is final, while a missing engine is looked for again on each run.
    if (widening.refused)
        return false;
    uintptr_t site = engine_address(culling_patch_address);
    if (site == 0) {
        if (!widening.engine_missing_told)
            log_line(LogLevel::warning,
                     "HedgeHog3D.dll not found: the host's widening call is skipped, so its view is not widened");
        widening.engine_missing_told = true;
        return false;
    }
    auto* code = reinterpret_cast<uint8_t*>(site);
    static constexpr uint8_t nops[culling_patch_size] = {0x90, 0x90, 0x90, 0x90, 0x90};
    // The opcode test comes first, so arm never gets code that fails it.
    if (!culling_site_expected(code) || !widening.culling.arm(code, code, nops, culling_patch_size)) {
        widening.refused = true;
        char line[160];
        std::snprintf(line, sizeof line,
                  "HedgeHog3D.dll holds other code at its culling call (%02X %02X %02X %02X %02X), not the "
                  "build this plugin knows: the engine is not patched and the host's view is not widened",
                  code[0], code[1], code[2], code[3], code[4]);
        log_line(LogLevel::warning, line);
        return false;
    }
    return true;
}

}  // namespace

bool culling_site_expected(const uint8_t* code)
{
    // Only the opcode is looked at: 0xE8 is the call, 0xB8 to 0xBF the moves, each followed by
    // four operand bytes.
    return code[0] == 0xE8 || (code[0] >= 0xB8 && code[0] <= 0xBF);
}

uintptr_t engine_address(uint32_t a)
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA("HedgeHog3D.dll"));
    if (base == 0)
        return 0;
    // With the engine at 0x20000000, 0x10067254 becomes 0x20067254.
    return base + (a - engine_preferred_base);
}

void widen_host_view(ViewWidening& widening, const HostAddresses& host, HostGame& host_game, float fov,
                     float widened)
{
    void* widener = reinterpret_cast<void*>(static_cast<uintptr_t>(host_game.view_widener));
    // Stays in place through both calls; every path below reaches the line that sets fov again.
    host_game.fov = widened;
    call_host(host.set_view_fov_function, host_game.view_object, 0.0f);
    if (arm_patch(widening)) {
        if (widening.culling.apply()) {
            call_host(host.widen_view_function, widener, 0.0f);
            widening.culling.restore();
        } else if (!widening.changed_told) {
            widening.changed_told = true;
            log_line(LogLevel::warning, "HedgeHog3D.dll's culling call changed since the first frame (another "
                                        "program's patch?): the host's widening call is skipped while it lasts");
        }
    }
    host_game.fov = fov;
}
