/*
 * Raises the host's field of view, makes its two view calls and then stores the caller's value
 * again. The second call runs with five engine code bytes overwritten by 0x90, and the saved bytes
 * go back right after it. Those bytes and their address are found once and kept in statics that
 * later calls reuse.
 */
#include "host/view_widening.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "log/log.h"

namespace {

constexpr uint32_t engine_preferred_base = 0x10000000;
constexpr uint32_t culling_patch_address = 0x10067254;  // HedgeHog3D.dll: five code bytes
constexpr size_t culling_patch_size = 5;

using HostFloatFn = void(__thiscall*)(void* self, float value);

uint8_t* patch_site = nullptr;
uint8_t saved_bytes[culling_patch_size];
bool missing_engine_logged = false;

void call_host(uintptr_t function, void* self, float value)
{
    reinterpret_cast<HostFloatFn>(function)(self, value);
}

// Taken on the first run that finds the engine, kept for the process's life.
bool find_patch_site()
{
    if (patch_site != nullptr)
        return true;
    uintptr_t site = engine_address(culling_patch_address);
    if (site == 0) {
        // The lookup is tried again on each call while the engine is missing, but the message is
        // logged once.
        if (!missing_engine_logged)
            debug_log("HedgeHog3D.dll not found: the host's widening call is skipped, so its view is not widened");
        missing_engine_logged = true;
        return false;
    }
    patch_site = reinterpret_cast<uint8_t*>(site);
    // Has to happen before the first patch: a copy taken during one would save the 0x90 bytes as
    // the original.
    std::memcpy(saved_bytes, patch_site, culling_patch_size);
    return true;
}

}  // namespace

uintptr_t engine_address(uint32_t a)
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA("HedgeHog3D.dll"));
    if (base == 0)
        return 0;
    // With the module loaded at 0x20000000, 0x10067254 becomes 0x20067254.
    return base + (a - engine_preferred_base);
}

void patch_code_byte(uint8_t* address, uint8_t value)
{
    DWORD old_protection = 0;
    if (!VirtualProtect(address, 1, PAGE_EXECUTE_READWRITE, &old_protection)) {
        std::fputs("Failed to change memory protection.\n", stderr);
        return;
    }
    *address = value;
    // VirtualProtect fails without a place for the old protection, so the same variable serves
    // again.
    VirtualProtect(address, 1, old_protection, &old_protection);
}

void widen_host_view(const HostAddresses& host, HostGame& host_game, float fov, float widened)
{
    void* widener = reinterpret_cast<void*>(static_cast<uintptr_t>(host_game.view_widener));
    host_game.fov = widened;
    call_host(host.set_view_fov_function, host_game.view_object, 0.0f);
    // Without the engine there is no patch site; calling the host unpatched
    // could do what the patch exists to prevent, so that call goes too.
    if (find_patch_site()) {
        for (size_t i = 0; i < culling_patch_size; ++i)
            patch_code_byte(patch_site + i, 0x90);
        call_host(host.widen_view_function, widener, 0.0f);
        for (size_t i = 0; i < culling_patch_size; ++i)
            patch_code_byte(patch_site + i, saved_bytes[i]);
    }
    host_game.fov = fov;
}
