// Test double of the game's engine module: only the five code bytes at RVA
// 0x67254 that the plugin NOPs around one host call. They are written into a
// zero-filled array at load (a code section that large would only bloat the
// file) and left read-and-execute, as code is, so a writer must unprotect them.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "engine_layout.h"

namespace {

constexpr size_t engine_image_size = 0x70000;
alignas(4096) uint8_t engine_image[engine_image_size];

bool place_probe(HMODULE module)
{
    auto base = reinterpret_cast<uintptr_t>(module);
    auto first = reinterpret_cast<uintptr_t>(engine_image);
    uintptr_t probe = base + engine_probe_rva;
    if (probe < first || probe + sizeof engine_probe_code > first + engine_image_size)
        return false;
    DWORD old = 0;
    if (!VirtualProtect(engine_image, engine_image_size, PAGE_EXECUTE_READWRITE, &old))
        return false;
    std::memset(engine_image, 0xCC, engine_image_size);
    std::memcpy(reinterpret_cast<void*>(probe), engine_probe_code, sizeof engine_probe_code);
    FlushInstructionCache(GetCurrentProcess(), engine_image, engine_image_size);
    return VirtualProtect(engine_image, engine_image_size, PAGE_EXECUTE_READ, &old) != 0;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return place_probe(module) ? TRUE : FALSE;
    return TRUE;
}
