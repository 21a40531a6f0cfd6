#include "plugin_chain.h"

#include <cstring>

#include <d3d9.h>

#include "support/d3d9_parameters.h"

std::vector<uint8_t> bytes_at(const void* address, size_t n)
{
    auto p = static_cast<const uint8_t*>(address);
    return std::vector<uint8_t>(p, p + n);
}

bool jumps_into(const void* address, HMODULE module)
{
    auto p = static_cast<const uint8_t*>(address);
    if (p[0] != 0xE9)
        return false;
    int32_t rel;
    std::memcpy(&rel, p + 1, 4);
    MEMORY_BASIC_INFORMATION info;
    // The displacement counts from the end of the five-byte jump: at 0x1000 with rel 0x20 the
    // target is 0x1025. A module handle is the allocation base of its image, so a target inside
    // the module matches and one in separately allocated memory does not.
    return VirtualQuery(p + 5 + rel, &info, sizeof info) != 0 && info.AllocationBase == module;
}

void* method_address(void* object, int slot)
{
    return (*static_cast<void***>(object))[slot];
}

HRESULT create_device_on_missing_adapter(void* d3d)
{
    auto object = static_cast<IDirect3D9*>(d3d);
    D3DPRESENT_PARAMETERS params = windowed_parameters(64, 64);
    // A shown top-level window, as the game's is: the plugin takes the device for the game's. Below
    // the rows where the simulated game's pictures are read off the shared display.
    static HWND window = CreateWindowExA(0, "STATIC", "game", WS_POPUP | WS_VISIBLE, 0, 1120, 64, 64, nullptr,
                                         nullptr, GetModuleHandleA(nullptr), nullptr);
    IDirect3DDevice9* device = nullptr;
    return object->CreateDevice(99, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &params, &device);
}

bool is_could_not_hook_box(const MessageBoxRecord& box)
{
    return box.caption == "Hooking failed" && box.text == "Could not hook" && box.owner == nullptr;
}

std::string plugin_line(const std::string& message)
{
    return "[Wraparc] " + message + "\n";
}
