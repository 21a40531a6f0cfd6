// The BTB filter's two detours: the host's first forty vertex shaders are
// recorded as it creates them, and the fortieth's draws are dropped.
#include "frame/shader_filter.h"

#include "frame/session.h"
#include "hooks/guard.h"
#include "hooks/hook_records.h"

HRESULT WINAPI hooked_create_vertex_shader(IDirect3DDevice9* self, const DWORD* function,
                                           IDirect3DVertexShader9** shader)
{
    HRESULT result = create_vertex_shader_hook.trampoline(self, function, shader);
    guarded(
        "CreateVertexShader",
        [&] {
            // A refused shader is no shader: it takes no place among the forty.
            if (FAILED(result) || shader == nullptr || *shader == nullptr)
                return;
            if (GameDevice* game = session().game_device(self))
                game->vertex_shaders.record(*shader);
        },
        [] {});
    return result;
}

HRESULT WINAPI hooked_draw_primitive(IDirect3DDevice9* self, D3DPRIMITIVETYPE type, UINT start_vertex,
                                     UINT primitive_count)
{
    auto unhooked = [&] { return draw_primitive_hook.trampoline(self, type, start_vertex, primitive_count); };
    return guarded(
        "DrawPrimitive",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            // On BTB stages the fortieth shader draws something that must not show.
            if (game != nullptr && s.rbr_rx.btb_stage() && game->vertex_shaders.count >= recorded_shader_limit) {
                IDirect3DVertexShader9* shader = nullptr;
                if (SUCCEEDED(self->GetVertexShader(&shader)) && shader != nullptr) {
                    bool dropped = game->vertex_shaders.is_last(shader);
                    shader->Release();
                    if (dropped)
                        return D3D_OK;
                }
            }
            return unhooked();
        },
        unhooked);
}
