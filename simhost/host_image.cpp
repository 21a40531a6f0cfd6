/*
 * Lets one static zero-filled array stand for the memory at fixed RVAs of the executable, and
 * plants jump thunks and the camera pointer cell there. host_rva adds the module base to an RVA,
 * and both writers go through it. Neither checks that its address lies inside the array, so
 * fixed_region_covers_layout has to hold for the region before install_fixed_code or
 * set_camera_chain is called.
 */
#include "host_image.h"

#include <cstdio>
#include <cstring>

#include <windows.h>

namespace {

// The game's large zero-filled data: a .bss array in a small executable starts
// early enough to cover every fixed RVA (the code and data before it stay well
// below 0x7E1E0; fixed_region_covers_layout checks that at start-up).
constexpr size_t fixed_region_size = 0x1300000;
alignas(4096) uint8_t fixed_region_bytes[fixed_region_size];

void write_thunk(uint32_t rva, void* target)
{
    // The code is 8 prologue bytes plus a 4-byte operand, 12 in all, so the thunk at 0x7E1E0 has
    // its cell at 0x7E1EC.
    auto* thunk = static_cast<uint8_t*>(host_rva(rva));
    auto* cell = reinterpret_cast<void**>(thunk + thunk_size);
    *cell = target;
    std::memcpy(thunk, thunk_prologue, sizeof thunk_prologue);
    // The jump's operand is the absolute address of the cell, not of the target, which fits 4
    // bytes only in a 32-bit process.
    auto cell_address = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(cell));
    std::memcpy(thunk + sizeof thunk_prologue, &cell_address, 4);
}

}  // namespace

float selected_fov(const GameObject& game, const CameraBlock* camera)
{
    if (camera != nullptr) {
        switch (camera->kind) {
        case 3: return camera->fov_kind3;
        case 4: return camera->fov_kind4;
        case 5: return camera->fov_kind5;
        default: break;
        }
    }
    return game.fov;
}

FixedRegion fixed_region()
{
    auto base = reinterpret_cast<uintptr_t>(GetModuleHandleA(nullptr));
    auto first = reinterpret_cast<uintptr_t>(fixed_region_bytes) - base;
    // The end is exclusive: a start at 0x5000 gives an end of 0x1305000, past the required
    // 0x125FC6C.
    return {base, static_cast<uint32_t>(first), static_cast<uint32_t>(first + fixed_region_size)};
}

bool fixed_region_covers_layout(const FixedRegion& region)
{
    return region.first_rva <= fixed_region_first_rva && region.end_rva >= fixed_region_end_rva;
}

void* host_rva(uint32_t rva)
{
    return reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr)) + rva;
}

bool install_fixed_code(void* render_scene, void* set_view_fov, void* widen_view)
{
    DWORD old = 0;
    if (!VirtualProtect(fixed_region_bytes, fixed_region_size, PAGE_EXECUTE_READWRITE, &old)) {
        std::fprintf(stderr, "simhost: VirtualProtect of the fixed region failed (%lu)\n", GetLastError());
        return false;
    }
    write_thunk(render_scene_rva, render_scene);
    write_thunk(set_view_fov_rva, set_view_fov);
    write_thunk(widen_view_rva, widen_view);
    FlushInstructionCache(GetCurrentProcess(), fixed_region_bytes, fixed_region_size);
    return true;
}

void set_camera_chain(CameraRoot* root)
{
    *static_cast<CameraRoot**>(host_rva(camera_chain_rva)) = root;
}
