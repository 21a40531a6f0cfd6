#include "hook_table.h"

#include <cstring>

#include <windows.h>

namespace hookengine {

HookEntry* find_hook(HookTable& table, const void* target)
{
    for (size_t i = 0; i < table.count; ++i) {
        if (table.entries[i].target == target)
            return &table.entries[i];
    }
    return nullptr;
}

HookEntry* find_patch(HookTable& table, const void* patch)
{
    for (size_t i = 0; i < table.count; ++i) {
        if (table.entries[i].patch == patch)
            return &table.entries[i];
    }
    return nullptr;
}

HookEntry* add_hook(HookTable& table)
{
    if (table.count == table.capacity) {
        size_t grown = table.capacity == 0 ? 16 : table.capacity * 2;
        HANDLE heap = GetProcessHeap();
        void* memory = table.entries == nullptr ? HeapAlloc(heap, 0, grown * sizeof(HookEntry))
                                                : HeapReAlloc(heap, 0, table.entries, grown * sizeof(HookEntry));
        // A failed HeapReAlloc leaves the old array valid, so the table stays usable as it was.
        if (memory == nullptr)
            return nullptr;
        table.entries = static_cast<HookEntry*>(memory);
        table.capacity = grown;
    }
    HookEntry* entry = &table.entries[table.count++];
    std::memset(entry, 0, sizeof *entry);
    return entry;
}

void remove_hook(HookTable& table, HookEntry* entry)
{
    HookEntry* last = &table.entries[table.count - 1];
    // The last entry fills the gap: removal is constant-time but changes the order.
    if (entry != last)
        *entry = *last;
    --table.count;
}

void free_table(HookTable& table)
{
    if (table.entries != nullptr)
        HeapFree(GetProcessHeap(), 0, table.entries);
    table = {};
}

}  // namespace hookengine
