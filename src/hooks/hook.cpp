/*
 * Installs detours through MinHook, reports installations that failed, and judges whether calling
 * a function enters another program's code. create_enabled_hook throws on failure, and
 * report_hook_failure turns the caught error into a log line and a message to the player.
 * reaches_foreign_code asks the cheap questions first, entry bytes and then owning module, and
 * walks the loaded modules only when both find nothing.
 */
#include "hooks/hook.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include <tlhelp32.h>

#include "log/log.h"
#include "log/player_messages.h"

void create_enabled_hook(void* target, void* detour, void** trampoline)
{
    void* original = nullptr;
    MH_STATUS status = MH_CreateHook(target, detour, &original);
    if (status != MH_OK)
        throw HookError("Could not hook", status);
    // Creating the hook leaves the target unpatched; enabling it writes the jump.
    status = MH_EnableHook(target);
    if (status != MH_OK)
        throw HookError(std::string("Could not enable hook: ") + MH_StatusToString(status), status);
    *trampoline = original;
}

void report_hook_failure(const std::runtime_error& error, HWND owner)
{
    debug_log(error.what());
    tell_player("Hooking failed", error.what(), owner);
}

namespace {

// Another loaded module exports entry_export too: module may be a wrapper
// around it (toolhelp, once per hooked Present, never per frame).
bool another_module_exports(HMODULE module, const char* entry_export)
{
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPMODULE, GetCurrentProcessId());
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    MODULEENTRY32 entry{};
    // Module32First fails unless dwSize holds the structure's size.
    entry.dwSize = sizeof entry;
    bool found = false;
    for (BOOL more = Module32First(snapshot, &entry); more && !found; more = Module32Next(snapshot, &entry))
        found = entry.hModule != module && GetProcAddress(entry.hModule, entry_export) != nullptr;
    CloseHandle(snapshot);
    return found;
}

}  // namespace

HMODULE module_of(const void* address)
{
    HMODULE owner = nullptr;
    // The first flag makes the call take the pointer as an address inside a module instead of a
    // name; the second leaves the reference count alone, so callers have nothing to free.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(address), &owner))
        return nullptr;
    return owner;
}

bool reaches_foreign_code(const void* function, HMODULE device_module, const char* entry_export)
{
    // In the push and ret form, 68 is byte 0, the address bytes 1 to 4 and C3 byte 5, hence
    // code[5].
    const auto* code = static_cast<const uint8_t*>(function);
    // jmp rel32, jmp rel8, jmp [abs], push imm32 + ret: the patches hook engines write.
    if (code[0] == 0xE9 || code[0] == 0xEB || (code[0] == 0xFF && code[1] == 0x25) ||
        (code[0] == 0x68 && code[5] == 0xC3))
        return true;
    if (device_module == nullptr || module_of(function) != device_module)
        return true;
    return another_module_exports(device_module, entry_export);
}
