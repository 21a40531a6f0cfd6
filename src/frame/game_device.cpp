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
    debug_log("create_render_target: surface: " + hex(&target.surface) + " depth_surface: " +
              hex(&target.depth_surface) + " fmt: " + std::to_string(int32_t(made.BackBufferFormat)) +
              " depth_fmt: " + std::to_string(int32_t(made.AutoDepthStencilFormat)) +
              " msaa: " + std::to_string(int32_t(multisample)) + " w: " + std::to_string(width) +
              " h: " + std::to_string(height));
}

// Both surfaces of one screen into target; the failed call's result, or D3D_OK.
HRESULT make_target(IDirect3DDevice9* device, ScreenTarget& target, const D3DPRESENT_PARAMETERS& made,
                    D3DMULTISAMPLE_TYPE multisample, uint32_t width, uint32_t height)
{
    HRESULT result = device->CreateRenderTarget(width, height, made.BackBufferFormat, multisample, 0, FALSE,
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
        log_screen_target(screen_targets[i], made, multisample, size.width, size.height);
        HRESULT result = make_target(device, screen_targets[i], made, multisample, size.width, size.height);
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
    }
    screen_targets.clear();
    for (IDirect3DSurface9** surface : {&host_target.surface, &host_target.depth_surface, &output_back_buffer}) {
        if (*surface != nullptr)
            (*surface)->Release();
        *surface = nullptr;
    }
    if (overlay_state != nullptr)
        overlay_state->Release();  // a Reset requires every state block released
    overlay_state = nullptr;
    if (overlay_vertices != nullptr)
        overlay_vertices->Release();
    overlay_vertices = nullptr;
}

// Before the device exists, after a failed Reset, or while the device is lost,
// the host's frames pass straight through.
bool GameDevice::ready() const
{
    return output_back_buffer != nullptr && !screen_targets.empty() && !screens.screens.empty() &&
           device->TestCooperativeLevel() == D3D_OK;
}
