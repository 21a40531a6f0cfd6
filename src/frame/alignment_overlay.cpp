/*
 * Draws coloured triangles over the finished picture in the output's back buffer, with the
 * device's states captured before and applied again after. The alignment overlay keeps its
 * triangles in the session's cache and in a vertex buffer; refresh() rebuilds both only when their
 * inputs change, and the draw then walks the cached range of each screen. The notice path takes
 * its triangles straight from the caller. Both paths share one state block on the GameDevice, so a
 * capture must be matched by its Apply before the other path starts.
 */
#include "frame/alignment_overlay.h"

#include <cstring>

#include "core/overlay_font.h"
#include "frame/camera.h"
#include "frame/head_tracking.h"
#include "log/log.h"

namespace {

constexpr DWORD overlay_fvf = D3DFVF_XYZRHW | D3DFVF_DIFFUSE;
constexpr int text_scale = 2;  // font pixels two output pixels square
constexpr int text_margin = 8;
constexpr uint32_t text_colour = 0xFFFFFFFFu;
constexpr uint32_t saved_colour = 0xFF60FF60u;
constexpr uint32_t error_colour = 0xFFFF4040u;

// Position with RHW is four floats (16 bytes) and the diffuse colour is 4 more. The size also
// serves as the stream stride, so a field added to the vertex would break the drawing.
static_assert(sizeof(OverlayVertex) == 20, "D3DFVF_XYZRHW | D3DFVF_DIFFUSE");

ScreenMapping mapping_of(const GameDevice& game, std::size_t index)
{
    const std::vector<ScreenConfig>& screens = game.screens.screens;
    ScreenMapping m;
    // As compose() copies: the shown part of the target onto its place in the output.
    m.source = source_rect(screens[index]);
    m.dest = dest_rect(screens[index], composition_offset(screens));
    D3DSURFACE_DESC desc{};
    // Without a target, or when its description fails, the mapping keeps its default target size;
    // once the target exists the size differs and refresh() rebuilds.
    IDirect3DSurface9* target = index < game.screen_targets.size() ? game.screen_targets[index].surface : nullptr;
    if (target != nullptr && SUCCEEDED(target->GetDesc(&desc))) {
        m.target_width = desc.Width;
        m.target_height = desc.Height;
    }
    return m;
}

bool same_mapping(const ScreenMapping& a, const ScreenMapping& b)
{
    return a.target_width == b.target_width && a.target_height == b.target_height && a.source == b.source &&
           a.dest == b.dest;
}

// The vertices again when a camera, a screen's place or what the text says changed.
void refresh(Session& s, GameDevice& game)
{
    Calibration& c = s.calibration;
    OverlayCache& cache = c.cache;
    // The cache's arrays and the local ones hold max_screens entries, so further screens get no
    // overlay.
    std::size_t count = std::min(game.screens.screens.size(), max_screens);
    glm::mat4 cameras[max_screens];
    ScreenMapping mappings[max_screens];
    bool tracking = head_tracking_on(s, game);
    // Comparing the buffer pointer as well forces a rebuild after the buffer was made anew or
    // could not be filled, even if nothing visible changed.
    bool same = cache.vertices != nullptr && cache.written_to == game.overlay_vertices &&
                cache.generation == c.state.generation && cache.screens == count && cache.tracking == tracking &&
                cache.eye_offset == s.frame.eye_offset;
    // The loop runs to its end even once something differs, because the rebuild below needs every
    // camera and mapping.
    for (std::size_t i = 0; i < count; ++i) {
        cameras[i] = screen_camera(s.frame, game, i);
        mappings[i] = mapping_of(game, i);
        // Compared bit by bit: a matrix holding NaN still equals its own copy and does not force a
        // rebuild each frame, while 0 against -0 costs only one needless rebuild.
        same = same && std::memcmp(&cameras[i], &cache.cameras[i], sizeof(glm::mat4)) == 0 &&
               same_mapping(mappings[i], cache.mappings[i]);
    }
    if (same)
        return;
    if (cache.vertices == nullptr)
        cache.vertices.reset(new OverlayVertex[overlay_vertex_capacity]);
    OverlayVertices out{cache.vertices.get(), overlay_vertex_capacity};
    for (std::size_t i = 0; i < count; ++i) {
        cache.cameras[i] = cameras[i];
        cache.mappings[i] = mappings[i];
        cache.first[i] = out.count;
        add_grid(cameras[i], mappings[i], out);
        overlay_text(s.config, game.screens, c.list, c.state, i, cache.text);
        const PixelRect& d = mappings[i].dest;
        double top = d.top + text_margin;
        // Half as large where the line would not fit the screen.
        int scale = (text_width(cache.text) + 4) * text_scale + 2 * text_margin <= d.right - d.left ? text_scale : 1;
        // For a screen 640 wide, a text width of 300 needs (300 + 4) * 2 + 16 = 624 and is drawn
        // at scale 2; a width of 320 would need 664 and drops to scale 1.
        add_text(cache.text, d.left + text_margin, top, scale, text_colour, out);
        // Line pitch at the chosen scale. The status takes the second line and the eye offset the
        // third, which stays in place when there is no status.
        double line = (glyph_height + 6) * scale;
        if (i == 0 && !c.state.status.empty())
            add_text(c.state.status, d.left + text_margin, top + line, scale,
                     c.state.status_is_error ? error_colour : saved_colour, out);
        if (i == 0 && tracking) {
            // The lines follow the eye; this says by how much, so scale and sign can be checked.
            char eye[48];
            eye_offset_text(s.frame.eye_offset, eye);
            add_text(eye, d.left + text_margin, top + 2 * line, scale, text_colour, out);
        }
        // Taken from what was really added, so after an overflow the range still covers only
        // vertices that exist.
        cache.count[i] = out.count - cache.first[i];
    }
    cache.generation = c.state.generation;
    cache.screens = count;
    cache.tracking = tracking;
    cache.eye_offset = s.frame.eye_offset;
    if (out.overflowed)
        debug_log("Alignment overlay: more lines than it has room for; some are left out");
    // Into the device's buffer when they change, not sent with every frame's draw.
    cache.written_to = nullptr;
    void* data = nullptr;
    // Only the used part is locked: 3000 vertices are 60000 bytes. written_to was cleared just
    // before and is set again only after the copy, so a failed lock draws nothing this frame and
    // is tried again on the next.
    if (out.count > 0 && SUCCEEDED(game.overlay_vertices->Lock(0, UINT(out.count * sizeof(OverlayVertex)), &data, 0))) {
        std::memcpy(data, cache.vertices.get(), out.count * sizeof(OverlayVertex));
        game.overlay_vertices->Unlock();
        cache.written_to = game.overlay_vertices;
    }
}

// Sets each state the triangles depend on, since the game may have left any value behind. The
// caller must have captured the old states and must set the scissor rectangle itself, as the test
// is switched on here.
void set_overlay_states(IDirect3DDevice9* d)
{
    // No shaders: the vertices are already in output pixels and go through the fixed pipeline.
    d->SetVertexShader(nullptr);
    d->SetPixelShader(nullptr);
    d->SetFVF(overlay_fvf);
    d->SetTexture(0, nullptr);
    // Stage 0 passes the vertex colour and alpha through unchanged, and disabling stage 1 ends the
    // texture cascade there.
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
    d->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    d->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetRenderState(D3DRS_STENCILENABLE, FALSE);
    d->SetRenderState(D3DRS_ALPHATESTENABLE, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_FILLMODE, D3DFILL_SOLID);
    d->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    d->SetRenderState(D3DRS_SRGBWRITEENABLE, FALSE);
    d->SetRenderState(D3DRS_MULTISAMPLEANTIALIAS, FALSE);
    // Lines are opaque and keep their exact colours; the text's panel is see-through.
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    // With alpha 255 the source replaces the picture; with 128 it is about half source and half
    // picture.
    d->SetRenderState(D3DRS_BLENDOP, D3DBLENDOP_ADD);
    d->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    d->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    d->SetRenderState(D3DRS_SCISSORTESTENABLE, TRUE);
}

}  // namespace

void draw_alignment_overlay(Session& s, GameDevice& game)
{
    IDirect3DDevice9* d = game.device;
    if (game.overlay_state == nullptr) {
        // Creating a D3DSBT_ALL block also records the current states, so only later frames need
        // Capture().
        HRESULT made = d->CreateStateBlock(D3DSBT_ALL, &game.overlay_state);
        if (FAILED(made)) {
            game.overlay_state = nullptr;
            log_failed_d3d("CreateStateBlock", made);
            debug_log("Alignment overlay: no state block; the overlay is not drawn");
            // Switched off so that the failure is not repeated and logged every frame; the toggle
            // key turns it on again and so makes a new attempt.
            s.calibration.state.on = false;
            return;
        }
    } else {
        game.overlay_state->Capture();
    }
    if (game.overlay_vertices == nullptr) {
        // A new buffer may sit where a released one was: what the cache wrote is gone.
        s.calibration.cache.written_to = nullptr;
        // A managed buffer keeps its contents across a device reset, which suits vertices that are
        // written only when they change.
        HRESULT made = d->CreateVertexBuffer(UINT(overlay_vertex_capacity * sizeof(OverlayVertex)),
                                             D3DUSAGE_WRITEONLY, overlay_fvf, D3DPOOL_MANAGED,
                                             &game.overlay_vertices, nullptr);
        if (FAILED(made)) {
            game.overlay_vertices = nullptr;
            log_failed_d3d("CreateVertexBuffer", made);
            debug_log("Alignment overlay: no vertex buffer; the overlay is not drawn");
            s.calibration.state.on = false;
            game.overlay_state->Apply();
            return;
        }
    }
    refresh(s, game);
    const OverlayCache& cache = s.calibration.cache;
    if (SUCCEEDED(d->BeginScene())) {
        d->SetRenderTarget(0, game.output_back_buffer);  // resets the viewport to the whole output
        d->SetDepthStencilSurface(nullptr);
        set_overlay_states(d);
        d->SetStreamSource(0, game.overlay_vertices, 0, sizeof(OverlayVertex));
        // written_to is null when the buffer does not hold the cached vertices, and then no screen
        // is drawn from it.
        for (std::size_t i = 0; i < cache.screens && cache.written_to != nullptr; ++i) {
            if (cache.count[i] == 0)
                continue;
            const PixelRect& r = cache.mappings[i].dest;
            RECT scissor = {r.left, r.top, r.right, r.bottom};
            d->SetScissorRect(&scissor);
            // first is a vertex index and the count is in triangles: 600 vertices make 200.
            d->DrawPrimitive(D3DPT_TRIANGLELIST, UINT(cache.first[i]), UINT(cache.count[i] / 3));
        }
        d->EndScene();
    }
    game.overlay_state->Apply();
}

void draw_overlay_triangles(GameDevice& game, const OverlayVertex* vertices, std::size_t count,
                            const PixelRect& clip)
{
    IDirect3DDevice9* d = game.device;
    if (game.overlay_state == nullptr) {
        HRESULT made = d->CreateStateBlock(D3DSBT_ALL, &game.overlay_state);
        if (FAILED(made)) {
            game.overlay_state = nullptr;
            log_failed_d3d_once("CreateStateBlock (the player's notice)", made);
            return;
        }
    } else {
        // The block may hold states from an earlier frame or from the alignment overlay, so it is
        // recorded again before anything is changed.
        game.overlay_state->Capture();
    }
    if (SUCCEEDED(d->BeginScene())) {
        d->SetRenderTarget(0, game.output_back_buffer);
        d->SetDepthStencilSurface(nullptr);
        set_overlay_states(d);
        // Set after the render target, because SetRenderTarget resets the scissor rectangle to the
        // whole target.
        RECT scissor = {clip.left, clip.top, clip.right, clip.bottom};
        d->SetScissorRect(&scissor);
        // Reads the caller's memory during the call, so the vertices need not outlive it. It
        // leaves stream 0 unset, which the Apply() below puts back. Vertices beyond a multiple of
        // three are not drawn: 7 give 2 triangles.
        HRESULT drawn = d->DrawPrimitiveUP(D3DPT_TRIANGLELIST, UINT(count / 3), vertices, sizeof(OverlayVertex));
        if (FAILED(drawn))
            log_failed_d3d_once("DrawPrimitiveUP (the player's notice)", drawn);
        d->EndScene();
    }
    game.overlay_state->Apply();
}
