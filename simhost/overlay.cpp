/*
 * Draws solid-colour rectangles as triangles from one dynamic vertex buffer. Each draw appends its
 * vertices behind those of the draw before and wraps to the start when they no longer fit, so the
 * write position carries over from call to call. The buffer must exist before anything is drawn,
 * and a new frame has to be announced before its first draw so that this draw gets fresh memory.
 */
#include "overlay.h"

#include "draw_counts.h"
#include "host_runtime.h"

namespace {

struct OverlayVertex {
    float x, y, z, rhw;
    uint32_t color;
};
constexpr DWORD overlay_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr UINT overlay_capacity = 60000;  // vertices

IDirect3DVertexBuffer9* buffer = nullptr;
UINT used = 0;

}  // namespace

bool create_overlay_resources()
{
    return SUCCEEDED(host.device->CreateVertexBuffer(overlay_capacity * sizeof(OverlayVertex),
                                                     D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, overlay_fvf,
                                                     D3DPOOL_DEFAULT, &buffer, nullptr));
}

void release_overlay_resources()
{
    if (buffer != nullptr)
        buffer->Release();
    // Null makes a second release do nothing and makes draw_overlay_rects return early until the
    // buffer is created again.
    buffer = nullptr;
}

void overlay_begin_frame()
{
    used = overlay_capacity;  // the first lock of a frame discards
}

void draw_overlay_rects(const std::vector<PixelRect>& rects, uint32_t argb)
{
    if (buffer == nullptr || rects.empty())
        return;
    UINT count = static_cast<UINT>(rects.size()) * 6;
    // 10000 rectangles of six vertices fill the buffer; the ones beyond that are not drawn.
    if (count > overlay_capacity)
        count = overlay_capacity - overlay_capacity % 6;
    // NOOVERWRITE promises the driver that vertices of earlier draws stay untouched, so it need
    // not wait for the GPU. With used at 59994, two rectangles need 12 vertices; 60006 is past the
    // end, so writing restarts at 0 with a discard.
    DWORD flags = D3DLOCK_NOOVERWRITE;
    if (used + count > overlay_capacity) {
        used = 0;
        flags = D3DLOCK_DISCARD;
    }
    void* data = nullptr;
    if (FAILED(buffer->Lock(used * sizeof(OverlayVertex), count * sizeof(OverlayVertex), &data, flags)))
        return;
    auto* v = static_cast<OverlayVertex*>(data);
    for (UINT i = 0; i < count / 6; ++i) {
        // Pixel centres sit at integer coordinates: -0.5 makes a rect cover
        // exactly the pixels from left to right - 1.
        float l = rects[i].left - 0.5f, t = rects[i].top - 0.5f;
        float r = rects[i].right - 0.5f, b = rects[i].bottom - 0.5f;
        v[0] = {l, t, 0, 1, argb};
        v[1] = {r, t, 0, 1, argb};
        v[2] = {r, b, 0, 1, argb};
        v[3] = {l, t, 0, 1, argb};
        v[4] = {r, b, 0, 1, argb};
        v[5] = {l, b, 0, 1, argb};
        v += 6;
    }
    buffer->Unlock();

    IDirect3DDevice9* d = host.device;
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetFVF(overlay_fvf);
    d->SetStreamSource(0, buffer, 0, sizeof(OverlayVertex));
    d->SetRenderState(D3DRS_ZENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    // Stage 0 passes the vertex colour and alpha through, so a texture that is still bound has no
    // effect.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    counted_draw(D3DPT_TRIANGLELIST, used, count / 3);
    used += count;
}
