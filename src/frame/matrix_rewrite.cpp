// The host hands its camera to Direct3D as it always does; on the way each
// pass gets the current screen's view and projection instead.
#include "frame/matrix_rewrite.h"

#include "core/projection.h"
#include "frame/camera.h"
#include "hooks/guard.h"
#include "hooks/hook_records.h"
#include "log/log.h"

namespace {

// The device copies the matrix during the call, so one buffer each suffices.
D3DMATRIX rewritten_projection;
D3DMATRIX rewritten_view;
float rewritten_constants[16];

constexpr UINT world_view_projection_register = 0;  // c0..c3: the host's transposed world·view·projection
constexpr UINT world_view_register = 20;            // c20..c23: a further matrix without projection

const float* rewrite_constants(FrameState& frame, const GameDevice& game, UINT start_register, const float* data)
{
    if (!camera_available(frame))
        return data;
    const CameraProducts& camera = camera_products(frame, game);
    glm::mat4 host = from_d3d(data);
    if (start_register == world_view_projection_register) {
        if (!camera.c0_usable)
            return data;  // no inverse yet to take the host's projection out
        to_d3d(host * camera.c0_transposed, rewritten_constants);
    } else {
        if (!frame.in_screen_pass)
            return data;  // the turn is the identity: keep the host's bits exactly
        to_d3d(host * camera.c20_transposed, rewritten_constants);
    }
    return rewritten_constants;
}

HRESULT set_transform(FrameState& frame, const GameDevice& game, IDirect3DDevice9* self, D3DTRANSFORMSTATETYPE state,
                      const D3DMATRIX* matrix)
{
    if (!frame.in_screen_pass || matrix == nullptr)
        return set_transform_hook.trampoline(self, state, matrix);
    if (state == D3DTS_PROJECTION) {
        // Hosts set the same projection for object after object: only a new
        // one costs an inverse and a fresh combination.
        glm::mat4 projection = from_d3d(&matrix->_11);
        if (projection != frame.game_projection) {
            frame.game_projection = projection;
            frame.game_projection_invertible = usable_inverse(frame.game_projection, frame.game_projection_inverse);
            frame.camera_changed();
        }
        if (!camera_available(frame))
            return set_transform_hook.trampoline(self, state, matrix);
        to_d3d(camera_products(frame, game).projection, &rewritten_projection._11);
        return set_transform_hook.trampoline(self, state, &rewritten_projection);
    }
    if (state == D3DTS_VIEW && camera_available(frame)) {
        to_d3d(camera_products(frame, game).turn * from_d3d(&matrix->_11), &rewritten_view._11);
        return set_transform_hook.trampoline(self, state, &rewritten_view);
    }
    return set_transform_hook.trampoline(self, state, matrix);
}

HRESULT set_vertex_shader_constant_f(Session& s, GameDevice& game, IDirect3DDevice9* self, UINT start_register,
                                     const float* data, UINT vector4f_count)
{
    IDirect3DVertexShader9* shader = nullptr;
    HRESULT result = self->GetVertexShader(&shader);
    if (FAILED(result)) {
        log_failed_d3d_once("GetVertexShader", result);
        return result;
    }
    // On BTB stages only the host's own first shaders carry its camera.
    bool eligible = !s.rbr_rx.btb_stage() || game.vertex_shaders.is_recorded(shader);
    if (shader != nullptr)
        shader->Release();
    if (eligible && vector4f_count == 4 && data != nullptr &&
        (start_register == world_view_projection_register || start_register == world_view_register))
        data = rewrite_constants(s.frame, game, start_register, data);
    return set_vertex_shader_constant_f_hook.trampoline(self, start_register, data, vector4f_count);
}

}  // namespace

HRESULT WINAPI hooked_set_transform(IDirect3DDevice9* self, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    auto unhooked = [&] { return set_transform_hook.trampoline(self, state, matrix); };
    return guarded(
        "SetTransform",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            return game != nullptr ? set_transform(s.frame, *game, self, state, matrix) : unhooked();
        },
        unhooked);
}

HRESULT WINAPI hooked_set_vertex_shader_constant_f(IDirect3DDevice9* self, UINT start_register, const float* data,
                                                   UINT vector4f_count)
{
    auto unhooked = [&] { return set_vertex_shader_constant_f_hook.trampoline(self, start_register, data, vector4f_count); };
    return guarded(
        "SetVertexShaderConstantF",
        [&] {
            Session& s = session();
            GameDevice* game = s.game_device(self);
            return game != nullptr ? set_vertex_shader_constant_f(s, *game, self, start_register, data, vector4f_count)
                                   : unhooked();
        },
        unhooked);
}
