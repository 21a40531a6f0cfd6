// MinHook's C API over the decoder, the trampoline builder, the slot pool and
// the thread freeze.
#include <cstring>

#include "MinHook.h"
#include "executable_pool.h"
#include "hook_table.h"
#include "memory_query.h"
#include "thread_freeze.h"
#include "trampoline.h"

using namespace hookengine;

namespace {

// Plain data only, constant-initialised: MH_Initialize runs from DllMain
// before any constructor, and MH_DisableHook after every destructor.
SRWLOCK api_lock = SRWLOCK_INIT;
bool initialized = false;
HookTable hooks = {};

// Serialises the API; never across a call into another API function.
struct Locked {
    Locked() { AcquireSRWLockExclusive(&api_lock); }
    ~Locked() { ReleaseSRWLockExclusive(&api_lock); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

constexpr size_t decode_window = 32;  // patch_size plus the longest instruction, with room
static_assert(trampoline_capacity <= slot_size);

void put_jump(uint8_t* at, const void* destination)
{
    at[0] = 0xE9;
    auto rel = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(destination) - reinterpret_cast<uintptr_t>(at + 5));
    std::memcpy(at + 1, &rel, 4);
}

// Writes the jump to the detour, or the saved bytes back; other threads are frozen.
bool write_patch(HookEntry& hook, bool enable)
{
    DWORD protection = 0;
    if (!VirtualProtect(hook.patch, patch_size, PAGE_EXECUTE_READWRITE, &protection))
        return false;
    if (enable)
        put_jump(hook.patch, hook.detour);
    else
        std::memcpy(hook.patch, hook.backup, patch_size);
    VirtualProtect(hook.patch, patch_size, protection, &protection);
    FlushInstructionCache(GetCurrentProcess(), hook.patch, patch_size);
    hook.enabled = enable;
    return true;
}

// A thread stopped inside the overwritten bytes would run the jump's tail:
// on enable it continues at the same instruction in the trampoline, on
// disable it goes back from the trampoline to the restored original. A thread
// at the very entry may stay: it just takes the detour.
uintptr_t moved_ip(uintptr_t ip, const void*)
{
    for (size_t h = 0; h < hooks.count; ++h) {
        const HookEntry& hook = hooks.entries[h];
        if (!hook.changing)
            continue;
        auto target = reinterpret_cast<uintptr_t>(hook.patch);
        auto trampoline = reinterpret_cast<uintptr_t>(hook.trampoline);
        for (size_t i = 0; i < hook.count; ++i) {
            if (hook.enabled && hook.old_offsets[i] != 0 && ip == target + hook.old_offsets[i])
                return trampoline + hook.new_offsets[i];
            if (!hook.enabled && ip == trampoline + hook.new_offsets[i])
                return target + hook.old_offsets[i];
        }
    }
    return ip;
}

// Enables or disables every entry marked `changing`, all under one freeze.
MH_STATUS apply_changes(bool enable)
{
    FrozenThreads frozen;
    freeze_threads(frozen);
    MH_STATUS status = MH_OK;
    for (size_t h = 0; h < hooks.count; ++h) {
        HookEntry& hook = hooks.entries[h];
        if (!hook.changing)
            continue;
        if (status != MH_OK || !write_patch(hook, enable)) {
            status = MH_ERROR_MEMORY_PROTECT;
            hook.changing = false;  // unchanged: its threads stay where they are
        }
    }
    move_thread_ips(frozen, moved_ip, nullptr);
    thaw_threads(frozen);
    for (size_t h = 0; h < hooks.count; ++h)
        hooks.entries[h].changing = false;
    return status;
}

MH_STATUS set_enabled(LPVOID target, bool enable)
{
    Locked locked;
    if (!initialized)
        return MH_ERROR_NOT_INITIALIZED;
    if (target == MH_ALL_HOOKS) {
        bool any = false;
        for (size_t h = 0; h < hooks.count; ++h) {
            hooks.entries[h].changing = hooks.entries[h].enabled != enable;
            any |= hooks.entries[h].changing;
        }
        return any ? apply_changes(enable) : MH_OK;
    }
    HookEntry* hook = find_hook(hooks, target);
    if (hook == nullptr)
        return MH_ERROR_NOT_CREATED;
    if (hook->enabled == enable)
        return enable ? MH_ERROR_ENABLED : MH_ERROR_DISABLED;
    hook->changing = true;
    return apply_changes(enable);
}

constexpr uint8_t jmp_rel8 = 0xEB;

// Where the hook's jump goes. An entry that is a short jump to a jump is
// another program's hook (Windows' hot-patch form: EB F9 over MOV EDI,EDI,
// and an E9 in the five bytes above): five bytes written at the entry would
// cut into the code that program's trampoline returns to (entry + 2), so the
// hook takes the place of the jump it leads to, and that jump moves into our
// trampoline: both detours run. Any other short jump first is refused.
uint8_t* patch_site(uint8_t* target, size_t readable)
{
    if (readable < 2 || target[0] != jmp_rel8)
        return target;
    uint8_t* jump = target + 2 + static_cast<int8_t>(target[1]);
    size_t span = readable_code_span(jump, 6);
    if (span >= patch_size && jump[0] == 0xE9)
        return jump;
    if (span >= 6 && jump[0] == 0xFF && jump[1] == 0x25)
        return jump;
    return nullptr;
}

}  // namespace

extern "C" {

MH_STATUS WINAPI MH_Initialize(VOID)
{
    // Called under the loader lock on every DllMain notification: a flag, no
    // allocation, no thread.
    Locked locked;
    if (initialized)
        return MH_ERROR_ALREADY_INITIALIZED;
    initialized = true;
    return MH_OK;
}

MH_STATUS WINAPI MH_Uninitialize(VOID)
{
    Locked locked;
    if (!initialized)
        return MH_ERROR_NOT_INITIALIZED;
    bool any = false;
    for (size_t h = 0; h < hooks.count; ++h) {
        hooks.entries[h].changing = hooks.entries[h].enabled;
        any |= hooks.entries[h].changing;
    }
    if (any) {
        MH_STATUS status = apply_changes(false);
        if (status != MH_OK)
            return status;
    }
    for (size_t h = 0; h < hooks.count; ++h)
        free_slot(hooks.entries[h].trampoline);
    free_table(hooks);
    initialized = false;
    return MH_OK;
}

MH_STATUS WINAPI MH_CreateHook(LPVOID pTarget, LPVOID pDetour, LPVOID* ppOriginal)
{
    Locked locked;
    if (!initialized)
        return MH_ERROR_NOT_INITIALIZED;
    if (!is_executable(pTarget) || !is_executable(pDetour))
        return MH_ERROR_NOT_EXECUTABLE;
    if (find_hook(hooks, pTarget) != nullptr)
        return MH_ERROR_ALREADY_CREATED;

    auto target = static_cast<uint8_t*>(pTarget);
    uint8_t* patch = patch_site(target, readable_code_span(target, decode_window));
    if (patch == nullptr)
        return MH_ERROR_UNSUPPORTED_FUNCTION;
    if (find_patch(hooks, patch) != nullptr)
        return MH_ERROR_ALREADY_CREATED;
    uint8_t* slot = allocate_slot();
    if (slot == nullptr)
        return MH_ERROR_MEMORY_ALLOC;
    Trampoline trampoline;
    size_t readable = readable_code_span(patch, decode_window);
    if (build_trampoline(patch, readable, reinterpret_cast<uintptr_t>(slot), trampoline) != TrampolineResult::ok) {
        free_slot(slot);
        return MH_ERROR_UNSUPPORTED_FUNCTION;
    }
    if (!write_slot(slot, trampoline.code, trampoline.size)) {
        free_slot(slot);
        return MH_ERROR_MEMORY_PROTECT;
    }
    HookEntry* hook = add_hook(hooks);
    if (hook == nullptr) {
        free_slot(slot);
        return MH_ERROR_MEMORY_ALLOC;
    }
    hook->target = target;
    hook->patch = patch;
    hook->detour = pDetour;
    hook->trampoline = slot;
    std::memcpy(hook->backup, patch, patch_size);
    hook->count = trampoline.count;
    std::memcpy(hook->old_offsets, trampoline.old_offsets, sizeof hook->old_offsets);
    std::memcpy(hook->new_offsets, trampoline.new_offsets, sizeof hook->new_offsets);
    if (ppOriginal != nullptr)
        *ppOriginal = slot;
    return MH_OK;
}

MH_STATUS WINAPI MH_RemoveHook(LPVOID pTarget)
{
    Locked locked;
    if (!initialized)
        return MH_ERROR_NOT_INITIALIZED;
    HookEntry* hook = find_hook(hooks, pTarget);
    if (hook == nullptr)
        return MH_ERROR_NOT_CREATED;
    if (hook->enabled) {
        hook->changing = true;
        MH_STATUS status = apply_changes(false);
        if (status != MH_OK)
            return status;
    }
    free_slot(hook->trampoline);
    remove_hook(hooks, hook);
    return MH_OK;
}

MH_STATUS WINAPI MH_EnableHook(LPVOID pTarget)
{
    return set_enabled(pTarget, true);
}

MH_STATUS WINAPI MH_DisableHook(LPVOID pTarget)
{
    return set_enabled(pTarget, false);
}

}  // extern "C"
