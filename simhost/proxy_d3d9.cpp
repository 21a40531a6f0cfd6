// A stand-in for the post-processing injectors players put into the game's
// folder as d3d9.dll: it loads the system's d3d9, wraps IDirect3D9 and each
// device it makes (every method forwarded through a thunk of its own, as
// such wrappers forward by hand), and at Present draws its "effect", a
// proxy_effect_size square of proxy_effect_color in each corner of the back
// buffer, before calling on.
#include <cstdint>
#include <cstring>

#include <windows.h>

#include <d3d9.h>

#include "d3d9_slots.h"

namespace {

constexpr uint32_t proxy_effect_color = 0xFFF0208Cu;  // unlike anything the stage draws
constexpr int proxy_effect_size = 8;

// IDirect3D9 has 17 methods (CreateDevice the last), IDirect3DDevice9 119.
constexpr int d3d_slots = create_device_slot + 1;
constexpr int device_slots = 119;

// A wrapper: its method table first, the wrapped object after it.
struct Wrapper {
    void** table;
    void* inner;
};

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
using CreateDeviceFn = HRESULT(WINAPI*)(Wrapper*, UINT, D3DDEVTYPE, HWND, DWORD, D3DPRESENT_PARAMETERS*,
                                        IDirect3DDevice9**);
using PresentFn = HRESULT(WINAPI*)(Wrapper*, const RECT*, const RECT*, HWND, const RGNDATA*);

void* d3d_table[d3d_slots];
void* device_table[device_slots];

// mov eax, [esp+4]; mov eax, [eax+4]; mov [esp+4], eax; mov eax, [eax]; jmp [eax + slot*4]:
// the call goes on to the wrapped object's own method.
void* forwarding_thunk(int slot)
{
    static uint8_t* memory = nullptr;
    static size_t used = 0;
    constexpr size_t thunk_size = 32, capacity = 4096;
    if (memory == nullptr || used + thunk_size > capacity) {
        memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, capacity, MEM_COMMIT | MEM_RESERVE, PAGE_EXECUTE_READWRITE));
        used = 0;
        if (memory == nullptr)
            return nullptr;
    }
    uint8_t* at = memory + used;
    used += thunk_size;
    const uint8_t code[] = {0x8B, 0x44, 0x24, 0x04, 0x8B, 0x40, 0x04, 0x89, 0x44, 0x24, 0x04, 0x8B, 0x00, 0xFF, 0xA0};
    std::memcpy(at, code, sizeof code);
    int32_t offset = slot * 4;
    std::memcpy(at + sizeof code, &offset, 4);
    std::memset(at + sizeof code + 4, 0xCC, thunk_size - sizeof code - 4);
    return at;
}

void** inner_table(void* object)
{
    return *static_cast<void***>(object);
}

void draw_effect(IDirect3DDevice9* device)
{
    IDirect3DSurface9* back_buffer = nullptr;
    if (FAILED(device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &back_buffer)) || back_buffer == nullptr)
        return;
    D3DSURFACE_DESC desc{};
    back_buffer->GetDesc(&desc);
    const LONG w = LONG(desc.Width), h = LONG(desc.Height), s = proxy_effect_size;
    const RECT corners[] = {{0, 0, s, s}, {w - s, 0, w, s}, {0, h - s, s, h}, {w - s, h - s, w, h}};
    for (const RECT& corner : corners)
        device->ColorFill(back_buffer, &corner, proxy_effect_color);
    back_buffer->Release();
}

HRESULT WINAPI wrapped_present(Wrapper* self, const RECT* source, const RECT* dest, HWND window, const RGNDATA* dirty)
{
    auto* device = static_cast<IDirect3DDevice9*>(self->inner);
    draw_effect(device);
    return reinterpret_cast<PresentFn>(inner_table(device)[present_slot])(static_cast<Wrapper*>(self->inner), source,
                                                                          dest, window, dirty);
}

HRESULT WINAPI wrapped_create_device(Wrapper* self, UINT adapter, D3DDEVTYPE type, HWND focus, DWORD flags,
                                     D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** out)
{
    IDirect3DDevice9* device = nullptr;
    auto create = reinterpret_cast<CreateDeviceFn>(inner_table(self->inner)[create_device_slot]);
    HRESULT result = create(static_cast<Wrapper*>(self->inner), adapter, type, focus, flags, params, &device);
    if (FAILED(result) || out == nullptr)
        return result;
    *out = reinterpret_cast<IDirect3DDevice9*>(new Wrapper{device_table, device});
    return result;
}

bool make_tables()
{
    if (d3d_table[0] != nullptr)
        return true;
    for (int slot = 0; slot < d3d_slots; ++slot)
        d3d_table[slot] = forwarding_thunk(slot);
    for (int slot = 0; slot < device_slots; ++slot)
        device_table[slot] = forwarding_thunk(slot);
    d3d_table[create_device_slot] = reinterpret_cast<void*>(&wrapped_create_device);
    device_table[present_slot] = reinterpret_cast<void*>(&wrapped_present);
    for (void* method : device_table)
        if (method == nullptr)
            return false;
    return true;
}

}  // namespace

extern "C" IDirect3D9* WINAPI Direct3DCreate9(UINT sdk_version)
{
    char path[MAX_PATH] = {};
    UINT length = GetSystemDirectoryA(path, MAX_PATH);
    if (length == 0 || length + 10 >= MAX_PATH || !make_tables())
        return nullptr;
    std::strcat(path, "\\d3d9.dll");
    HMODULE system = LoadLibraryA(path);
    auto create9 = system != nullptr ? reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(system, "Direct3DCreate9"))
                                     : nullptr;
    IDirect3D9* inner = create9 != nullptr ? create9(sdk_version) : nullptr;
    if (inner == nullptr)
        return nullptr;
    return reinterpret_cast<IDirect3D9*>(new Wrapper{d3d_table, inner});
}
