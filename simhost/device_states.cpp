/*
 * Plants a fixed set of values in a Direct3D 9 device and later reads them back to name those that
 * differ. One table drives both halves, so a new row is written and compared with no other change.
 * Texture 0, the two shaders, the vertex format and stream 0 are not rows; both functions handle
 * them by hand, and a change there has to be made in both. The caller must set no device state of
 * its own between the two calls, or its own change is reported.
 */
#include "device_states.h"

#include <string>

#include "observations.h"

namespace {

// Each a value none of the usual ones of a state that draws a picture or copies one.
struct Checked {
    const char* name;
    int kind;  // 0: render state, 1: sampler 0, 2: texture stage 0, 3: texture stage 1
    // The number in state belongs to whichever Direct3D enum kind selects, so it means nothing
    // without kind.
    DWORD state, value;
};

const Checked checked[] = {
    {"ZENABLE", 0, D3DRS_ZENABLE, D3DZB_TRUE},
    {"ZWRITEENABLE", 0, D3DRS_ZWRITEENABLE, TRUE},
    {"ZFUNC", 0, D3DRS_ZFUNC, D3DCMP_GREATEREQUAL},
    {"ALPHATESTENABLE", 0, D3DRS_ALPHATESTENABLE, TRUE},
    {"ALPHABLENDENABLE", 0, D3DRS_ALPHABLENDENABLE, TRUE},
    {"SRCBLEND", 0, D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR},
    {"DESTBLEND", 0, D3DRS_DESTBLEND, D3DBLEND_SRCCOLOR},
    {"CULLMODE", 0, D3DRS_CULLMODE, D3DCULL_CW},
    {"FILLMODE", 0, D3DRS_FILLMODE, D3DFILL_WIREFRAME},
    {"LIGHTING", 0, D3DRS_LIGHTING, TRUE},
    {"FOGENABLE", 0, D3DRS_FOGENABLE, TRUE},
    {"STENCILENABLE", 0, D3DRS_STENCILENABLE, TRUE},
    {"SCISSORTESTENABLE", 0, D3DRS_SCISSORTESTENABLE, TRUE},
    {"CLIPPLANEENABLE", 0, D3DRS_CLIPPLANEENABLE, 1},
    {"COLORWRITEENABLE", 0, D3DRS_COLORWRITEENABLE, 0x7},
    {"SRGBWRITEENABLE", 0, D3DRS_SRGBWRITEENABLE, TRUE},
    {"DITHERENABLE", 0, D3DRS_DITHERENABLE, TRUE},
    {"WRAP0", 0, D3DRS_WRAP0, D3DWRAP_U},
    {"MINFILTER", 1, D3DSAMP_MINFILTER, D3DTEXF_ANISOTROPIC},
    {"MAGFILTER", 1, D3DSAMP_MAGFILTER, D3DTEXF_ANISOTROPIC},
    {"MIPFILTER", 1, D3DSAMP_MIPFILTER, D3DTEXF_LINEAR},
    {"ADDRESSU", 1, D3DSAMP_ADDRESSU, D3DTADDRESS_MIRROR},
    {"ADDRESSV", 1, D3DSAMP_ADDRESSV, D3DTADDRESS_MIRROR},
    {"SRGBTEXTURE", 1, D3DSAMP_SRGBTEXTURE, TRUE},
    {"MAXMIPLEVEL", 1, D3DSAMP_MAXMIPLEVEL, 2},
    {"COLOROP", 2, D3DTSS_COLOROP, D3DTOP_ADD},
    {"COLORARG1", 2, D3DTSS_COLORARG1, D3DTA_SPECULAR},
    {"ALPHAOP", 2, D3DTSS_ALPHAOP, D3DTOP_ADD},
    {"ALPHAARG1", 2, D3DTSS_ALPHAARG1, D3DTA_SPECULAR},
    {"TEXCOORDINDEX", 2, D3DTSS_TEXCOORDINDEX, 1},
    {"TEXTURETRANSFORMFLAGS", 2, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2},
    {"COLOROP 1", 3, D3DTSS_COLOROP, D3DTOP_MODULATE},
    {"ALPHAOP 1", 3, D3DTSS_ALPHAOP, D3DTOP_MODULATE},
};

constexpr DWORD checked_fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX2;

DWORD current(IDirect3DDevice9* d, const Checked& c)
{
    // No row uses this value, so a Get that fails and leaves it untouched counts as a changed
    // state.
    DWORD value = 0xFFFFFFFFu;
    switch (c.kind) {
    case 0: d->GetRenderState(D3DRENDERSTATETYPE(c.state), &value); break;
    case 1: d->GetSamplerState(0, D3DSAMPLERSTATETYPE(c.state), &value); break;
    // Kinds 2 and 3 become stages 0 and 1: the row "COLOROP 1" has kind 3 and reads stage 1.
    default: d->GetTextureStageState(c.kind - 2, D3DTEXTURESTAGESTATETYPE(c.state), &value); break;
    }
    return value;
}

// Released at once: only the pointers are compared.
template <typename Object>
Object* peek(Object* object)
{
    // Direct3D's Get calls add a reference to what they hand out; kept, it would leak one per
    // recorded frame.
    if (object != nullptr)
        object->Release();
    return object;
}

}  // namespace

void set_checked_states(IDirect3DDevice9* d)
{
    for (const Checked& c : checked) {
        switch (c.kind) {
        case 0: d->SetRenderState(D3DRENDERSTATETYPE(c.state), c.value); break;
        case 1: d->SetSamplerState(0, D3DSAMPLERSTATETYPE(c.state), c.value); break;
        default: d->SetTextureStageState(c.kind - 2, D3DTEXTURESTAGESTATETYPE(c.state), c.value); break;
        }
    }
    // These bindings are later compared with null, so whatever is found bound afterwards counts as
    // a change.
    d->SetTexture(0, nullptr);
    d->SetPixelShader(nullptr);
    d->SetVertexShader(nullptr);
    d->SetFVF(checked_fvf);
    d->SetStreamSource(0, nullptr, 0, 0);
}

void record_checked_states(IDirect3DDevice9* d)
{
    std::string changed;
    // Builds the inside of a JSON array: ZFUNC and then FVF give "ZFUNC","FVF". Names are not
    // escaped, so they must hold no quotes or backslashes.
    auto note = [&](const char* name) { changed += (changed.empty() ? "\"" : ",\"") + std::string(name) + "\""; };
    for (const Checked& c : checked)
        if (current(d, c) != c.value)
            note(c.name);
    IDirect3DBaseTexture9* texture = nullptr;
    IDirect3DPixelShader9* pixel_shader = nullptr;
    IDirect3DVertexShader9* vertex_shader = nullptr;
    IDirect3DVertexBuffer9* stream = nullptr;
    // Fetched because GetStreamSource fills them in; only the buffer pointer is judged.
    UINT offset = 0, stride = 0;
    DWORD fvf = 0;
    // A failed Get is reported as a change too, and the || then skips peek, so nothing is released
    // that was not handed out.
    if (FAILED(d->GetTexture(0, &texture)) || peek(texture) != nullptr)
        note("texture 0");
    if (FAILED(d->GetPixelShader(&pixel_shader)) || peek(pixel_shader) != nullptr)
        note("pixel shader");
    if (FAILED(d->GetVertexShader(&vertex_shader)) || peek(vertex_shader) != nullptr)
        note("vertex shader");
    if (FAILED(d->GetFVF(&fvf)) || fvf != checked_fvf)
        note("FVF");
    if (FAILED(d->GetStreamSource(0, &stream, &offset, &stride)) || peek(stream) != nullptr)
        note("stream 0");
    JsonLine line("states");
    // The line is written even when nothing differs, with an empty array.
    line.integer("frame", observed_frame()).raw("changed", "[" + changed + "]");
    emit(line);
}
