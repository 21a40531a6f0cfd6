#include "frame_counter.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

#include "d3d9_slots.h"
#include "trampoline.h"

namespace {

using PresentFn = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
using SwapChainPresentFn = HRESULT(WINAPI*)(IDirect3DSwapChain9*, const RECT*, const RECT*, HWND, const RGNDATA*,
                                            DWORD);
using EndSceneFn = HRESULT(WINAPI*)(IDirect3DDevice9*);
using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);

constexpr int e9_size = 5;
constexpr int ff25_size = 6;

HINSTANCE module = nullptr;
void* call_on = nullptr;  // what the detour calls: a trampoline, or the method the table held
int calls = 0;
int draw_mode = counter_draw_device;
void* last_device = nullptr;
void* jump_cell = nullptr;  // FF 25's pointer
void* swapped_table[device_ex_slot_count];

void draw_box(IDirect3DDevice9* device)
{
    ++calls;
    last_device = device;
    IDirect3DSurface9* back_buffer = nullptr;
    if (draw_mode == counter_draw_swap_chain) {
        IDirect3DSwapChain9* chain = nullptr;
        if (SUCCEEDED(device->GetSwapChain(0, &chain)) && chain != nullptr) {
            chain->GetBackBuffer(0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
            chain->Release();
        }
    } else {
        device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer);
    }
    if (back_buffer != nullptr) {
        RECT box = {0, 0, frame_counter_box_width, frame_counter_box_height};
        device->ColorFill(back_buffer, &box, frame_counter_box_color);
        back_buffer->Release();
    }
}

HRESULT WINAPI counting_present(IDirect3DDevice9* device, const RECT* source, const RECT* dest, HWND window,
                                const RGNDATA* dirty)
{
    draw_box(device);
    return reinterpret_cast<PresentFn>(call_on)(device, source, dest, window, dirty);
}

HRESULT WINAPI counting_swap_chain_present(IDirect3DSwapChain9* chain, const RECT* source, const RECT* dest,
                                           HWND window, const RGNDATA* dirty, DWORD flags)
{
    IDirect3DDevice9* device = nullptr;
    if (SUCCEEDED(chain->GetDevice(&device)) && device != nullptr) {
        draw_box(device);
        device->Release();
    }
    return reinterpret_cast<SwapChainPresentFn>(call_on)(chain, source, dest, window, dirty, flags);
}

HRESULT WINAPI counting_end_scene(IDirect3DDevice9* device)
{
    draw_box(device);
    return reinterpret_cast<EndSceneFn>(call_on)(device);
}

// An E9 to `to`, as it will run at `runs_at`.
void put_jump(uint8_t* at, const uint8_t* runs_at, const void* to)
{
    at[0] = 0xE9;
    int32_t rel = int32_t(reinterpret_cast<uintptr_t>(to) - (reinterpret_cast<uintptr_t>(runs_at) + e9_size));
    std::memcpy(at + 1, &rel, 4);
}

bool write_code(void* at, const uint8_t* bytes, size_t size)
{
    DWORD old = 0;
    if (!VirtualProtect(at, size, PAGE_EXECUTE_READWRITE, &old))
        return false;
    std::memcpy(at, bytes, size);
    VirtualProtect(at, size, old, &old);
    FlushInstructionCache(GetCurrentProcess(), at, size);
    return true;
}

bool refuse(CounterRequest* request, const char* why)
{
    std::snprintf(request->why, sizeof request->why, "%s", why);
    return false;
}

// Where an entry's E9 jumps to.
uint8_t* jump_destination(uint8_t* entry)
{
    int32_t rel = 0;
    std::memcpy(&rel, entry + 1, 4);
    return entry + e9_size + rel;
}

// The function's first whole instructions over `covered` bytes, moved into
// fresh memory and followed by a jump back; an entry's E9 moves as a jump.
bool make_trampoline(uint8_t* entry, size_t covered, CounterRequest* request)
{
    auto* memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, 64, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
    if (memory == nullptr)
        return refuse(request, "no memory");
    hookengine::Trampoline moved{};
    if (hookengine::build_trampoline(entry, 32, reinterpret_cast<uintptr_t>(memory), moved, covered) !=
        hookengine::TrampolineResult::ok)
        return refuse(request, "cannot move the function's first instructions");
    std::memcpy(memory, moved.code, moved.size);
    call_on = memory;
    return true;
}

bool hook_e9(uint8_t* entry, const void* detour, CounterRequest* request)
{
    if (!make_trampoline(entry, e9_size, request))
        return false;
    uint8_t patch[e9_size];
    put_jump(patch, entry, detour);
    return write_code(entry, patch, sizeof patch) || refuse(request, "cannot write the entry");
}

bool hook_ff25(uint8_t* entry, const void* detour, CounterRequest* request)
{
    // Like Detours, it follows jumps to the code they lead to: six bytes over
    // a five-byte jump would cut into the code behind it.
    while (entry[0] == 0xE9)
        entry = jump_destination(entry);
    if (!make_trampoline(entry, ff25_size, request))
        return false;
    jump_cell = const_cast<void*>(detour);
    uint8_t patch[ff25_size] = {0xFF, 0x25};
    void* cell = &jump_cell;
    std::memcpy(patch + 2, &cell, 4);
    return write_code(entry, patch, sizeof patch) || refuse(request, "cannot write the entry");
}

// Windows' hot-patch point: MOV EDI,EDI at the entry, `room` bytes of padding above.
bool hot_patchable(const uint8_t* entry, int room)
{
    bool padding = true;
    for (int i = 1; i <= room; ++i)
        padding = padding && (entry[-i] == 0xCC || entry[-i] == 0x90);
    return entry[0] == 0x8B && entry[1] == 0xFF && padding;
}

// The jump (or push-and-return) above, then a short jump back to it over the MOV EDI,EDI.
bool hook_hot_patch(uint8_t* entry, const void* detour, bool push_ret, CounterRequest* request)
{
    const int room = push_ret ? e9_size + 1 : e9_size;
    if (!hot_patchable(entry, room))
        return refuse(request, "not hot-patchable (no MOV EDI,EDI with padding above)");
    uint8_t* above = entry - room;
    uint8_t code[e9_size + 1];
    if (push_ret) {
        code[0] = 0x68;
        std::memcpy(code + 1, &detour, 4);
        code[e9_size] = 0xC3;
    } else {
        put_jump(code, above, detour);
    }
    call_on = entry + 2;
    const uint8_t short_jump[2] = {0xEB, uint8_t(-(room + 2))};
    if (!write_code(above, code, size_t(room)) || !write_code(entry, short_jump, sizeof short_jump))
        return refuse(request, "cannot write the entry");
    return true;
}

bool write_slot(void** table, int slot, void* detour, CounterRequest* request)
{
    call_on = table[slot];
    DWORD old = 0;
    if (!VirtualProtect(&table[slot], sizeof(void*), PAGE_READWRITE, &old))
        return refuse(request, "cannot write the method table");
    table[slot] = detour;
    VirtualProtect(&table[slot], sizeof(void*), old, &old);
    return true;
}

bool swap_table(IDirect3DDevice9* device, void* detour, CounterRequest* request)
{
    if (device == nullptr)
        return refuse(request, "no device to give a method table");
    void** table = *reinterpret_cast<void***>(device);
    std::memcpy(swapped_table, table, sizeof swapped_table);
    call_on = table[present_slot];
    swapped_table[present_slot] = detour;
    *reinterpret_cast<void***>(device) = swapped_table;
    return true;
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
        report->method_table = *reinterpret_cast<void***>(device);
        report->present = report->method_table[present_slot];
        report->end_scene = report->method_table[end_scene_slot];
        IDirect3DSwapChain9* chain = nullptr;
        if (SUCCEEDED(device->GetSwapChain(0, &chain)) && chain != nullptr) {
            report->swap_chain_present = (*reinterpret_cast<void***>(chain))[swap_chain_present_slot];
            chain->Release();
        }
        report->references_left = device->Release();
    }
    if (d3d != nullptr)
        d3d->Release();
    DestroyWindow(window);
    return device != nullptr;
}

extern "C" __declspec(dllexport) int __cdecl frame_counter_hook(CounterRequest* request)
{
    request->why[0] = '\0';
    draw_mode = request->draw;
    const ThrowawayReport& found = *request->found;
    auto* present = static_cast<uint8_t*>(found.present);
    auto* detour = reinterpret_cast<void*>(&counting_present);
    switch (request->hook) {
    case counter_e9:
        return hook_e9(present, detour, request);
    case counter_ff25:
        return hook_ff25(present, detour, request);
    case counter_hot_patch:
        return hook_hot_patch(present, detour, false, request);
    case counter_hot_patch_push:
        return hook_hot_patch(present, detour, true, request);
    case counter_slot:
        return write_slot(found.method_table, present_slot, detour, request);
    case counter_table:
        return swap_table(request->device, detour, request);
    case counter_swap_chain:
        return found.swap_chain_present != nullptr
                   ? hook_e9(static_cast<uint8_t*>(found.swap_chain_present),
                             reinterpret_cast<void*>(&counting_swap_chain_present), request)
                   : refuse(request, "no swap chain");
    case counter_end_scene:
        return hook_e9(static_cast<uint8_t*>(found.end_scene), reinterpret_cast<void*>(&counting_end_scene), request);
    default:
        return refuse(request, "unknown hook kind");
    }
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
