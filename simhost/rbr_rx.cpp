// Test double of the sibling plugin rbr_rx.dll: its BTB byte at RVA 0x608D0
// and, in the cell at RVA 0x4F600, the address of a function with
// SetRenderTarget's arguments that records every call reaching its body. The
// function starts with a hot-patchable prologue, as MSVC code does.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include "engine_layout.h"

namespace {

constexpr size_t rx_image_size = 0x62000;
alignas(4096) uint8_t rx_image[rx_image_size];

constexpr int max_calls = 4096;
RxCall calls[max_calls];
volatile LONG call_count = 0;

HRESULT __stdcall rx_render_target_body(void* object, DWORD index, void* surface)
{
    LONG n = InterlockedIncrement(&call_count) - 1;
    if (n < max_calls)
        calls[n] = {static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object)), index,
                    static_cast<uint32_t>(reinterpret_cast<uintptr_t>(surface))};
    return 0;
}

bool place_cells(HMODULE module)
{
    auto base = reinterpret_cast<uintptr_t>(module);
    auto first = reinterpret_cast<uintptr_t>(rx_image);
    auto inside = [&](uint32_t rva, size_t size) {
        return base + rva >= first && base + rva + size <= first + rx_image_size;
    };
    if (!inside(rx_btb_flag_rva, 1) || !inside(rx_render_target_cell_rva, 4) ||
        !inside(rx_render_target_thunk_rva, 16))
        return false;
    DWORD old = 0;
    if (!VirtualProtect(rx_image, rx_image_size, PAGE_EXECUTE_READWRITE, &old))
        return false;
    auto* thunk = reinterpret_cast<uint8_t*>(base + rx_render_target_thunk_rva);
    auto* target_cell = reinterpret_cast<void**>(thunk + 12);
    *target_cell = reinterpret_cast<void*>(&rx_render_target_body);
    const uint8_t prologue[8] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xFF, 0x25};
    std::memcpy(thunk, prologue, sizeof prologue);
    auto cell_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(target_cell));
    std::memcpy(thunk + 8, &cell_address, 4);
    *reinterpret_cast<uint32_t*>(base + rx_render_target_cell_rva) =
        static_cast<uint32_t>(reinterpret_cast<uintptr_t>(thunk));
    FlushInstructionCache(GetCurrentProcess(), rx_image, rx_image_size);
    return true;
}

}  // namespace

extern "C" __declspec(dllexport) int __cdecl rx_recorded_calls(RxCall* out, int capacity)
{
    LONG n = call_count;
    for (LONG i = 0; i < n && i < capacity && i < max_calls; ++i)
        out[i] = calls[i];
    return n;
}

BOOL WINAPI DllMain(HINSTANCE module, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        return place_cells(module) ? TRUE : FALSE;
    return TRUE;
}
