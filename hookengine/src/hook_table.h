// The engine's record of every created hook.
#pragma once

#include <cstddef>
#include <cstdint>

#include "trampoline.h"

namespace hookengine {

struct HookEntry {
    uint8_t* target;                      // the function hooked, as the caller named it
    uint8_t* patch;                       // where the jump is written: target, or the jump its entry leads to
    void* detour;
    uint8_t* trampoline;                  // a pool slot
    uint8_t backup[patch_size];           // the bytes under the jump
    uint8_t count;                        // instructions moved to the trampoline
    uint8_t old_offsets[max_moved_instructions];
    uint8_t new_offsets[max_moved_instructions];
    bool enabled;
    bool changing;  // picked for the state change under way
};

// Plain heap storage, never a global with a destructor: the plugin's hook
// records disable their hooks during static destruction, in any order.
struct HookTable {
    HookEntry* entries;
    size_t count;
    size_t capacity;
};

HookEntry* find_hook(HookTable& table, const void* target);

// The hook whose jump is written at patch, if any.
HookEntry* find_patch(HookTable& table, const void* patch);

// A zeroed entry at the end of the table; nullptr when memory ran out.
HookEntry* add_hook(HookTable& table);

// Removes the entry; pointers to later entries become invalid.
void remove_hook(HookTable& table, HookEntry* entry);

void free_table(HookTable& table);

}  // namespace hookengine
