#include "frame/scaled_quads.h"

#include "log/log.h"

namespace {

struct QuadVertex {
    float x, y, z, rhw;
    float u, v;
};
constexpr DWORD quad_fvf = D3DFVF_XYZRHW | D3DFVF_TEX1;
static_assert(sizeof(QuadVertex) == 24, "D3DFVF_XYZRHW | D3DFVF_TEX1");

// ps_2_0: dcl t0.xy; dcl_2d s0; texld r0, t0, s0; mov oC0, r0. Wine's
// d3d9 makes it a shader of one texture read; its fixed-function texturing
// adds a specular term, and on llvmpipe costs 2.2 ms for a 640x360 quad
// against this shader's 1.7 ms (linear; point 0.93 ms).
constexpr DWORD copy_shader[] = {
    0xFFFF0200,                                      // ps_2_0
    0x0200001F, 0x80000000, 0xB0030000,              // dcl t0.xy
    0x0200001F, 0x90000000, 0xA00F0800,              // dcl_2d s0
    0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800,  // texld r0, t0, s0
    0x02000001, 0x800F0800, 0x80E40000,              // mov oC0, r0
    0x0000FFFF,                                      // end
};

D3DTEXTUREFILTERTYPE filter_type(ScaleFilter filter)
{
    return filter == ScaleFilter::point ? D3DTEXF_POINT : D3DTEXF_LINEAR;
}

// The states one screen's quad differs in.
void set_screen_states(IDirect3DDevice9* d, IDirect3DTexture9* texture, ScaleFilter filter)
{
    d->SetTexture(0, texture);
    d->SetSamplerState(0, D3DSAMP_MINFILTER, filter_type(filter));
    d->SetSamplerState(0, D3DSAMP_MAGFILTER, filter_type(filter));
}

// Every state the quads depend on: a texel of the target lands unchanged
// (bar the filter) on the output, through the copy shader or, without one,
// fixed-function texturing. Recorded once into the state block, so the block
// holds exactly these.
void set_quad_states(IDirect3DDevice9* d, IDirect3DPixelShader9* shader, IDirect3DTexture9* texture,
                     ScaleFilter filter)
{
    d->SetVertexShader(nullptr);
    d->SetPixelShader(shader);
    d->SetFVF(quad_fvf);
    d->SetStreamSource(0, nullptr, 0, 0);  // DrawPrimitiveUP leaves stream 0 unset
    set_screen_states(d, texture, filter);
    d->SetSamplerState(0, D3DSAMP_MIPFILTER, D3DTEXF_NONE);
    d->SetSamplerState(0, D3DSAMP_ADDRESSU, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_ADDRESSV, D3DTADDRESS_CLAMP);
    d->SetSamplerState(0, D3DSAMP_SRGBTEXTURE, FALSE);
    d->SetSamplerState(0, D3DSAMP_MAXMIPLEVEL, 0);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    d->SetTextureStageState(0, D3DTSS_TEXCOORDINDEX, 0);
    d->SetTextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_DISABLE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetTextureStageState(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, FALSE);
    d->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_DITHERENABLE, FALSE);
    d->SetRenderState(D3DRS_WRAP0, 0);  // texture wrapping would bend the coordinates round
}

}  // namespace

bool ScaledQuads::begin()
{
    IDirect3DDevice9* d = game_.device;
    if (game_.quad_state == nullptr) {
        if (game_.quad_shader == nullptr && FAILED(d->CreatePixelShader(copy_shader, &game_.quad_shader))) {
            game_.quad_shader = nullptr;
            debug_log("Scaled screens: no pixel shader for their quads; fixed-function texturing draws them");
        }
        // While recording, the calls only name the states; the device keeps its own.
        if (FAILED(d->BeginStateBlock()))
            return false;
        set_quad_states(d, nullptr, nullptr, ScaleFilter::linear);
        HRESULT result = d->EndStateBlock(&game_.quad_state);
        if (FAILED(result)) {
            game_.quad_state = nullptr;
            log_failed_d3d_once("EndStateBlock (the scaled screens' quads)", result);
            return false;
        }
    }
    // A recorded block holds the values recorded; the device's own come now.
    if (FAILED(game_.quad_state->Capture()))
        return false;
    if (FAILED(d->BeginScene())) {
        game_.quad_state->Apply();
        return false;
    }
    d->SetRenderTarget(0, game_.output_back_buffer);  // also the viewport: the whole output
    d->SetDepthStencilSurface(nullptr);               // the output has none: the game's is smaller
    begun_ = true;
    return true;
}

void ScaledQuads::draw(const ScreenTarget& target, const RECT& source, const RECT& dest, ScaleFilter filter)
{
    IDirect3DDevice9* d = game_.device;
    D3DSURFACE_DESC desc{};
    if (FAILED(target.texture->GetLevelDesc(0, &desc)) || desc.Width == 0 || desc.Height == 0)
        return;
    bool first = !begun_;
    if (first && !begin())
        return;
    if (first)
        set_quad_states(d, game_.quad_shader, target.texture, filter);
    else
        set_screen_states(d, target.texture, filter);
    // Direct3D 9 puts pixel centres on whole coordinates: the quad's edges
    // half a pixel before them map each output pixel's centre to the same
    // place in the source as StretchRect does.
    float left = float(dest.left) - 0.5f, top = float(dest.top) - 0.5f;
    float right = float(dest.right) - 0.5f, bottom = float(dest.bottom) - 0.5f;
    float u0 = float(source.left) / float(desc.Width), v0 = float(source.top) / float(desc.Height);
    float u1 = float(source.right) / float(desc.Width), v1 = float(source.bottom) / float(desc.Height);
    const QuadVertex quad[4] = {
        {left, top, 0, 1, u0, v0}, {right, top, 0, 1, u1, v0}, {left, bottom, 0, 1, u0, v1}, {right, bottom, 0, 1, u1, v1}};
    HRESULT result = d->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(QuadVertex));
    if (FAILED(result))
        log_failed_d3d_once("DrawPrimitiveUP (a scaled screen into the composed picture)", result);
}

void ScaledQuads::finish()
{
    if (!begun_)
        return;
    begun_ = false;
    game_.device->EndScene();
    game_.quad_state->Apply();
}
