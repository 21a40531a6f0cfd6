#include "frame/session.h"

#include <windows.h>

#include "log/log.h"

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
        if (target.texture != nullptr)
            target.texture->Release();
    }
    screen_targets.clear();
    for (IDirect3DSurface9** surface : {&host_target.surface, &host_target.depth_surface, &output_back_buffer}) {
        if (*surface != nullptr)
            (*surface)->Release();
        *surface = nullptr;
    }
    for (IDirect3DStateBlock9** block : {&overlay_state, &quad_state}) {
        if (*block != nullptr)
            (*block)->Release();  // a Reset requires every state block released
        *block = nullptr;
    }
    if (overlay_vertices != nullptr)
        overlay_vertices->Release();
    overlay_vertices = nullptr;
    if (quad_shader != nullptr)
        quad_shader->Release();
    quad_shader = nullptr;
}

// Before the device exists, after a failed Reset, or while the device is lost,
// the host's frames pass straight through.
bool GameDevice::ready() const
{
    return output_back_buffer != nullptr && !screen_targets.empty() && !screens.screens.empty() &&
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

void OutputRefusal::refuse(UINT refused_width, UINT refused_height, const std::string& reason)
{
    std::string size = std::to_string(refused_width) + " x " + std::to_string(refused_height);
    debug_log("Output of " + size + " refused (" + reason + "): frames pass through on one screen");
    if (refused_width == width && refused_height == height)
        return;
    width = refused_width;
    height = refused_height;
    pending = "The screens in Wraparc.toml need a picture of " + size + " pixels, which Direct3D cannot make: " +
              reason + ".\nThe game runs on one screen until the display is set up again.";
}

void OutputRefusal::show_pending()
{
    if (pending.empty())
        return;
    std::string text;
    text.swap(pending);
    // No owner, as every box of ours: it blocks until closed.
    MessageBoxA(nullptr, text.c_str(), "Error", MB_OK);
}
