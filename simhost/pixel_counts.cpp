/*
 * Counts pixels by putting its own functions into Direct3D method tables. Each one adds to the
 * shared counts and then passes the call on, arguments unchanged, through the real_ pointer saved
 * when its slot was replaced. Clear is patched through a probe device and the other two on the
 * game's device, so the two start functions run at different times. record_pixel_counts writes the
 * totals and sets them back to zero.
 */
#include "pixel_counts.h"

#include <cstdint>

#include <windows.h>

#include "d3d9_slots.h"
#include "host_runtime.h"
#include "observations.h"
#include "probe_device.h"
#include "vtable_slot.h"

namespace {

using PresentFn = HRESULT(WINAPI*)(IDirect3DDevice9*, const RECT*, const RECT*, HWND, const RGNDATA*);
using StretchRectFn = HRESULT(WINAPI*)(IDirect3DDevice9*, IDirect3DSurface9*, const RECT*, IDirect3DSurface9*,
                                       const RECT*, D3DTEXTUREFILTERTYPE);
using ClearFn = HRESULT(WINAPI*)(IDirect3DDevice9*, DWORD, const D3DRECT*, DWORD, D3DCOLOR, float, DWORD);

PresentFn real_present = nullptr;
StretchRectFn real_stretch_rect = nullptr;
ClearFn real_clear = nullptr;

// Added up before the real call is made, so a call that then fails is counted too.
struct Counts {
    uint64_t colour = 0, depth = 0;  // by Clear
    uint64_t copied = 0;             // into StretchRect's destination
    uint64_t presented = 0;
    int clears = 0, copies = 0, presents = 0;
} counts;

// Widened before multiplying, so the product is formed in 64 bits.
uint64_t area(const RECT& r) { return uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top); }

uint64_t surface_area(IDirect3DSurface9* surface)
{
    D3DSURFACE_DESC desc{};
    return surface != nullptr && SUCCEEDED(surface->GetDesc(&desc)) ? uint64_t(desc.Width) * desc.Height : 0;
}

HRESULT WINAPI counting_present(IDirect3DDevice9* d, const RECT* source, const RECT* dest, HWND window,
                                const RGNDATA* dirty)
{
    IDirect3DSwapChain9* chain = nullptr;
    if (SUCCEEDED(d->GetSwapChain(0, &chain))) {
        D3DPRESENT_PARAMETERS p{};
        chain->GetPresentParameters(&p);
        // No source rectangle means the whole back buffer: 800 by 600 adds 480,000.
        counts.presented += source != nullptr ? area(*source) : uint64_t(p.BackBufferWidth) * p.BackBufferHeight;
        chain->Release();
    }
    ++counts.presents;
    return real_present(d, source, dest, window, dirty);
}

HRESULT WINAPI counting_stretch_rect(IDirect3DDevice9* d, IDirect3DSurface9* from, const RECT* from_rect,
                                     IDirect3DSurface9* to, const RECT* to_rect, D3DTEXTUREFILTERTYPE filter)
{
    // Counts the destination, so a stretch from 100x100 to 200x200 adds 40,000.
    counts.copied += to_rect != nullptr ? area(*to_rect) : surface_area(to);
    ++counts.copies;
    return real_stretch_rect(d, from, from_rect, to, to_rect, filter);
}

HRESULT WINAPI counting_clear(IDirect3DDevice9* d, DWORD rect_count, const D3DRECT* rects, DWORD flags,
                              D3DCOLOR colour, float z, DWORD stencil)
{
    D3DVIEWPORT9 viewport{};
    d->GetViewport(&viewport);
    uint64_t pixels = uint64_t(viewport.Width) * viewport.Height;
    // Without rectangles Clear fills the viewport. With them their areas are summed as given, so
    // two of 10x10 add 200.
    if (rects != nullptr && rect_count > 0) {
        pixels = 0;
        for (DWORD i = 0; i < rect_count; ++i)
            pixels += uint64_t(rects[i].x2 - rects[i].x1) * uint64_t(rects[i].y2 - rects[i].y1);
    }
    if (flags & D3DCLEAR_TARGET)
        counts.colour += pixels;
    IDirect3DSurface9* depth = nullptr;
    // Depth counts only while a depth surface is bound, and once when both depth and stencil are
    // cleared. GetDepthStencilSurface adds a reference, hence the Release.
    if ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && SUCCEEDED(d->GetDepthStencilSurface(&depth)) &&
        depth != nullptr) {
        counts.depth += pixels;
        depth->Release();
    }
    ++counts.clears;
    return real_clear(d, rect_count, rects, flags, colour, z, stencil);
}

}  // namespace

bool start_clear_counts()
{
    return with_probe_device([](IDirect3D9*, IDirect3DDevice9* device) {
        return replace_vtable_slot(device, clear_slot, &counting_clear, real_clear);
    });
}

bool start_pixel_counts()
{
    return replace_vtable_slot(host.device, present_slot, &counting_present, real_present) &&
           replace_vtable_slot(host.device, stretch_rect_slot, &counting_stretch_rect, real_stretch_rect);
}

void record_pixel_counts()
{
    JsonLine line("pixels");
    line.integer("frame", observed_frame())
        .number("clear_colour", double(counts.colour)).number("clear_depth", double(counts.depth))
        .number("copied", double(counts.copied)).number("presented", double(counts.presented))
        .integer("clears", counts.clears).integer("copies", counts.copies).integer("presents", counts.presents);
    emit(line);
    // The next line starts from zero; the first one also holds clears made during set-up.
    counts = {};
}
