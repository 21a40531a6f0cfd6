// Inline-hook engine with MinHook's public C API, so a build can swap in the
// real MinHook without touching its callers. x86-32 only.
#pragma once

#include <windows.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef enum MH_STATUS {
    MH_UNKNOWN = -1,                 // unknown error; should not be returned
    MH_OK = 0,                       // success
    MH_ERROR_ALREADY_INITIALIZED,    // MH_Initialize was already called
    MH_ERROR_NOT_INITIALIZED,        // MH_Initialize was not called yet, or MH_Uninitialize was
    MH_ERROR_ALREADY_CREATED,        // a hook for this target already exists
    MH_ERROR_NOT_CREATED,            // no hook exists for this target
    MH_ERROR_ENABLED,                // the hook is already enabled
    MH_ERROR_DISABLED,               // the hook is not enabled, or already disabled
    MH_ERROR_NOT_EXECUTABLE,         // the address does not point into executable memory
    MH_ERROR_UNSUPPORTED_FUNCTION,   // the target's first instructions cannot be moved to a trampoline
    MH_ERROR_MEMORY_ALLOC,           // no memory for the trampoline
    MH_ERROR_MEMORY_PROTECT,         // the target's page protection could not be changed
    MH_ERROR_MODULE_NOT_FOUND,       // the named module is not loaded
    MH_ERROR_FUNCTION_NOT_FOUND      // the named function is not exported by the module
} MH_STATUS;

// Stands for every created hook in MH_EnableHook and MH_DisableHook.
#define MH_ALL_HOOKS NULL

// Initialises the engine; call once before any other function.
MH_STATUS WINAPI MH_Initialize(VOID);

// Disables and removes every hook and frees the engine's memory.
MH_STATUS WINAPI MH_Uninitialize(VOID);

// Creates a disabled hook on pTarget that will jump to pDetour; *ppOriginal
// (if not NULL) receives the trampoline that runs the original function.
MH_STATUS WINAPI MH_CreateHook(LPVOID pTarget, LPVOID pDetour, LPVOID *ppOriginal);

// Removes a hook, disabling it first if needed.
MH_STATUS WINAPI MH_RemoveHook(LPVOID pTarget);

// Writes the jump into the target (or into every hook for MH_ALL_HOOKS).
MH_STATUS WINAPI MH_EnableHook(LPVOID pTarget);

// Restores the target's original bytes (or every hook's for MH_ALL_HOOKS).
MH_STATUS WINAPI MH_DisableHook(LPVOID pTarget);

// The status value's name as a static string, such as "MH_OK".
const char *WINAPI MH_StatusToString(MH_STATUS status);

#ifdef __cplusplus
}
#endif
