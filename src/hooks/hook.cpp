/*
 * Installs inline hooks through MinHook and inspects functions for code that is not the system's.
 * Installation failures travel as runtime_error up to hook_scope, which hands them to
 * report_hook_failure. The inspection is separate and changes nothing.
 */
#include "hooks/hook.h"

#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <string>

#include "log/log.h"

void create_enabled_hook(void* target, void* detour, void** trampoline)
{
    void* original = nullptr;
    // MinHook must already be initialized, or this fails. The new hook stays inactive until
    // MH_EnableHook patches the target.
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

namespace {

// Length 0 stands for an unknown directory and matches nothing. The separator test keeps a sibling
// such as C:\Windows\System32x from passing as C:\Windows\System32.
bool in_directory(const char* file, const char* directory, UINT length)
{
    return length != 0 && _strnicmp(file, directory, length) == 0 && (file[length] == '\\' || file[length] == '/');
}

}  // namespace

bool reaches_foreign_code(const void* function, const char* system_module)
{
    const auto* code = static_cast<const uint8_t*>(function);
    // jmp rel32, jmp rel8, jmp [abs], push imm32 + ret: the patches hook engines write.
    if (code[0] == 0xE9 || code[0] == 0xEB || (code[0] == 0xFF && code[1] == 0x25) ||
        (code[0] == 0x68 && code[5] == 0xC3))
        return true;
    HMODULE owner = nullptr;
    // The lookup goes by the code's address and takes no reference on the module, so there is
    // nothing to free.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            static_cast<LPCSTR>(function), &owner) ||
        owner != GetModuleHandleA(system_module))
        return true;
    char file[MAX_PATH] = {}, system[MAX_PATH] = {}, wow64[MAX_PATH] = {};
    if (GetModuleFileNameA(owner, file, MAX_PATH) == 0)
        return true;
    // Both calls return 0 on failure and the needed size when the buffer is too small, so a length
    // of MAX_PATH or more counts as no directory.
    UINT system_length = GetSystemDirectoryA(system, MAX_PATH);
    UINT wow64_length = GetSystemWow64DirectoryA(wow64, MAX_PATH);
    return !in_directory(file, system, system_length < MAX_PATH ? system_length : 0) &&
           !in_directory(file, wow64, wow64_length < MAX_PATH ? wow64_length : 0);
}
