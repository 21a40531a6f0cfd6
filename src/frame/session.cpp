#include "frame/session.h"

LastingSession the_session;

void VertexShaderRecords::record(IDirect3DVertexShader9* shader)
{
    if (count < recorded_shader_limit)
        shaders[count] = shader;
    ++count;
}

bool VertexShaderRecords::is_recorded(const IDirect3DVertexShader9* shader) const
{
    uint32_t n = count < recorded_shader_limit ? count : recorded_shader_limit;
    for (uint32_t i = 0; i < n; ++i) {
        if (shaders[i] == shader)
            return true;
    }
    return false;
}

bool VertexShaderRecords::is_last(const IDirect3DVertexShader9* shader) const
{
    return count >= recorded_shader_limit && shader == shaders[recorded_shader_limit - 1];
}

void GameDevice::release_resources() noexcept
{
    for (ScreenTarget& target : screen_targets) {
        if (target.surface != nullptr)
            target.surface->Release();
        if (target.depth_surface != nullptr)
            target.depth_surface->Release();
    }
    screen_targets.clear();
    if (output_swap_chain != nullptr)
        output_swap_chain->Release();
    output_swap_chain = nullptr;
}

// Before the device exists, after a failed Reset, or while the device is lost,
// the host's frames pass straight through.
bool GameDevice::ready() const
{
    return output_swap_chain != nullptr && !screen_targets.empty() && !screens.screens.empty() &&
           device->TestCooperativeLevel() == D3D_OK;
}

// References are taken once per frame and given back once; a frame may lack
// either half (Present without a scene, a scene without Present).
void FrameState::release_frame_references()
{
    if (saved_render_target != nullptr)
        saved_render_target->Release();
    if (saved_depth_surface != nullptr)
        saved_depth_surface->Release();
    saved_render_target = nullptr;
    saved_depth_surface = nullptr;
}
