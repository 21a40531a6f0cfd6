// The engine on a real d3d9 (Wine's, or the Vulkan-based one where the suite
// runs it): Direct3DCreate9 and the device methods the plugin hooks, drawn
// through for a few frames, whatever their prologues.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include <windows.h>

#include "hooks/d3d9_abi.h"
#include "MinHook.h"
#include "support/d3d9_parameters.h"

namespace {

// Copies the bytes out, so a snapshot taken before patching stays as it was when the code at
// address changes. All n bytes must be readable.
std::vector<uint8_t> bytes_at(const void* address, size_t n)
{
    auto p = static_cast<const uint8_t*>(address);
    return std::vector<uint8_t>(p, p + n);
}

// One record per hooked function: its trampoline and how often its detour ran.
template <typename Fn>
struct Hooked {
    // Null until hook() fills it. The detours call it without a check, so it has to be set before
    // the jump to the detour goes live.
    Fn trampoline = nullptr;
    int calls = 0;
    // Kept so that the end of the test can read the same address again and compare it with
    // original_bytes.
    void* target = nullptr;
    std::vector<uint8_t> original_bytes;
};

// The records are globals because a detour must have exactly the hooked function's signature,
// which leaves no room for a context argument.
Hooked<Direct3DCreate9Fn> create9;
Hooked<CreateDeviceFn> create_device;
Hooked<PresentFn> present;
Hooked<SetTransformFn> set_transform;
Hooked<DrawPrimitiveFn> draw_primitive;
Hooked<CreateVertexShaderFn> create_vertex_shader;
Hooked<SetVertexShaderConstantFFn> set_constants;

// Starts as a value the test doesn't pass, so finding D3DTS_VIEW here later proves that the detour
// stored it.
D3DTRANSFORMSTATETYPE last_transform_state = D3DTS_FORCE_DWORD;
const D3DMATRIX* last_transform_matrix = nullptr;

// Signature and WINAPI convention must match the target: on 32-bit x86 the callee pops its
// arguments, so a mismatch would corrupt the caller's stack. Forwarding goes through the
// trampoline because calling the patched export again would land back in this detour.
IDirect3D9* WINAPI detour_create9(UINT version)
{
    ++create9.calls;
    return create9.trampoline(version);
}
// A COM method's this pointer is an ordinary first argument here, which lets a free function stand
// in for the method.
HRESULT WINAPI detour_create_device(IDirect3D9* d3d, UINT adapter, D3DDEVTYPE type, HWND window, DWORD flags,
                                    D3DPRESENT_PARAMETERS* params, IDirect3DDevice9** device)
{
    ++create_device.calls;
    return create_device.trampoline(d3d, adapter, type, window, flags, params, device);
}
HRESULT WINAPI detour_present(IDirect3DDevice9* device, const RECT* source, const RECT* dest, HWND window,
                              const RGNDATA* dirty)
{
    ++present.calls;
    return present.trampoline(device, source, dest, window, dirty);
}
// Besides counting, keeps the state and the matrix's address as received. The address is only
// compared later, so the matrix needn't outlive the call for this record.
HRESULT WINAPI detour_set_transform(IDirect3DDevice9* device, D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    ++set_transform.calls;
    last_transform_state = state;
    last_transform_matrix = matrix;
    return set_transform.trampoline(device, state, matrix);
}
HRESULT WINAPI detour_draw_primitive(IDirect3DDevice9* device, D3DPRIMITIVETYPE type, UINT start, UINT count)
{
    ++draw_primitive.calls;
    return draw_primitive.trampoline(device, type, start, count);
}
HRESULT WINAPI detour_create_vertex_shader(IDirect3DDevice9* device, const DWORD* function,
                                           IDirect3DVertexShader9** shader)
{
    ++create_vertex_shader.calls;
    return create_vertex_shader.trampoline(device, function, shader);
}
HRESULT WINAPI detour_set_constants(IDirect3DDevice9* device, UINT start, const float* data, UINT count)
{
    ++set_constants.calls;
    return set_constants.trampoline(device, start, data, count);
}

// Snapshot, create, store the trampoline, enable: the order matters at each step. It returns void
// because gtest's ASSERT macros need that.
template <typename Fn>
void hook(Hooked<Fn>& record, void* target, Fn detour)
{
    record.target = target;
    // Taken before the engine sees the target, so it is the reference for the comparison after
    // disabling. Sixteen bytes reach well past a five-byte jump.
    record.original_bytes = bytes_at(target, 16);
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(detour), &trampoline), MH_OK)
        << "prologue " << testing::PrintToString(bytes_at(target, 8));
    // Stored before enabling, since from then on any call to the target enters the detour and
    // needs it.
    record.trampoline = reinterpret_cast<Fn>(trampoline);
    ASSERT_EQ(MH_EnableHook(target), MH_OK);
}

// The style has no WS_VISIBLE, so the window is never shown. A failed creation gives null, which
// the caller checks.
HWND make_window()
{
    WNDCLASSA window_class = {};
    window_class.lpfnWndProc = DefWindowProcA;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.lpszClassName = "hookengine_d3d9_test";
    RegisterClassA(&window_class);
    HWND window = CreateWindowA("hookengine_d3d9_test", "hook engine", WS_OVERLAPPEDWINDOW, 0, 0, 128, 128,
                                nullptr, nullptr, window_class.hInstance, nullptr);
    return window;
}

// vs_1_1; dcl_position v0; mov oPos, v0
const DWORD pass_through_shader[] = {0xFFFE0101, 0x0000001F, 0x80000000, 0x900F0000,
                                     0x00000001, 0xC00F0000, 0x90E40000, 0x0000FFFF};

// The member order is the one D3DFVF_XYZRHW | D3DFVF_DIFFUSE prescribes: four floats, then the
// colour. Its size, 20 bytes, is also the stream's stride, so layout and FVF must change together.
struct Vertex {
    float x, y, z, rhw;
    D3DCOLOR color;
};

// Copies the render target to a system-memory surface of the same size and format, as
// GetRenderTargetData requires, and reads the middle there. If a step fails the result is 0, which
// the test sees as a wrong colour. Assumes four bytes per pixel.
D3DCOLOR centre_pixel(IDirect3DDevice9* device)
{
    IDirect3DSurface9* target = nullptr;
    IDirect3DSurface9* copy = nullptr;
    D3DCOLOR pixel = 0;
    if (SUCCEEDED(device->GetRenderTarget(0, &target))) {
        D3DSURFACE_DESC desc;
        target->GetDesc(&desc);
        if (SUCCEEDED(device->CreateOffscreenPlainSurface(desc.Width, desc.Height, desc.Format, D3DPOOL_SYSTEMMEM, &copy,
                                                          nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked;
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                // Rows are stepped by Pitch, which may be larger than the width in bytes. For a
                // 64x64 target this is row 32, and the pixel starts 128 bytes into it.
                auto row = static_cast<const uint8_t*>(locked.pBits) + locked.Pitch * (desc.Height / 2);
                std::memcpy(&pixel, row + 4 * (desc.Width / 2), 4);
                copy->UnlockRect();
            }
        }
    }
    // Released here so that every partly failed path is covered; GetRenderTarget added a reference
    // of its own.
    if (copy)
        copy->Release();
    if (target)
        target->Release();
    // Drops the top byte, alpha or unused depending on the format: 0xFF00FF00 becomes 0x00FF00.
    return pixel & 0x00FFFFFF;
}

TEST(HookEngineOnD3d9, HooksTheRealProloguesAndDrawsThroughThem)
{
    MH_STATUS init = MH_Initialize();
    // MinHook is initialised once per process, so another test may have done it already.
    ASSERT_TRUE(init == MH_OK || init == MH_ERROR_ALREADY_INITIALIZED);
    HWND window = make_window();
    ASSERT_NE(window, nullptr);
    HMODULE d3d9 = LoadLibraryA("d3d9.dll");
    ASSERT_NE(d3d9, nullptr);
    void* create9_address = reinterpret_cast<void*>(GetProcAddress(d3d9, "Direct3DCreate9"));
    ASSERT_NE(create9_address, nullptr);

    hook(create9, create9_address, &detour_create9);
    // Calls the exported address itself, so the call has to pass through the patched entry.
    IDirect3D9* d3d = reinterpret_cast<Direct3DCreate9Fn>(create9_address)(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(create9.calls, 1);

    // The methods' addresses come from a live object, so each object must exist before its methods
    // can be hooked: d3d first, then the device.
    hook(create_device, method_address(d3d, create_device_slot), &detour_create_device);
    D3DPRESENT_PARAMETERS params = windowed_parameters(64, 64);
    params.hDeviceWindow = window;
    IDirect3DDevice9* device = nullptr;
    ASSERT_EQ(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_FPU_PRESERVE, &params, &device),
              D3D_OK);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(create_device.calls, 1);

    hook(present, method_address(device, present_slot), &detour_present);
    hook(set_transform, method_address(device, set_transform_slot), &detour_set_transform);
    hook(draw_primitive, method_address(device, draw_primitive_slot), &detour_draw_primitive);
    hook(create_vertex_shader, method_address(device, create_vertex_shader_slot), &detour_create_vertex_shader);
    hook(set_constants, method_address(device, set_vertex_shader_constant_f_slot), &detour_set_constants);

    IDirect3DVertexShader9* shader = nullptr;
    // The shader is created only to exercise this hook; the frames draw without it.
    ASSERT_EQ(device->CreateVertexShader(pass_through_shader, &shader), D3D_OK);
    ASSERT_NE(shader, nullptr);
    EXPECT_EQ(create_vertex_shader.calls, 1);

    // One green triangle over the whole target, in pre-transformed vertices.
    const Vertex triangle[] = {
        {-10, -10, 0.5f, 1, 0xFF00FF00}, {200, -10, 0.5f, 1, 0xFF00FF00}, {-10, 200, 0.5f, 1, 0xFF00FF00}};
    IDirect3DVertexBuffer9* buffer = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(sizeof triangle, 0, D3DFVF_XYZRHW | D3DFVF_DIFFUSE, D3DPOOL_MANAGED, &buffer,
                                         nullptr),
              D3D_OK);
    void* data = nullptr;
    ASSERT_EQ(buffer->Lock(0, sizeof triangle, &data, 0), D3D_OK);
    std::memcpy(data, triangle, sizeof triangle);
    buffer->Unlock();

    const D3DMATRIX identity = {{{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}}};
    const float constants[4] = {1, 2, 3, 4};
    constexpr int frames = 3;
    for (int frame = 0; frame < frames; ++frame) {
        // Red first, so that green in the centre can only come from the draw.
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFFF0000, 1, 0), D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
        EXPECT_EQ(device->SetTransform(D3DTS_VIEW, &identity), D3D_OK);
        EXPECT_EQ(device->SetVertexShaderConstantF(0, constants, 1), D3D_OK);
        // No vertex shader: the vertices are already in screen space, so neither the view matrix
        // nor the shader constants affect the picture.
        device->SetVertexShader(nullptr);
        device->SetFVF(D3DFVF_XYZRHW | D3DFVF_DIFFUSE);
        device->SetRenderState(D3DRS_LIGHTING, FALSE);
        // Without culling the triangle's winding doesn't matter.
        device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
        device->SetStreamSource(0, buffer, 0, sizeof(Vertex));
        EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        if (frame == frames - 1) {
            // The triangle's long edge is x + y = 190, and the centre (32, 32) sums to 64, well
            // inside. Read before Present, after which the back buffer's contents need not
            // survive.
            EXPECT_EQ(centre_pixel(device), 0x00FF00u) << "the hooked DrawPrimitive drew";
        }
        EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    }
    // Each frame makes one call of each kind, so the counts must be exactly 3; a detour entered
    // twice per call would show here.
    EXPECT_EQ(present.calls, frames);
    EXPECT_EQ(set_transform.calls, frames);
    EXPECT_EQ(last_transform_state, D3DTS_VIEW);
    // Compares addresses: the detour received the caller's own pointer.
    EXPECT_EQ(last_transform_matrix, &identity);
    EXPECT_EQ(draw_primitive.calls, frames);
    EXPECT_EQ(set_constants.calls, frames);
    // Read back through a getter that isn't hooked. The zeroed start value means a failed read
    // can't pass for the identity.
    D3DMATRIX view = {};
    device->GetTransform(D3DTS_VIEW, &view);
    EXPECT_EQ(std::memcmp(&view, &identity, sizeof view), 0) << "the trampoline passed the matrix on";
    float read_back[4] = {};
    device->GetVertexShaderConstantF(0, read_back, 1);
    EXPECT_EQ(std::memcmp(read_back, constants, sizeof read_back), 0);

    // Every target gets its own bytes back, and the calls stop arriving.
    ASSERT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);
    EXPECT_EQ(bytes_at(create9.target, 16), create9.original_bytes);
    EXPECT_EQ(bytes_at(create_device.target, 16), create_device.original_bytes);
    EXPECT_EQ(bytes_at(present.target, 16), present.original_bytes);
    EXPECT_EQ(bytes_at(set_transform.target, 16), set_transform.original_bytes);
    EXPECT_EQ(bytes_at(draw_primitive.target, 16), draw_primitive.original_bytes);
    EXPECT_EQ(bytes_at(create_vertex_shader.target, 16), create_vertex_shader.original_bytes);
    EXPECT_EQ(bytes_at(set_constants.target, 16), set_constants.original_bytes);
    ASSERT_EQ(device->BeginScene(), D3D_OK);
    // Buffer, FVF and render states are still set from the last frame, so this draw needs no
    // setup.
    EXPECT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), D3D_OK);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    EXPECT_EQ(device->Present(nullptr, nullptr, nullptr, nullptr), D3D_OK);
    // The calls just made succeeded, yet the counts stay at 3: they ran without the detours.
    EXPECT_EQ(draw_primitive.calls, frames);
    EXPECT_EQ(present.calls, frames);

    // The device's resources go before the device, and the window last, since the device presents
    // to it.
    buffer->Release();
    shader->Release();
    device->Release();
    d3d->Release();
    DestroyWindow(window);
}

}  // namespace
