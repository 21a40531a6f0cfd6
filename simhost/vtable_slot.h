// Puts a function of our own into one slot of a COM object's vtable, as a
// driver layer or a counting tool would, and hands back the one it replaced.
#pragma once

#include <windows.h>

template <typename Fn>
bool replace_vtable_slot(void* object, int slot, Fn replacement, Fn& original)
{
    void** table = *static_cast<void***>(object);
    DWORD old = 0;
    if (!VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old))
        return false;
    original = reinterpret_cast<Fn>(table[slot]);
    table[slot] = reinterpret_cast<void*>(replacement);
    VirtualProtect(&table[slot], sizeof(void*), old, &old);
    return true;
}
