#include "hooks/hook.h"

#include <stdexcept>
#include <string>

#include "log/log.h"

void create_enabled_hook(void* target, void* detour, void** trampoline)
{
    void* original = nullptr;
    if (MH_CreateHook(target, detour, &original) != MH_OK)
        throw std::runtime_error("Could not hook");
    MH_STATUS status = MH_EnableHook(target);
    if (status != MH_OK)
        throw std::runtime_error(std::string("Could not enable hook: ") + MH_StatusToString(status));
    *trampoline = original;
}

void report_hook_failure(const std::runtime_error& error, HWND owner)
{
    debug_log(error.what());
    MessageBoxA(owner, error.what(), "Hooking failed", MB_OK);
}
