#include "hooks/hook.h"

#include <stdexcept>
#include <string>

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
