/*
 * Draws the simulated game's test stage through Direct3D 9 and logs both what was sent to the
 * device and what the device reports back. create_scene_resources fills the shader table and
 * vertex buffer; rebuild_stage replaces the buffer and the ranges that index it. A frame enters at
 * call_render_scene, reaches render_scene through the fixed address, makes the rx call and then
 * draws the stage once per copy. The two view functions draw nothing: they count and log their
 * calls.
 */
#include "scene.h"

#include <cmath>
#include <cstring>

#include "camera.h"
#include "device_events.h"
#include "draw_counts.h"
#include "host_runtime.h"
#include "observations.h"
#include "shaders.h"

namespace {

// Must match StageVertex byte for byte: three floats and one D3DCOLOR, 16 bytes, which is also the
// stream stride.
constexpr DWORD stage_fvf = D3DFVF_XYZ | D3DFVF_DIFFUSE;

// Slots follow creation order, so the index constants in shaders.h pick a shader; null marks a
// slot not created or already released.
IDirect3DVertexShader9* shaders[host_vertex_shader_count] = {};
IDirect3DVertexBuffer9* stage_buffer = nullptr;
StageGeometry stage;

constexpr float fog_constants[8] = {1.0f / 400.0f, 0.6f, 0.0f, 0.0f, 175 / 255.0f, 205 / 255.0f, 235 / 255.0f, 1.0f};

void record_matrix(const char* type, int pass, int which, const char* name, const float* sent,
                   const float* device, int count)
{
    JsonLine line(type);
    line.integer("frame", observed_frame()).integer("pass", pass).integer(name, which)
        .numbers("sent", sent, count).numbers("device", device, count);
    emit(line);
}

void set_transform(int pass, D3DTRANSFORMSTATETYPE state, const Matrix& m)
{
    host.device->SetTransform(state, reinterpret_cast<const D3DMATRIX*>(m.data()));
    // World matrices go to the device but are not logged; view and projection are read back only
    // when calls are recorded.
    if (!host.scenario.record_calls || (state != D3DTS_VIEW && state != D3DTS_PROJECTION))
        return;
    D3DMATRIX got{};
    host.device->GetTransform(state, &got);
    record_matrix("transform", pass, state, "state", m.data(), &got._11, 16);
}

// Uploads constants and reads back what the device holds now, so the
// observations show any rewriting on the way.
void set_constants(int pass, int shader, UINT start, const float* data, UINT vectors)
{
    host.device->SetVertexShaderConstantF(start, data, vectors);
    if (!host.scenario.record_calls)
        return;
    // Room for 16 vectors; the largest upload here is four, or 16 floats.
    float got[64] = {};
    host.device->GetVertexShaderConstantF(start, got, vectors);
    JsonLine line("vs_constants");
    line.integer("frame", observed_frame()).integer("pass", pass).integer("shader", shader)
        .integer("start", start).integer("count", vectors)
        .numbers("sent", data, int(vectors * 4)).numbers("device", got, int(vectors * 4));
    emit(line);
}

void draw_range(const StageRange& r, D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
{
    if (r.primitive_count > 0)
        counted_draw(type, r.first_vertex, r.primitive_count);
}

void draw_with_shader(int pass, int index, const Matrix& wvp_t, const Matrix& wv_t, const StageRange& r,
                      D3DPRIMITIVETYPE type = D3DPT_TRIANGLELIST)
{
    // Checked before the shader is bound, so an empty range causes no constant uploads and no log
    // lines.
    if (r.primitive_count == 0)
        return;
    host.device->SetVertexShader(shaders[index]);
    // Transposed, each register holds one column of the matrix, so a shader can form each output
    // component with one dot product.
    set_constants(pass, index, 0, wvp_t.data(), 4);
    set_constants(pass, index, 20, wv_t.data(), 4);
    if (index == fog_shader_index)
        set_constants(pass, index, fog_constants_register, fog_constants, 2);
    draw_range(r, type);
}

// A heavier scene: copies after the first stand two hundredths of a unit off
// the stage (a fraction of a pixel at the posts), so each one rasterises and
// depth-tests its pixels again while the picture stays the stage's.
Matrix copy_world(int copy)
{
    Matrix world = identity_matrix();
    if (copy == 0)
        return world;
    float angle = 2.4f * float(copy);  // about the golden angle: no two copies in one place
    // Elements 12 and 13 are the x and y translation in Direct3D's row-vector layout. Copy 1 has
    // angle 2.4, which gives about -0.0147 and 0.0135.
    world[12] = 0.02f * std::cos(angle);
    world[13] = 0.02f * std::sin(angle);
    return world;
}

// Runs for the first copy of a pass; later copies rely on these states staying set. With lighting
// off and SELECTARG1 on diffuse, the vertex colour reaches the picture unmodified.
void set_stage_states(IDirect3DDevice9* d)
{
    d->SetRenderState(D3DRS_ZENABLE, TRUE);
    d->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
    d->SetRenderState(D3DRS_LIGHTING, FALSE);
    d->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    d->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    d->SetRenderState(D3DRS_FOGENABLE, FALSE);
    d->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    d->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    d->SetPixelShader(nullptr);
    d->SetFVF(stage_fvf);
    // Bound again in each drawing pass, so a buffer replaced by rebuild_stage is picked up at the
    // next one.
    d->SetStreamSource(0, stage_buffer, 0, sizeof(StageVertex));
}

void draw_stage(int pass, const Matrix& wvp_t, const Matrix& wv_t)
{
    // An earlier copy may have left a shader bound; sky, ground and even posts use the
    // fixed-function pipeline with the transforms set by render_scene.
    host.device->SetVertexShader(nullptr);
    draw_range(stage.sky);
    draw_range(stage.ground);
    draw_range(stage.even_posts);
    draw_with_shader(pass, fog_shader_index, wvp_t, wv_t, stage.grid, D3DPT_LINELIST);
    draw_with_shader(pass, post_shader_index, wvp_t, wv_t, stage.odd_posts);
    draw_with_shader(pass, post_shader_index, wvp_t, wv_t, stage.markers);
    draw_with_shader(pass, btb_object_shader_index, wvp_t, wv_t, stage.btb_object);
    draw_with_shader(pass, late_object_shader_index, wvp_t, wv_t, stage.late_object);
}

void call_rx()
{
    // The cell holds a function pointer, so both its address and its content must be non-null. It
    // is read at each call, so a pointer swapped in later is the one that runs.
    if (host.rx_cell == nullptr || *host.rx_cell == nullptr)
        return;
    IDirect3DSurface9* target = nullptr;
    if (host.scenario.rx_hands_host_target) {
        target = host.host_render_target;  // rbr_rx drawing into the game's own back buffer
        // GetRenderTarget hands back a counted reference; taking one here too lets the single
        // Release below serve both branches.
        target->AddRef();
    } else {
        host.device->GetRenderTarget(0, &target);
    }
    HRESULT hr = (*host.rx_cell)(host.rx_object, 0, target);
    ++host.rx_calls_made;
    JsonLine line("rx_call_made");
    // render_scene has already advanced passes, so the current pass is one less: a count of 5
    // means pass 4.
    line.integer("frame", observed_frame()).integer("pass", host.passes - 1).hex("object", u32(host.rx_object))
        .hex("surface", u32(target)).hex("result", static_cast<uint32_t>(hr));
    emit(line);
    if (target != nullptr)
        target->Release();
}

void __thiscall render_scene(GameObject* game)
{
    // Counted before the early returns, so a pass that draws nothing still uses up a number.
    int pass = host.passes++;
    if (game != &host.game) {
        JsonLine line("render_scene_wrong_this");
        line.integer("frame", observed_frame()).hex("this", u32(game));
        emit(line);
        game = &host.game;
    }
    if (host.device == nullptr) {
        JsonLine line("render_scene_without_device");
        line.integer("frame", observed_frame());
        emit(line);
        return;  // nothing to draw with yet
    }
    note_pass_targets();
    if (!device_drawable()) {
        JsonLine line("render_scene_device_lost");
        line.integer("frame", observed_frame());
        emit(line);
        return;
    }
    // Comes before the stage states are set, so those states overwrite whatever the called
    // function left in them.
    call_rx();
    IDirect3DDevice9* d = host.device;
    float fov = selected_fov(*game, &host.camera);
    Matrix projection = host_projection(fov, game->near_plane, host.scenario.width, host.scenario.height);
    Matrix view = host_view(host.yaw + host.scene_turn);
    for (int copy = 0; copy < host.scenario.scene_weight; ++copy) {
        // Each copy is an object of its own to the device: its own matrices,
        // constants and draws.
        Matrix world = copy_world(copy);
        set_transform(pass, D3DTS_WORLD, world);
        set_transform(pass, D3DTS_VIEW, view);
        set_transform(pass, D3DTS_PROJECTION, projection);
        // Row-vector order: world, then view, then projection. The product without projection is
        // kept because the fog shader needs view-space depth.
        Matrix wv = multiply(world, view);
        Matrix wvp_t = transposed(multiply(wv, projection));
        Matrix wv_t = transposed(wv);
        if (copy == 0)
            set_stage_states(d);
        draw_stage(pass, wvp_t, wv_t);
    }
    // Leaves the device on fixed function, so later draws do not run through the last object's
    // shader.
    d->SetVertexShader(nullptr);
}

void __thiscall view_fov(void* self, float argument)
{
    ++host.view_fov_calls;
    JsonLine line("view_fov_call");
    line.integer("frame", observed_frame()).boolean("this_ok", self == host.game.view_object)
        .number("argument", argument).number("fov_cell", host.game.fov);
    emit(line);
}

int call_probe(const void* probe)
{
    int result;
    // eax starts at 2 and comes back as the result, so code that leaves it alone yields 2. The
    // early-clobber mark keeps the probe address out of eax, which is overwritten before the call.
    asm volatile("movl $2, %%eax\n\tcall *%1" : "=&a"(result) : "r"(probe) : "ecx", "edx", "memory", "cc");
    return result;
}

void __thiscall widen_view(void* self, float argument)
{
    ++host.widen_view_calls;
    JsonLine line("widen_view_call");
    line.integer("frame", observed_frame()).boolean("this_ok", self == host.engine_object)
        .number("argument", argument).number("fov_cell", host.game.fov);
    // With no engine module there is no site, and the record goes out without the patch fields.
    if (const uint8_t* site = engine_patch_site()) {
        line.bytes("patch_site", site, 5);
        line.integer("probe", call_probe(site));  // 1: the engine's bytes ran, 2: they were NOPs
    }
    emit(line);
}

}  // namespace

const uint8_t* engine_patch_site()
{
    if (host.hedgehog == nullptr)
        return nullptr;
    return reinterpret_cast<const uint8_t*>(host.hedgehog) + engine_probe_rva;
}

bool create_scene_resources()
{
    std::vector<uint32_t> plain = plain_shader_tokens(), fog = fog_shader_tokens();
    for (int i = 0; i < host_vertex_shader_count; ++i) {
        // The refused attempt is an extra call ahead of the slot's real shader, so the slots keep
        // their numbers. With refused_shader 39, the bad code is the 40th creation call and slot
        // 39 is filled by the 41st.
        if (i == host.scenario.refused_shader) {
            // A vs_2_0 version token, then no instruction and no end token: no shader.
            const DWORD bad[] = {0xFFFE0200, 0x7FFFFFFF};
            IDirect3DVertexShader9* none = nullptr;
            HRESULT refused = host.device->CreateVertexShader(bad, &none);
            JsonLine line("vertex_shader_refused");
            line.integer("before", i).hex("result", static_cast<uint32_t>(refused)).hex("shader", u32(none));
            emit(line);
            if (SUCCEEDED(refused) && none != nullptr)
                none->Release();
        }
        const std::vector<uint32_t>& code = i == fog_shader_index ? fog : plain;
        HRESULT hr = host.device->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &shaders[i]);
        JsonLine line("vertex_shader");
        line.integer("index", i).hex("shader", u32(shaders[i])).hex("result", static_cast<uint32_t>(hr));
        emit(line);
        // Slots already filled stay owned by the table until release_scene_resources.
        if (FAILED(hr))
            return false;
    }
    return rebuild_stage();
}

// Clearing each pointer after its Release makes a second call harmless and lets the resources be
// created again.
void release_scene_resources()
{
    for (IDirect3DVertexShader9*& shader : shaders) {
        if (shader != nullptr)
            shader->Release();
        shader = nullptr;
    }
    if (stage_buffer != nullptr)
        stage_buffer->Release();
    stage_buffer = nullptr;
}

bool rebuild_stage()
{
    stage = build_stage(host.markers);
    UINT bytes = static_cast<UINT>(stage.vertices.size() * sizeof(StageVertex));
    // A vertex buffer cannot be resized, so the old one goes first; nulling the pointer keeps a
    // failed creation from leaving a released buffer in use.
    if (stage_buffer != nullptr) {
        stage_buffer->Release();
        stage_buffer = nullptr;
    }
    if (FAILED(host.device->CreateVertexBuffer(bytes, D3DUSAGE_WRITEONLY, stage_fvf, D3DPOOL_MANAGED,
                                               &stage_buffer, nullptr)))
        return false;
    void* data = nullptr;
    if (FAILED(stage_buffer->Lock(0, bytes, &data, 0)))
        return false;
    std::memcpy(data, stage.vertices.data(), bytes);
    stage_buffer->Unlock();
    return true;
}

void* render_scene_function() { return reinterpret_cast<void*>(&render_scene); }
void* view_fov_function() { return reinterpret_cast<void*>(&view_fov); }
void* widen_view_function() { return reinterpret_cast<void*>(&widen_view); }

void call_render_scene()
{
    using RenderSceneFn = void(__thiscall*)(GameObject*);
    // Runs whatever code sits at the fixed address, which a direct call to render_scene would
    // bypass.
    reinterpret_cast<RenderSceneFn>(host_rva(render_scene_rva))(&host.game);
}
