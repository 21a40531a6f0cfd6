#include "frame/shader_filter.h"

#include "frame/detours.h"
#include "frame/device_state.h"
#include "hooks/hook_records.h"
#include "host/host_game.h"
#include "host/rbr_rx.h"

IDirect3DVertexShader9* vertex_shaders[recorded_shader_limit] = {};
uint32_t vertex_shader_count = 0;

namespace {

uint32_t recorded_count()
{
    return vertex_shader_count < recorded_shader_limit ? vertex_shader_count : recorded_shader_limit;
}

}  // namespace

void forget_vertex_shaders()
{
    for (IDirect3DVertexShader9*& shader : vertex_shaders)
        shader = nullptr;
    vertex_shader_count = 0;
}

bool is_recorded_shader(const IDirect3DVertexShader9* shader)
{
    for (uint32_t i = 0; i < recorded_count(); ++i) {
        if (vertex_shaders[i] == shader)
            return true;
    }
    return false;
}

HRESULT WINAPI hooked_create_vertex_shader(IDirect3DDevice9* self, const DWORD* function,
                                           IDirect3DVertexShader9** shader)
{
    HRESULT result = create_vertex_shader_hook.trampoline(self, function, shader);
    if (vertex_shader_count < recorded_shader_limit)
        vertex_shaders[vertex_shader_count] = shader != nullptr ? *shader : nullptr;
    ++vertex_shader_count;
    return result;
}

HRESULT WINAPI hooked_draw_primitive(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT start_vertex,
                                     UINT primitive_count)
{
    // On BTB stages the fortieth shader draws something that must not show.
    if (is_btb_stage() && vertex_shader_count >= recorded_shader_limit) {
        IDirect3DVertexShader9* shader = nullptr;
        if (SUCCEEDED(device->GetVertexShader(&shader)) && shader != nullptr) {
            bool dropped = shader == vertex_shaders[recorded_shader_limit - 1];
            shader->Release();
            if (dropped)
                return D3D_OK;
        }
    }
    return draw_primitive_hook.trampoline(self, type, start_vertex, primitive_count);
}
