/*
 * Asks VirtualQuery about pages before the engine reads or hooks them. Both checks go through one
 * helper that accepts only committed pages without a guard; the span check also demands read
 * access, since those bytes get decoded and copied.
 */
#include "memory_query.h"

#include <cstdint>

#include <windows.h>

namespace hookengine {

namespace {

constexpr DWORD readable_code = PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE | PAGE_EXECUTE_WRITECOPY;

bool query(uintptr_t at, MEMORY_BASIC_INFORMATION& info)
{
    return VirtualQuery(reinterpret_cast<const void*>(at), &info, sizeof info) != 0 && info.State == MEM_COMMIT &&
           (info.Protect & PAGE_GUARD) == 0;
}

}  // namespace

size_t readable_code_span(const void* address, size_t wanted)
{
    auto at = reinterpret_cast<uintptr_t>(address);
    size_t span = 0;
    while (span < wanted) {
        MEMORY_BASIC_INFORMATION info;
        if (!query(at, info) || (info.Protect & readable_code) == 0)
            break;
        uintptr_t region_end = reinterpret_cast<uintptr_t>(info.BaseAddress) + info.RegionSize;
        if (region_end <= at)  // the top of the address space
            break;
        // With 32 bytes wanted and 20 left in this region, span becomes 20 and the next region is
        // asked for the other 12.
        size_t here = region_end - at;
        span += here < wanted - span ? here : wanted - span;
        at = region_end;
    }
    return span;
}

bool is_executable(const void* address)
{
    MEMORY_BASIC_INFORMATION info;
    return query(reinterpret_cast<uintptr_t>(address), info) && (info.Protect & (readable_code | PAGE_EXECUTE)) != 0;
}

}  // namespace hookengine
