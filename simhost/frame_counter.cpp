#include "frame_counter.h"

#include <cstring>

#include <windows.h>

#include "d3d9_slots.h"

namespace {

using PresentFn = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);

constexpr int jump_size = 5;

HINSTANCE module = nullptr;
PresentFn call_on = nullptr;
int calls = 0;
void* last_device = nullptr;

HRESULT WINAPI counting_present(IDirect3DDevice9* device, const RECT* source, const RECT* dest, HWND window,
                                const RGNDATA* dirty)
{
    ++calls;
    last_device = device;
    IDirect3DSurface9* back_buffer = nullptr;
    if (SUCCEEDED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer)) && back_buffer != nullptr) {
        RECT box = {0, 0, frame_counter_box_width, frame_counter_box_height};
        device->ColorFill(back_buffer, &box, frame_counter_box_color);
        back_buffer->Release();
    }
    return call_on(device, source, dest, window, dirty);
}

void write_jump(uint8_t* at, const void* to)
{
    at[0] = 0xE9;
    int32_t rel = int32_t(reinterpret_cast<uintptr_t>(to) - (reinterpret_cast<uintptr_t>(at) + jump_size));
    std::memcpy(at + 1, &rel, 4);
}

}  // namespace

extern "C" __declspec(dllexport) int __cdecl frame_counter_throwaway(ThrowawayReport* report)
{
    std::memset(report, 0, sizeof *report);
    WNDCLASSA wc{};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = module;
    wc.lpszClassName = "FrameCounterProbe";
    RegisterClassA(&wc);
    HWND window = CreateWindowExA(0, wc.lpszClassName, "probe", WS_OVERLAPPEDWINDOW, 0, 0, 64, 64, nullptr,
                                  nullptr, module, nullptr);
    GetWindowRect(window, &report->window_before);
    auto create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9"));
    IDirect3D9* d3d = create9 != nullptr ? create9(D3D_SDK_VERSION) : nullptr;
    IDirect3DDevice9* device = nullptr;
    D3DPRESENT_PARAMETERS& p = report->after;
    p.BackBufferWidth = 64;
    p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    p.EnableAutoDepthStencil = FALSE;
    report->asked = p;
    if (d3d != nullptr)
        report->create_result =
            d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device);
    GetWindowRect(window, &report->window_after);
    report->visible_after = IsWindowVisible(window);
    if (device != nullptr) {
        report->present = (*reinterpret_cast<void***>(device))[present_slot];
        report->references_left = device->Release();
    }
    if (d3d != nullptr)
        d3d->Release();
    DestroyWindow(window);
    return device != nullptr;
}

// Patches Present's entry. It starts either with Wine's `8B FF 55 8B EC`
// (copied into the trampoline) or with another program's jump (followed).
extern "C" __declspec(dllexport) int __cdecl frame_counter_hook_present(void* present)
{
    static const uint8_t wine_prologue[jump_size] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
    auto* entry = static_cast<uint8_t*>(present);
    auto* trampoline =
        static_cast<uint8_t*>(VirtualAlloc(nullptr, 16, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (trampoline == nullptr)
        return 0;
    if (std::memcmp(entry, wine_prologue, jump_size) == 0) {
        std::memcpy(trampoline, entry, jump_size);
        write_jump(trampoline + jump_size, entry + jump_size);
    } else if (entry[0] == 0xE9) {
        int32_t rel = 0;
        std::memcpy(&rel, entry + 1, 4);
        write_jump(trampoline, entry + jump_size + rel);
    } else {
        return 0;
    }
    call_on = reinterpret_cast<PresentFn>(trampoline);
    DWORD old = 0;
    if (!VirtualProtect(entry, jump_size, PAGE_EXECUTE_READWRITE, &old))
        return 0;
    write_jump(entry, reinterpret_cast<const void*>(&counting_present));
    VirtualProtect(entry, jump_size, old, &old);
    FlushInstructionCache(GetCurrentProcess(), entry, jump_size);
    return 1;
}

extern "C" __declspec(dllexport) int __cdecl frame_counter_calls(void** device)
{
    *device = last_device;
    return calls;
}

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH)
        module = instance;
    return TRUE;
}
