// The shared slot table (abi/d3d9_slots.h) against d3d9.h's own C vtables:
// a wrong entry fails the build here, and each is listed once more at run
// time so the suite names it.
#define CINTERFACE  // d3d9.h then declares each interface's vtable as a struct of named pointers
#include <d3d9.h>

#include <gtest/gtest.h>

#include <cstddef>

#include "d3d9_slots.h"

namespace {

// Checks hand-written vtable indices against the method tables that d3d9.h declares. SLOT_OF turns
// a method's byte offset in its vtable struct into an index, which works because the struct holds
// nothing but pointers: Present lies 17 pointers in, so 68 / 4 gives 17 in a 32-bit build. The
// entries pair both numbers, and the same table feeds the static_assert and the test.
#define SLOT_OF(vtable, method) int(offsetof(vtable, method) / sizeof(void*))

// slot comes from the shared header and declared from d3d9.h; name serves the failure message.
struct Entry {
    const char* name;
    int slot;
    int declared;
};

// constexpr, so that static_assert can read it. A slot constant without a row here is not checked.
// Names without a prefix belong to IDirect3DDevice9.
constexpr Entry entries[] = {
    {"IDirect3D9::GetAdapterIdentifier", get_adapter_identifier_slot, SLOT_OF(IDirect3D9Vtbl, GetAdapterIdentifier)},
    {"IDirect3D9::GetDeviceCaps", d3d_get_device_caps_slot, SLOT_OF(IDirect3D9Vtbl, GetDeviceCaps)},
    {"IDirect3D9::CreateDevice", create_device_slot, SLOT_OF(IDirect3D9Vtbl, CreateDevice)},
    {"TestCooperativeLevel", test_cooperative_level_slot, SLOT_OF(IDirect3DDevice9Vtbl, TestCooperativeLevel)},
    {"Reset", reset_slot, SLOT_OF(IDirect3DDevice9Vtbl, Reset)},
    {"Present", present_slot, SLOT_OF(IDirect3DDevice9Vtbl, Present)},
    {"GetBackBuffer", get_back_buffer_slot, SLOT_OF(IDirect3DDevice9Vtbl, GetBackBuffer)},
    {"CreateTexture", create_texture_slot, SLOT_OF(IDirect3DDevice9Vtbl, CreateTexture)},
    {"CreateRenderTarget", create_render_target_slot, SLOT_OF(IDirect3DDevice9Vtbl, CreateRenderTarget)},
    {"CreateDepthStencilSurface", create_depth_stencil_surface_slot,
     SLOT_OF(IDirect3DDevice9Vtbl, CreateDepthStencilSurface)},
    {"StretchRect", stretch_rect_slot, SLOT_OF(IDirect3DDevice9Vtbl, StretchRect)},
    {"SetRenderTarget", set_render_target_slot, SLOT_OF(IDirect3DDevice9Vtbl, SetRenderTarget)},
    {"Clear", clear_slot, SLOT_OF(IDirect3DDevice9Vtbl, Clear)},
    {"SetTransform", set_transform_slot, SLOT_OF(IDirect3DDevice9Vtbl, SetTransform)},
    {"DrawPrimitive", draw_primitive_slot, SLOT_OF(IDirect3DDevice9Vtbl, DrawPrimitive)},
    {"CreateVertexShader", create_vertex_shader_slot, SLOT_OF(IDirect3DDevice9Vtbl, CreateVertexShader)},
    {"SetVertexShader", set_vertex_shader_slot, SLOT_OF(IDirect3DDevice9Vtbl, SetVertexShader)},
    {"GetVertexShader", get_vertex_shader_slot, SLOT_OF(IDirect3DDevice9Vtbl, GetVertexShader)},
    {"SetVertexShaderConstantF", set_vertex_shader_constant_f_slot,
     SLOT_OF(IDirect3DDevice9Vtbl, SetVertexShaderConstantF)},
};

// Has to stay constexpr, as static_assert calls it during compilation.
constexpr bool all_match()
{
    for (const Entry& e : entries) {
        if (e.slot != e.declared)
            return false;
    }
    return true;
}
static_assert(all_match(), "abi/d3d9_slots.h disagrees with d3d9.h");

TEST(SlotTable, EverySlotIsD3d9hs)
{
    // EXPECT rather than ASSERT, so one mismatch does not hide those after it.
    for (const Entry& e : entries)
        EXPECT_EQ(e.slot, e.declared) << e.name;
}

}  // namespace
