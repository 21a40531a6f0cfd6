/*
 * Makes the window, the Direct3D object and the device, keeps them in the shared host record, and
 * copies the window's client area off the screen. The order matters: load_direct3d finds the entry
 * point that create_direct3d calls, and create_device needs both that object and the window. A
 * step that fails returns false and the next one does not check for it, so the caller has to stop
 * there. The creation steps also emit what they asked for and what they got.
 */
#include "display.h"

#include <cstring>

#include "d3d9_slots.h"
#include "host_runtime.h"
#include "keyboard.h"
#include "observations.h"

namespace {

using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
// Null until load_direct3d has returned true, which must happen before create_direct3d runs.
Direct3DCreate9Fn direct3d_create9 = nullptr;

LRESULT CALLBACK window_proc(HWND window, UINT message, WPARAM w, LPARAM l)
{
    // DefWindowProcA would destroy the window here, and the device with its presentation target
    // depends on it.
    if (message == WM_CLOSE)
        return 0;
    if (message == WM_KEYDOWN || message == WM_SYSKEYDOWN)
        note_key_message(message, w, l);  // the scenario decides when the game ends
    if (message == WM_WINDOWPOSCHANGED) {
        // Every move or resize, with the frame it happened in.
        const auto* pos = reinterpret_cast<const WINDOWPOS*>(l);
        JsonLine line("window_pos");
        // The position and size are those of the outer window, frame included. In flags,
        // SWP_NOMOVE or SWP_NOSIZE marks the pair that did not change.
        line.integer("frame", observed_frame()).integer("x", pos->x).integer("y", pos->y)
            .integer("cx", pos->cx).integer("cy", pos->cy).hex("flags", pos->flags);
        emit(line);
    }
    // Recorded messages still come here: the default handling of WM_WINDOWPOSCHANGED is what sends
    // WM_SIZE and WM_MOVE.
    return DefWindowProcA(window, message, w, l);
}

}  // namespace

std::string present_parameters_json(const D3DPRESENT_PARAMETERS& p)
{
    // Returned as text and not emitted, so a caller can take one copy before a call that may
    // rewrite the struct and one after it, and put both in a single line.
    JsonLine j("present_parameters");
    j.integer("BackBufferWidth", p.BackBufferWidth).integer("BackBufferHeight", p.BackBufferHeight)
        .integer("BackBufferFormat", p.BackBufferFormat).integer("BackBufferCount", p.BackBufferCount)
        .integer("MultiSampleType", p.MultiSampleType).integer("MultiSampleQuality", p.MultiSampleQuality)
        .integer("SwapEffect", p.SwapEffect).hex("hDeviceWindow", u32(p.hDeviceWindow))
        .integer("Windowed", p.Windowed).integer("EnableAutoDepthStencil", p.EnableAutoDepthStencil)
        .integer("AutoDepthStencilFormat", p.AutoDepthStencilFormat).integer("Flags", p.Flags)
        .integer("FullScreen_RefreshRateInHz", p.FullScreen_RefreshRateInHz)
        .integer("PresentationInterval", p.PresentationInterval);
    return j.finish();
}

namespace {

// Shows whether a function's first instructions have been patched, since a jump written over them
// changes these bytes. Needs 8 readable bytes at code.
void record_entry_bytes(const char* what, const void* code)
{
    JsonLine line("entry_bytes");
    line.integer("frame", observed_frame()).text("function", what).hex("address", u32(code))
        .bytes("bytes", static_cast<const uint8_t*>(code), 8);
    emit(line);
}

}  // namespace

SIZE window_size_for(int width, int height)
{
    RECT r = {0, 0, width, height};
    if (host.scenario.framed_window)
        AdjustWindowRectEx(&r, WS_OVERLAPPEDWINDOW, FALSE, WS_EX_TOPMOST);
    // AdjustWindowRectEx moves the left and top edges below zero, so the size is a difference: 800
    // x 600 grown to (-8, -31, 808, 608) gives 816 x 639.
    return {r.right - r.left, r.bottom - r.top};
}

RECT client_rect_on_desktop()
{
    RECT r{};
    GetClientRect(host.window, &r);
    // Treats the RECT as two points, the corners, and moves both from client to desktop
    // coordinates.
    MapWindowPoints(host.window, nullptr, reinterpret_cast<POINT*>(&r), 2);
    return r;
}

bool create_host_window()
{
    WNDCLASSA wc{};
    wc.lpfnWndProc = window_proc;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "SimhostWindow";
    wc.hCursor = LoadCursor(nullptr, IDC_ARROW);
    RegisterClassA(&wc);
    // Topmost: nothing else on the shared test display covers it. A framed
    // window gets the outer size that gives a client area of the game's size.
    DWORD style = (host.scenario.framed_window ? WS_OVERLAPPEDWINDOW : WS_POPUP) | WS_VISIBLE;
    // The same width and height go into create_device's back buffer, so the client area matches it
    // pixel for pixel.
    SIZE outer = window_size_for(output_width(), host.scenario.height);
    host.window = CreateWindowExA(WS_EX_TOPMOST, "SimhostWindow", "simhost", style, host.scenario.window_x,
                                  host.scenario.window_y, outer.cx, outer.cy, nullptr, nullptr, wc.hInstance, nullptr);
    if (host.window == nullptr)
        return false;
    ShowWindow(host.window, SW_SHOW);
    UpdateWindow(host.window);
    pump_messages();
    return true;
}

bool load_direct3d()
{
    HMODULE d3d9 = LoadLibraryA("d3d9.dll");
    if (d3d9 == nullptr)
        return false;
    // The module is never freed here, so the address stays usable.
    direct3d_create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(d3d9, "Direct3DCreate9"));
    return direct3d_create9 != nullptr;
}

bool create_direct3d()
{
    // Taken before the call, to show the entry as it stands when the game uses it.
    record_entry_bytes("Direct3DCreate9", reinterpret_cast<const void*>(direct3d_create9));
    host.d3d = direct3d_create9(D3D_SDK_VERSION);
    JsonLine line("direct3d_create9");
    line.hex("result", u32(host.d3d));
    emit(line);
    return host.d3d != nullptr;
}

D3DPRESENT_PARAMETERS game_parameters(UINT width, UINT height)
{
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = width;
    p.BackBufferHeight = height;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.BackBufferCount = 1;
    p.MultiSampleType = static_cast<D3DMULTISAMPLE_TYPE>(host.scenario.msaa);
    // Direct3D 9 allows multisampling only with the discard swap effect.
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    // With a null device window Direct3D uses the focus window, which create_device passes as
    // host.window.
    p.hDeviceWindow = host.scenario.device_window_null ? nullptr : host.window;
    p.Windowed = host.scenario.fullscreen ? FALSE : TRUE;
    p.EnableAutoDepthStencil = TRUE;
    p.AutoDepthStencilFormat = D3DFMT_D24S8;
    // Windowed mode requires a refresh rate of 0.
    p.FullScreen_RefreshRateInHz = host.scenario.fullscreen ? 60 : 0;
    p.PresentationInterval = host.scenario.interval;
    return p;
}

bool create_device()
{
    const Scenario& s = host.scenario;
    // A reference, so whatever CreateDevice writes back stays in host.params for later Resets.
    D3DPRESENT_PARAMETERS& p = host.params;
    p = game_parameters(UINT(output_width()), UINT(s.height));
    DWORD flags = D3DCREATE_HARDWARE_VERTEXPROCESSING | (s.fpu_preserve ? D3DCREATE_FPU_PRESERVE : 0);
    // Must come before CreateDevice, which may change p in place.
    std::string asked = present_parameters_json(p);

    // A COM object starts with a pointer to its method table; the slot holds the function a call
    // will really reach.
    void** methods = *reinterpret_cast<void***>(host.d3d);
    record_entry_bytes("IDirect3D9::CreateDevice", methods[create_device_slot]);

    DWORD quality_levels = 0;
    // Only recorded: a refused sample type does not stop the CreateDevice below.
    HRESULT msaa = host.d3d->CheckDeviceMultiSampleType(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, p.BackBufferFormat, TRUE,
                                                        p.MultiSampleType, &quality_levels);
    // Adapters are numbered from 0, so 99 is far past the last one on ordinary machines and makes
    // creation fail.
    UINT adapter = s.bad_device ? 99 : D3DADAPTER_DEFAULT;
    HRESULT hr = host.d3d->CreateDevice(adapter, D3DDEVTYPE_HAL, host.window, flags, &p, &host.device);
    JsonLine line("create_device");
    line.hex("result", static_cast<uint32_t>(hr)).hex("device", u32(host.device)).hex("focus_window", u32(host.window))
        .hex("behavior_flags", flags)
        .hex("multisample_check", static_cast<uint32_t>(msaa)).raw("asked", asked).raw("params", present_parameters_json(p));
    if (SUCCEEDED(hr) && host.device != nullptr) {
        IDirect3DSurface9* depth = nullptr;
        // This reference is kept, and has to be released before a Reset or the device's last
        // Release. The depth surface's is given back at once, as only its address is reported.
        host.device->GetRenderTarget(0, &host.host_render_target);
        host.device->GetDepthStencilSurface(&depth);
        line.hex("host_render_target", u32(host.host_render_target)).hex("host_depth_surface", u32(depth));
        if (depth != nullptr)
            depth->Release();
        void** device_methods = *reinterpret_cast<void***>(host.device);
        line.hex("present_entry", u32(device_methods[present_slot]))
            .hex("draw_primitive_entry", u32(device_methods[draw_primitive_slot]));
    }
    // Emitted on failure too, then without the surface and entry fields.
    emit(line);
    return SUCCEEDED(hr) && host.device != nullptr;
}

void pump_messages()
{
    MSG msg;
    // PM_REMOVE without waiting: returns as soon as the queue is empty.
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

bool capture_window(Picture& picture, std::string& method)
{
    // The client area: what the device presents into, wherever the frame is.
    RECT r = client_rect_on_desktop();
    int screen_w = GetSystemMetrics(SM_CXVIRTUALSCREEN), screen_h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
    int screen_x = GetSystemMetrics(SM_XVIRTUALSCREEN), screen_y = GetSystemMetrics(SM_YVIRTUALSCREEN);
    // Clips to the virtual screen, whose origin can be negative. With a screen starting at 0, a
    // client area from -100 to 700 gives a picture 700 wide.
    int left = r.left > screen_x ? r.left : screen_x, top = r.top > screen_y ? r.top : screen_y;
    int right = r.right < screen_x + screen_w ? r.right : screen_x + screen_w;
    int bottom = r.bottom < screen_y + screen_h ? r.bottom : screen_y + screen_h;
    int w = right - left, h = bottom - top;
    // Leaves before any GDI object exists, so there is nothing to free.
    if (w <= 0 || h <= 0)
        return false;
    HDC screen = GetDC(nullptr);
    HDC memory = CreateCompatibleDC(screen);
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // Negative height asks for rows from the top down; otherwise the picture would be upside down.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(memory, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(memory, bitmap);
    BOOL ok = BitBlt(memory, 0, 0, w, h, screen, left, top, SRCCOPY);
    // GDI may batch its work, so it must be flushed before the bits are read directly.
    GdiFlush();
    if (ok) {
        picture.width = w;
        picture.height = h;
        picture.rgb.resize(size_t(w) * h * 3);
        auto* px = static_cast<const uint8_t*>(bits);
        for (size_t i = 0; i < size_t(w) * h; ++i) {
            // Pixels are stored blue, green, red, unused: bytes 10, 20, 30 become 30, 20, 10. At
            // 32 bits rows have no padding, so one index runs through them all.
            picture.rgb[i * 3] = px[i * 4 + 2];
            picture.rgb[i * 3 + 1] = px[i * 4 + 1];
            picture.rgb[i * 3 + 2] = px[i * 4];
        }
        method = "gdi_screen";
    }
    // A bitmap cannot be deleted while it is selected into a device context.
    SelectObject(memory, old);
    DeleteObject(bitmap);
    DeleteDC(memory);
    ReleaseDC(nullptr, screen);
    return ok != 0;
}
