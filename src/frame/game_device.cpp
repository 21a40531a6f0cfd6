#include "frame/game_device.h"

#include <cstdio>

#include "log/log.h"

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

namespace {

// Multisampling costs most on the side screens, which the switch spares. A
// scaled screen gets none: StretchRect resolves a multisampled surface only
// at its own size, not stretched.
D3DMULTISAMPLE_TYPE screen_multisample(const Config& config, const ScreenConfig& screen, std::size_t index,
                                       D3DMULTISAMPLE_TYPE host_type)
{
    if (scaled(screen))
        return D3DMULTISAMPLE_NONE;
    return index > 0 && config.anti_alias_center_screen_only ? D3DMULTISAMPLE_NONE : host_type;
}

std::string hex(const void* p)
{
    char text[16];
    std::snprintf(text, sizeof text, "%x", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)));
    return text;
}

// One line per screen target, its size and formats (the tests read the sizes from it).
void log_screen_target(const ScreenTarget& target, const D3DPRESENT_PARAMETERS& made,
                       D3DMULTISAMPLE_TYPE multisample, uint32_t width, uint32_t height)
{
    debug_log(std::string("create_render_target: ") + (target.texture != nullptr ? "texture " : "") +
              "surface: " + hex(&target.surface) + " depth_surface: " + hex(&target.depth_surface) +
              " fmt: " + std::to_string(int32_t(made.BackBufferFormat)) +
              " depth_fmt: " + std::to_string(int32_t(made.AutoDepthStencilFormat)) +
              " msaa: " + std::to_string(int32_t(multisample)) + " w: " + std::to_string(width) +
              " h: " + std::to_string(height));
}

// A scaled screen's colour target as a render-target texture, drawn into the
// output as a quad; false when the device makes none (the screen then gets a
// plain target, stretched by StretchRect). Scaled targets have no
// multisampling, so they can be textures.
bool make_target_texture(IDirect3DDevice9* device, ScreenTarget& target, D3DFORMAT format, uint32_t width,
                         uint32_t height)
{
    HRESULT result = device->CreateTexture(width, height, 1, D3DUSAGE_RENDERTARGET, format, D3DPOOL_DEFAULT,
                                           &target.texture, nullptr);
    if (FAILED(result)) {
        target.texture = nullptr;
        log_failed_d3d("CreateTexture (a scaled screen's target; StretchRect stretches a plain one)", result);
        return false;
    }
    result = target.texture->GetSurfaceLevel(0, &target.surface);
    if (SUCCEEDED(result))
        return true;
    log_failed_d3d("GetSurfaceLevel", result);
    target.surface = nullptr;
    target.texture->Release();
    target.texture = nullptr;
    return false;
}

// Both surfaces of one screen into target (the colour one a texture when
// as_texture and the device makes one); the failed call's result, or D3D_OK.
HRESULT make_target(IDirect3DDevice9* device, ScreenTarget& target, const D3DPRESENT_PARAMETERS& made,
                    D3DMULTISAMPLE_TYPE multisample, uint32_t width, uint32_t height, bool as_texture = false)
{
    HRESULT result = D3D_OK;
    if (!(as_texture && make_target_texture(device, target, made.BackBufferFormat, width, height)))
        result = device->CreateRenderTarget(width, height, made.BackBufferFormat, multisample, 0, FALSE,
                                            &target.surface, nullptr);
    if (FAILED(result)) {
        target.surface = nullptr;
        log_failed_d3d("CreateRenderTarget", result);
        return result;
    }
    result = device->CreateDepthStencilSurface(width, height, made.AutoDepthStencilFormat, multisample, 0, TRUE,
                                               &target.depth_surface, nullptr);
    if (FAILED(result)) {
        target.depth_surface = nullptr;
        log_failed_d3d("CreateDepthStencilSurface", result);
    }
    return result;
}

}  // namespace

std::string GameDevice::make_resources(const Config& config, const D3DPRESENT_PARAMETERS& made)
{
    const std::vector<ScreenConfig>& list = screens.screens;
    screen_targets.resize(list.size());
    for (std::size_t i = 0; i < list.size(); ++i) {
        TargetSize size = target_size(list[i]);
        D3DMULTISAMPLE_TYPE multisample = screen_multisample(config, list[i], i, made.MultiSampleType);
        HRESULT result =
            make_target(device, screen_targets[i], made, multisample, size.width, size.height, scaled(list[i]));
        log_screen_target(screen_targets[i], made, multisample, size.width, size.height);
        if (FAILED(result)) {
            release_resources();
            return "Direct3D error " + d3d_error_text(result) + " making screen " + std::to_string(i) +
                   "'s render target and depth surface";
        }
    }
    HRESULT result = make_target(device, host_target, made, made.MultiSampleType, uint32_t(list[0].w),
                                 uint32_t(list[0].h));
    if (SUCCEEDED(result)) {
        result = device->GetBackBuffer(0, 0, D3DBACKBUFFER_TYPE_MONO, &output_back_buffer);
        if (FAILED(result)) {
            output_back_buffer = nullptr;
            log_failed_d3d("GetBackBuffer", result);
        }
    }
    if (FAILED(result)) {
        release_resources();
        return "Direct3D error " + d3d_error_text(result);
    }
    if (FAILED(result = device->SetRenderTarget(0, host_target.surface)))
        log_failed_d3d("SetRenderTarget", result);
    if (FAILED(result = device->SetDepthStencilSurface(host_target.depth_surface)))
        log_failed_d3d("SetDepthStencilSurface", result);
    return {};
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
