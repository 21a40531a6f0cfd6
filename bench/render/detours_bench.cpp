// render-detours-bench: what the camera rewriting costs per call on a real
// device. The plugin's own chain creates the device (Direct3DCreate9 and
// CreateDevice detours, three screens from Plugins\Wraparc.toml in a folder
// of our own), so every device call below goes through the installed inline
// hooks exactly as the host's do. A counting operator new shows whether any
// detour allocates.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include <windows.h>

#include "core/config.h"
#include "core/projection.h"
#include "counting_new.h"
#include "support/d3d9_parameters.h"
#include "device/device_detours.h"
#include "frame/calibration.h"
#include "frame/live_file.h"
#include "frame/session.h"
#include "hooks/hook_records.h"
#include "MinHook.h"
#include "shaders.h"

namespace {

// One screen's size. The x values in config below (0, 640, 1280) and the copy rectangles, which
// are multiples of width, must agree with it, so a new width means editing the TOML text too.
constexpr int width = 640, height = 360;
constexpr int calls = 100000;
// Shared by measure and device_us, so the call figures rest on 5 x 100000 calls and the device
// figures on 5 batches.
constexpr int rounds = 5;

// The primary is listed first though it stands in the middle; the side screens follow at x = 0 and
// x = 1280. That order makes index 1 a side screen, which the pass set up in main relies on.
const char* config = R"(side_monitors_half_hz = false
[[screen]]
primary = true
x = 640
[[screen]]
x = 0
[[screen]]
x = 1280
)";

// Must run before the device is created, as the settings are found relative to the current
// directory. The process id in the name keeps two runs apart. The results of CreateDirectoryA are
// ignored because an existing folder is no obstacle; a folder that could not be made shows up as a
// failed fopen.
bool enter_own_folder()
{
    char temp[MAX_PATH] = {};
    // GetTempPathA's result ends in a backslash, so the folder's name can be appended directly.
    GetTempPathA(sizeof temp, temp);
    std::string dir = std::string(temp) + "wraparc-detours-bench-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(dir.c_str(), nullptr);
    CreateDirectoryA((dir + "\\Plugins").c_str(), nullptr);
    FILE* f = std::fopen((dir + "\\Plugins\\Wraparc.toml").c_str(), "wb");
    if (f == nullptr)
        return false;
    std::fputs(config, f);
    std::fclose(f);
    return SetCurrentDirectoryA(dir.c_str()) != 0;
}

IDirect3DDevice9* create_device_through_the_plugin(HWND window)
{
    auto create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(LoadLibraryA("d3d9.dll"), "Direct3DCreate9"));
    if (create9 == nullptr)
        return nullptr;
    // Has to be set before the detour runs below, since no entry hook was created that would have
    // filled it with the real function.
    direct3d_create9_hook.trampoline = create9;  // as if the entry hook were in place
    IDirect3D9* d3d = hooked_direct3d_create9(D3D_SDK_VERSION);
    if (d3d == nullptr)
        return nullptr;
    // The request is for one screen, 640x360, as a host would make it; the back buffer the device
    // ends up with is three screens wide.
    D3DPRESENT_PARAMETERS p = windowed_parameters(width, height, true);
    IDirect3DDevice9* device = nullptr;
    if (FAILED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window, D3DCREATE_HARDWARE_VERTEXPROCESSING, &p,
                                 &device)))
        return nullptr;
    return device;
}

// The two members are gathered differently: the time is the fastest round's average per call, the
// allocations are the sum over all rounds, so a single allocation anywhere in the 500000 calls
// shows.
struct Figure {
    double ns_per_call = 0;
    long allocations = 0;
};

// The fastest of several rounds, so that a busy machine inflates nothing.
template <typename Call>
Figure measure(Call call)
{
    // The huge starting time lets the first round always replace it.
    Figure best{1e30, 0};
    LARGE_INTEGER ticks{};
    QueryPerformanceFrequency(&ticks);
    for (int round = 0; round < rounds; ++round) {
        // Read before the clock starts, and again only after it has stopped, so the counting is
        // not part of the time.
        long before = allocation_count();
        LARGE_INTEGER start{}, end{};
        QueryPerformanceCounter(&start);
        for (int i = 0; i < calls; ++i)
            call(i);
        // The loop and the call of the lambda are inside the timed stretch. Rows compared with an
        // unhooked call cancel that out, and the rows without such a counterpart use an empty loop
        // as their baseline.
        QueryPerformanceCounter(&end);
        double ns = double(end.QuadPart - start.QuadPart) * 1e9 / double(ticks.QuadPart) / calls;
        best.ns_per_call = std::min(best.ns_per_call, ns);
        best.allocations += allocation_count() - before;
    }
    return best;
}

void print(const char* what, const Figure& f, double baseline)
{
    // A row that is itself the baseline passes its own time and prints +0.0.
    std::printf("  %-58s %8.1f ns/call  (+%6.1f ns)  allocations: %ld\n", what, f.ns_per_call,
                f.ns_per_call - baseline, f.allocations);
}

// Waits until the device has done everything queued so far.
void finish(IDirect3DQuery9* query)
{
    // An event query is signalled once the device has reached it, after everything issued earlier.
    // The flush flag pushes the queued commands out, without which the loop could wait for work
    // never submitted. Any result but S_FALSE ends the wait, an error included.
    query->Issue(D3DISSUE_END);
    while (query->GetData(nullptr, 0, D3DGETDATA_FLUSH) == S_FALSE)
        ;
}

// Microseconds per operation, the device's work included: a batch of them,
// then a wait for the device; the best of a few batches.
template <typename Op>
double device_us(IDirect3DQuery9* query, Op op)
{
    constexpr int batch = 200;
    LARGE_INTEGER ticks{};
    QueryPerformanceFrequency(&ticks);
    double best = 1e30;
    for (int round = 0; round < rounds; ++round) {
        // Drains what came before, so that the batch is not charged for earlier work. The second
        // wait lies inside the timed stretch, so the batch's own work is.
        finish(query);
        LARGE_INTEGER start{}, end{};
        QueryPerformanceCounter(&start);
        for (int i = 0; i < batch; ++i)
            op(i);
        finish(query);
        QueryPerformanceCounter(&end);
        // For example, with a 10 MHz counter a batch of 40000 ticks is 4000 us, and over 200
        // operations 20 us each.
        best = std::min(best, double(end.QuadPart - start.QuadPart) * 1e6 / double(ticks.QuadPart) / batch);
    }
    return best;
}

// What the Direct3D calls that the multi-screen frame adds cost on this
// device, to read the frame figures of render-frames-bench against.
void direct3d_costs(IDirect3DDevice9* dev)
{
    IDirect3DQuery9* query = nullptr;
    if (FAILED(dev->CreateQuery(D3DQUERYTYPE_EVENT, &query))) {
        std::printf("no event query: Direct3D call costs skipped\n");
        return;
    }
    IDirect3DSurface9* back_buffer = session().device->output_back_buffer;  // the device's own, 3 screens wide
    // Paired with the Release at the end: this function holds a reference of its own and leaves
    // the session's alone.
    back_buffer->AddRef();
    const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    std::printf("Direct3D calls of the multi-screen frame, %dx%d targets, device work included\n", width, height);
    auto line = [](const char* what, double us) { std::printf("  %-58s %8.1f us\n", what, us); };
    // The drawing below needs an open scene. It is closed again before the Present row, as a
    // present belongs outside the scene.
    dev->BeginScene();
    line("TestCooperativeLevel", device_us(query, [&](int) { dev->TestCooperativeLevel(); }));
    // The index i % 3 changes the target on each call, so every operation is a real switch and not
    // a repeated binding.
    line("bind a screen's target and depth surface", device_us(query, [&](int i) {
             dev->SetRenderTarget(0, session().device->screen_targets[std::size_t(i % 3)].surface);
             dev->SetDepthStencilSurface(session().device->screen_targets[std::size_t(i % 3)].depth_surface);
         }));
    // Uses whatever the row above left bound: its last operation has i = 199, and 199 % 3 = 1, so
    // this clears screen 1's target over and over.
    line("clear target, depth and stencil (the same target again)",
         device_us(query, [&](int) { dev->Clear(0, nullptr, all, 0, 1.0f, 0); }));
    line("bind and clear, screen after screen", device_us(query, [&](int i) {
             dev->SetRenderTarget(0, session().device->screen_targets[std::size_t(i % 3)].surface);
             dev->SetDepthStencilSurface(session().device->screen_targets[std::size_t(i % 3)].depth_surface);
             dev->Clear(0, nullptr, all, 0, 1.0f, 0);
         }));
    RECT source = {0, 0, width, height};
    line("StretchRect of one screen into the wide back buffer", device_us(query, [&](int i) {
             // For i = 5 the remainder is 2, giving the rectangle from x = 1280 to 1920, the
             // rightmost third. Source and destination have the same size, so no filter is needed.
             RECT dest = {(i % 3) * width, 0, (i % 3 + 1) * width, height};
             dev->StretchRect(session().device->screen_targets[std::size_t(i % 3)].surface, &source, back_buffer, &dest, D3DTEXF_NONE);
         }));
    // A side screen at render_scale 0.5: a quarter of the pixels, stretched up.
    RECT half = {0, 0, width / 2, height / 2};
    // The source is 320x180 and the destination 640x360, so here the filter matters; each is timed
    // on the same rectangles.
    for (D3DTEXTUREFILTERTYPE filter : {D3DTEXF_LINEAR, D3DTEXF_POINT}) {
        line(filter == D3DTEXF_LINEAR ? "StretchRect of a half-size part, stretched (linear)"
                                      : "StretchRect of a half-size part, stretched (point)",
             device_us(query, [&](int i) {
                 RECT dest = {(i % 3) * width, 0, (i % 3 + 1) * width, height};
                 dev->StretchRect(session().device->screen_targets[std::size_t(i % 3)].surface, &half, back_buffer,
                                  &dest, filter);
             }));
    }
    // The same stretch as a textured quad. llvmpipe drops what an opaque
    // primitive covering whole tiles hides, so quads drawn back to back
    // would cost only their setup: a clear elsewhere before each one makes
    // the device rasterise it, as in a frame.
    IDirect3DTexture9* scaled = nullptr;
    // Half a screen each way, like the part stretched above. Nothing is ever drawn into it,
    // because only the cost of sampling it counts here.
    if (SUCCEEDED(dev->CreateTexture(width / 2, height / 2, 1, D3DUSAGE_RENDERTARGET, D3DFMT_X8R8G8B8,
                                     D3DPOOL_DEFAULT, &scaled, nullptr))) {
        struct TexturedVertex {
            float x, y, z, rhw, u, v;
        };
        // A strip covering the leftmost screen of the back buffer, already in pixels (rhw 1).
        // Direct3D 9 puts pixel centres on whole coordinates, so the corners are moved by half a
        // pixel, from -0.5 to 639.5, to line texels up with pixels.
        const TexturedVertex textured[4] = {{-0.5f, -0.5f, 0.5f, 1, 0, 0}, {width - 0.5f, -0.5f, 0.5f, 1, 1, 0},
                                            {-0.5f, height - 0.5f, 0.5f, 1, 0, 1},
                                            {width - 0.5f, height - 0.5f, 0.5f, 1, 1, 1}};
        // As the plugin's quads: ps_2_0 texld r0, t0, s0; mov oC0, r0.
        static const DWORD copy_shader[] = {0xFFFF0200, 0x0200001F, 0x80000000, 0xB0030000, 0x0200001F, 0x90000000,
                                            0xA00F0800, 0x03000042, 0x800F0000, 0xB0E40000, 0xA0E40800, 0x02000001,
                                            0x800F0800, 0x80E40000, 0x0000FFFF};
        IDirect3DPixelShader9* shader = nullptr;
        // A null shader makes the two shader rows below be skipped and the Release at the end too;
        // the fixed-function row still runs.
        if (FAILED(dev->CreatePixelShader(copy_shader, &shader)))
            shader = nullptr;
        const D3DRECT corner = {0, 0, 2, 2};
        IDirect3DSurface9* elsewhere = session().device->screen_targets[1].surface;
        // With no vertex shader the FVF is what describes the vertices, and XYZRHW ones go to the
        // rasteriser untransformed.
        dev->SetVertexShader(nullptr);
        dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_TEX1);
        // Keeps the quads from being tested against whatever depth surface is still bound; turned
        // on again after the rows.
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_FALSE);
        // The fixed-function row then outputs the texture alone, the counterpart of what the copy
        // shader does.
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        const struct {
            const char* what;
            bool with_shader;
            D3DTEXTUREFILTERTYPE filter;
        } quads[] = {
            {"the same as a textured quad, fixed-function (linear)", false, D3DTEXF_LINEAR},
            {"the same as a quad with the copy shader (linear)", true, D3DTEXF_LINEAR},
            {"the same as a quad with the copy shader (point)", true, D3DTEXF_POINT},
        };
        for (const auto& q : quads) {
            if (q.with_shader && shader == nullptr)
                continue;
            dev->SetPixelShader(q.with_shader ? shader : nullptr);
            dev->SetSamplerState(0, D3DSAMP_MAGFILTER, q.filter);
            dev->SetSamplerState(0, D3DSAMP_MINFILTER, q.filter);
            line(q.what, device_us(query, [&](int i) {
                     // Unbinding the texture first makes the later SetTexture a real change, so
                     // its cost is part of the figure.
                     dev->SetTexture(0, nullptr);
                     dev->SetRenderTarget(0, elsewhere);
                     // The colour differs on every operation of a batch (i stays below 200). Only
                     // the 2x2 corner is cleared, which keeps this extra work small.
                     dev->Clear(1, &corner, D3DCLEAR_TARGET, D3DCOLOR_XRGB(i & 255, 0, 0), 1.0f, 0);
                     dev->SetRenderTarget(0, back_buffer);
                     dev->SetTexture(0, scaled);
                     dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, textured, sizeof(TexturedVertex));
                 }));
        }
        // Holds the clear and both target switches but no quad, so taking it from the three rows
        // above leaves roughly the quad's own cost.
        line("(for scale: that clear elsewhere alone)", device_us(query, [&](int i) {
                 dev->SetRenderTarget(0, elsewhere);
                 dev->Clear(1, &corner, D3DCLEAR_TARGET, D3DCOLOR_XRGB(i & 255, 0, 0), 1.0f, 0);
                 dev->SetRenderTarget(0, back_buffer);
             }));
        // Shader and texture are unbound before they are released below, and depth testing is
        // restored for the screen-sized quad.
        dev->SetPixelShader(nullptr);
        dev->SetTexture(0, nullptr);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        if (shader != nullptr)
            shader->Release();
        scaled->Release();
    }
    // A screen-sized quad stands in for a pass's drawing: a copy right after
    // it waits for that drawing, which a copy of an idle target does not.
    struct Vertex {
        float x, y, z, rhw;
        DWORD colour;
    };
    // Its depth of 0.5 lies in front of the 1.0 that each pass clears to, so the quad is drawn in
    // full.
    const Vertex quad[4] = {{-0.5f, -0.5f, 0.5f, 1, 0xFF4060A0}, {width - 0.5f, -0.5f, 0.5f, 1, 0xFF4060A0},
                            {-0.5f, height - 0.5f, 0.5f, 1, 0xFF4060A0}, {width - 0.5f, height - 0.5f, 0.5f, 1, 0xFF4060A0}};
    // The vertex layout changes from texture coordinates to a colour. The vertex shader is unbound
    // again because the block above, which also does so, is skipped when the texture cannot be
    // created.
    dev->SetVertexShader(nullptr);
    dev->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
    // Timed alone and then followed by the copy; the difference of the two rows is what a copy
    // costs when it must wait for fresh drawing.
    auto pass = [&](int i) {
        dev->SetRenderTarget(0, session().device->screen_targets[std::size_t(i % 3)].surface);
        dev->SetDepthStencilSurface(session().device->screen_targets[std::size_t(i % 3)].depth_surface);
        dev->Clear(0, nullptr, all, 0, 1.0f, 0);
        dev->DrawPrimitiveUP(D3DPT_TRIANGLESTRIP, 2, quad, sizeof(Vertex));
    };
    line("bind, clear and draw a screen-sized quad", device_us(query, pass));
    line("the same, then StretchRect it into the wide back buffer", device_us(query, [&](int i) {
             pass(i);
             RECT dest = {(i % 3) * width, 0, (i % 3 + 1) * width, height};
             dev->StretchRect(session().device->screen_targets[std::size_t(i % 3)].surface, &source, back_buffer, &dest, D3DTEXF_NONE);
         }));
    dev->EndScene();
    line("Present of the device's own swap chain, as wide as 3 screens", device_us(query, [&](int) {
             // The trampoline goes straight to the device's method, past the plugin's Present
             // detour, so no composing or per-frame work is counted.
             present_hook.trampoline(dev, nullptr, nullptr, nullptr, nullptr);
         }));
    back_buffer->Release();
    query->Release();
}

// The Clear hook: what it adds to every clear, and what the clear it answers
// (the game's of its own target, never shown) would have cost the device.
void clear_costs(IDirect3DDevice9* dev, GameDevice& game, FrameState& frame)
{
    const DWORD all = D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL;
    // The device's own Clear, reached without the detour; each row below is set against it.
    auto raw = clear_hook.trampoline;
    // A clear of depth with no depth surface bound: the device refuses it at
    // once, so the figures are the calls' own cost, not the device's work.
    std::printf("Clear, the call alone (depth asked, none bound: the device refuses it)\n");
    // The rows switch this flag to choose the detour's path, so the caller's value is kept and put
    // back at the end.
    bool in_pass = frame.in_screen_pass;
    dev->SetRenderTarget(0, game.screen_targets[1].surface);
    dev->SetDepthStencilSurface(nullptr);
    Figure unhooked = measure([&](int) { raw(dev, 0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); });
    print("unhooked device method (trampoline)", unhooked, unhooked.ns_per_call);
    frame.in_screen_pass = true;
    print("in a pass (passed on)", measure([&](int) { dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }),
          unhooked.ns_per_call);
    frame.in_screen_pass = false;
    print("outside the passes, a screen's target bound (passed on)",
          measure([&](int) { dev->Clear(0, nullptr, D3DCLEAR_ZBUFFER, 0, 1.0f, 0); }), unhooked.ns_per_call);
    // The bound target decides the path outside the passes: with the game's own targets bound the
    // detour answers the clear itself and the device never sees it.
    dev->SetRenderTarget(0, game.host_target.surface);
    dev->SetDepthStencilSurface(game.host_target.depth_surface);
    print("outside the passes, the game's own targets bound (answered)",
          measure([&](int) { dev->Clear(0, nullptr, all, 0, 1.0f, 0); }), unhooked.ns_per_call);
    IDirect3DQuery9* query = nullptr;
    if (SUCCEEDED(dev->CreateQuery(D3DQUERYTYPE_EVENT, &query))) {
        auto line = [](const char* what, double us) { std::printf("  %-58s %8.1f us\n", what, us); };
        // Wine's d3d9 defers a whole target's clear until the target is
        // used: binding it again for the next frame does the clear's work.
        auto frame_start = [&](bool hooked) {
            // Both variants do the same bindings and differ only in the clear, so the gap between
            // their rows is the device work saved, less the detour's cost.
            return device_us(query, [&](int) {
                dev->SetRenderTarget(0, game.host_target.surface);
                dev->SetDepthStencilSurface(game.host_target.depth_surface);
                if (hooked)
                    dev->Clear(0, nullptr, all, 0, 1.0f, 0);
                else
                    raw(dev, 0, nullptr, all, 0, 1.0f, 0);
                dev->SetRenderTarget(0, game.screen_targets[1].surface);
                dev->SetDepthStencilSurface(game.screen_targets[1].depth_surface);
            });
        };
        line("the game's targets bound, cleared, a screen's bound: unhooked", frame_start(false));
        line("the same through the hook (the clear answered)", frame_start(true));
        query->Release();
    }
    frame.in_screen_pass = in_pass;
}

}  // namespace

int main()
{
    // MinHook has to be initialised before the plugin's chain creates its first hook.
    MH_Initialize();
    if (!enter_own_folder()) {
        std::printf("render-detours-bench: cannot make its folder\n");
        return 1;
    }
    // A popup has no border, so its client area is exactly one screen.
    HWND window = CreateWindowExA(0, "STATIC", "render-detours-bench", WS_POPUP | WS_VISIBLE, 0, 0, width, height,
                                  nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    IDirect3DDevice9* dev = create_device_through_the_plugin(window);
    Session& s = session();
    // Without these checks a missing hook would go unnoticed and the device would be measured
    // against itself. Three screens prove that the settings file was found and read.
    if (dev == nullptr || set_vertex_shader_constant_f_hook.target == nullptr || s.device == nullptr ||
        s.device->screens.screens.size() != 3) {
        std::printf("render-detours-bench: no device through the plugin's chain\n");
        return 1;
    }

    // The host's state in a pass: its first shader bound, its projection set,
    // the table built for F = 75 and screen 1 (a side screen) being drawn.
    std::vector<uint32_t> code = plain_shader_tokens();
    // All are made from the same tokens but are separate objects, which is enough for a search by
    // pointer. The highest one used below is index 39.
    for (int i = 0; i < 41; ++i) {
        IDirect3DVertexShader9* shader = nullptr;  // recorded by the plugin, kept for the process's life
        dev->CreateVertexShader(reinterpret_cast<const DWORD*>(code.data()), &shader);
    }
    GameDevice& game = *s.device;
    FrameState& frame = s.frame;
    IDirect3DVertexShader9* const* vertex_shaders = game.vertex_shaders.shaders;
    dev->SetVertexShader(vertex_shaders[0]);
    float v = vertical_fov(75.0f, 1);
    resolve_screens(s.config, width, height, 75.0f, 1, game.screens);
    for (std::size_t i = 0; i < 3; ++i)
        frame.screen_projections[i] = screen_projection(v, 0.0, 0.5f, width, height);
    // These fields put the detours on the path of a pass without a real frame being run. They are
    // set by hand, so camera_changed() has to follow once they and the projection are in place, or
    // combined matrices made earlier could be used.
    frame.in_screen_pass = true;
    frame.current_screen = 1;
    frame.pass_has_screen = true;
    float host_projection[16];
    to_d3d(screen_projection(v, 0.0, 0.5f, width, height), host_projection);
    // Goes through the SetTransform hook, so that the plugin learns the host's projection the way
    // it would in a game.
    dev->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(host_projection));
    frame.camera_changed();

    // Sixteen floats fill four registers, hence the count of 4 in the calls below, and the same
    // values serve as the view matrix later. The eight of fog fill the two registers c24 and c25.
    float matrix[16] = {0.9f, 0.1f, 0.0f, 0.0f, -0.1f, 0.9f, 0.2f, 0.0f, 0.0f, -0.2f, 1.0f, 0.5f, 1.0f, 2.0f, 3.0f, 1.0f};
    float fog[8] = {0.0025f, 0.6f, 0, 0, 0.7f, 0.8f, 0.9f, 1.0f};
    auto raw = set_vertex_shader_constant_f_hook.trampoline;

    std::printf("SetVertexShaderConstantF on a real device (wined3d), %d calls, best of %d rounds\n", calls, rounds);
    Figure unhooked = measure([&](int) { raw(dev, 0, matrix, 4); });
    print("unhooked device method (trampoline)", unhooked, unhooked.ns_per_call);
    print("c0-c3 rewritten in a side screen's pass", measure([&](int) { dev->SetVertexShaderConstantF(0, matrix, 4); }),
          unhooked.ns_per_call);
    print("c20-c23 rewritten in a side screen's pass",
          measure([&](int) { dev->SetVertexShaderConstantF(20, matrix, 4); }), unhooked.ns_per_call);
    print("c24-c25 passed on (not a matrix)", measure([&](int) { dev->SetVertexShaderConstantF(24, fog, 2); }),
          unhooked.ns_per_call);
    // Marking the camera as changed each time defeats reuse of the combined matrix, so this row
    // shows the cost of the first upload after a change.
    print("c0-c3 with the camera recombined before every call", measure([&](int) {
              frame.camera_changed();
              dev->SetVertexShaderConstantF(0, matrix, 4);
          }),
          unhooked.ns_per_call);
    // A BTB stage: eligibility is a search of the forty recorded shaders; the
    // last recorded one is the worst case.
    static volatile uint8_t btb_byte = 1;
    // A pointer to a nonzero byte makes the plugin see a BTB stage. It is cleared, and the first
    // shader bound again, after the row, so that the later rows run on an ordinary stage.
    s.rbr_rx.btb_flag = &btb_byte;
    dev->SetVertexShader(vertex_shaders[39]);
    print("c0-c3 on a BTB stage, the 40th recorded shader bound",
          measure([&](int) { dev->SetVertexShaderConstantF(0, matrix, 4); }), unhooked.ns_per_call);
    s.rbr_rx.btb_flag = nullptr;
    dev->SetVertexShader(vertex_shaders[0]);

    std::printf("SetTransform\n");
    auto raw_transform = set_transform_hook.trampoline;
    const auto* view = reinterpret_cast<const D3DMATRIX*>(matrix);
    // SetTransform is another device method with its own cost, so its rows need a baseline of
    // their own.
    Figure transform = measure([&](int) { raw_transform(dev, D3DTS_VIEW, view); });
    print("unhooked device method (trampoline)", transform, transform.ns_per_call);
    print("view rewritten in a pass", measure([&](int) { dev->SetTransform(D3DTS_VIEW, view); }),
          transform.ns_per_call);
    print("projection replaced in a pass, the host's unchanged", measure([&](int) {
              dev->SetTransform(D3DTS_PROJECTION, reinterpret_cast<const D3DMATRIX*>(host_projection));
          }),
          transform.ns_per_call);
    float other_projection[16];
    to_d3d(screen_projection(v * 0.9f, 0.0, 0.5f, width, height), other_projection);
    const D3DMATRIX* projections[2] = {reinterpret_cast<const D3DMATRIX*>(host_projection),
                                       reinterpret_cast<const D3DMATRIX*>(other_projection)};
    // Even calls pass the host's projection and odd ones the narrower one, so each call differs
    // from the one before. Only the very first repeats what is set; a round ends on i = 99999, the
    // odd one, and the next starts on the even.
    print("projection replaced in a pass, a new host one every call", measure([&](int i) {
              dev->SetTransform(D3DTS_PROJECTION, projections[i & 1]);
          }),
          transform.ns_per_call);
    // The row above ends on the other matrix, so the host's is put back while the pass is still
    // on.
    dev->SetTransform(D3DTS_PROJECTION, projections[0]);
    // Stays off from here: clear_costs puts this value back, and the direct calls after it run
    // outside a pass, where clears of a screen's target are passed on.
    frame.in_screen_pass = false;
    print("view outside the passes (passed on)", measure([&](int) { dev->SetTransform(D3DTS_VIEW, view); }),
          transform.ns_per_call);
    clear_costs(dev, game, frame);
    std::printf("Live calibration at Present, once per frame\n");
    // The functions below have no unhooked counterpart, so the empty loop serves as their
    // baseline.
    Figure loop = measure([&](int) {});
    print("nothing (the loop alone)", loop, loop.ns_per_call);
    volatile SHORT held = 0;
    print("one GetAsyncKeyState, for scale", measure([&](int) { held = SHORT(held | GetAsyncKeyState(VK_F9)); }),
          loop.ns_per_call);
    s.calibration.state.on = false;
    print("the keys while the overlay is off (its toggle's key only)", measure([&](int) { run_calibration(s, game); }),
          loop.ns_per_call);
    std::printf("Wraparc.toml looked at, at Present, once per frame (the file unchanged)\n");
    print("the look's clock, between two looks half a second apart", measure([&](int) { watch_config_file(s); }),
          loop.ns_per_call);
    // Calls the look directly, without the half-second clock. The file has not changed since it
    // was written at the start, so this never includes loading it.
    Figure stamp = measure([&](int) { reload_if_changed(s); });
    print("a look itself: the file's last-write time and size", stamp, loop.ns_per_call);
    // Half a second holds 30 frames at 60 a second: a look costing 3000 ns above the bare loop
    // comes to 100 ns a frame.
    std::printf("  at 60 frames a second a look is one frame in 30: %.1f ns a frame on average\n",
                (stamp.ns_per_call - loop.ns_per_call) / 30.0);
    // Comes last because it leaves other targets, vertex formats and shaders bound than the rows
    // above depend on.
    direct3d_costs(dev);
    // ExitProcess does not go through the C runtime's normal exit, so output still buffered would
    // be lost, for instance when it is redirected to a file.
    std::fflush(stdout);
    ExitProcess(0);  // the plugin keeps its Direct3D objects for the process's life
}
