// One installed inline hook, and the one way to install it.
#pragma once

#include <stdexcept>
#include <string>

#include <windows.h>

#include "MinHook.h"

// A hook the engine would not create or enable, with its answer.
struct HookError : std::runtime_error {
    MH_STATUS status;
    HookError(const std::string& what, MH_STATUS engine_status) : std::runtime_error(what), status(engine_status) {}
};

// Throws HookError ("Could not hook", or a failed enable naming the status);
// fills *trampoline only on success.
void create_enabled_hook(void* target, void* detour, void** trampoline);

template <typename Fn>
struct Hook {
    Fn trampoline = nullptr;  // runs the unhooked function
    void* target = nullptr;   // the patched function
    void* tried = nullptr;    // the last target an installation was attempted on

    // The records are module statics: this runs at DLL unload.
    ~Hook()
    {
        if (target != nullptr)
            MH_DisableHook(target);
    }
};

// Fills the record only once the hook is created and enabled.
template <typename Fn>
void install_hook(void* target, Fn detour, Hook<Fn>& hook)
{
    void* trampoline = nullptr;
    create_enabled_hook(target, reinterpret_cast<void*>(detour), &trampoline);
    hook.trampoline = reinterpret_cast<Fn>(trampoline);
    hook.target = target;
}

// Hooks patch code that every device, Direct3D object and plugin object
// shares: a second one finds the hook already in force, which is no failure,
// and a target that failed once fails again, so it is not tried (nor reported)
// twice.
template <typename Fn>
void install_once(void* target, Fn detour, Hook<Fn>& hook)
{
    if (hook.tried == target)
        return;
    hook.tried = target;
    install_hook(target, detour, hook);
}

// Whether a call to function runs another program's code first: its entry is
// a jump (an inline hook), it lies outside device_module (a method table slot
// written or the table swapped), or device_module wraps another module that
// exports the same Direct3D entry (a proxy d3d9.dll, whose methods call on into
// the real one). The folder a module lies in says nothing: the Vulkan-based
// d3d9 beside the game's executable is the device's own code.
bool reaches_foreign_code(const void* function, HMODULE device_module, const char* entry_export);

// The module holding code at address; nullptr when none does.
HMODULE module_of(const void* address);

// Installation reports failure by runtime_error; the routine that began the
// work catches it here, logs it and tells the user, then carries on.
void report_hook_failure(const std::runtime_error& error, HWND owner);

// Runs the installations in f; the first failure skips the rest of f.
template <typename F>
void hook_scope(HWND owner, F&& f)
{
    try {
        f();
    } catch (const std::runtime_error& error) {
        report_hook_failure(error, owner);
    }
}
