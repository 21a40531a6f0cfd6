/*
 * Makes a short-lived 64x64 windowed device from the d3d9.dll already in the process, hands it to
 * patch, and tears everything down whatever patch answers.
 */
#include "probe_device.h"

#include <windows.h>

bool with_probe_device(bool (*patch)(IDirect3D9* d3d, IDirect3DDevice9* device))
{
    using Direct3DCreate9Fn = IDirect3D9*(WINAPI*)(UINT);
    auto create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(GetModuleHandleA("d3d9.dll"), "Direct3DCreate9"));
    IDirect3D9* d3d = create9 != nullptr ? create9(D3D_SDK_VERSION) : nullptr;
    if (d3d == nullptr)
        return false;
    HWND window = CreateWindowExA(0, "STATIC", "driver probe", WS_POPUP, 0, 0, 64, 64, nullptr, nullptr,
                                  GetModuleHandleA(nullptr), nullptr);
    D3DPRESENT_PARAMETERS p{};
    p.BackBufferWidth = p.BackBufferHeight = 64;
    p.BackBufferFormat = D3DFMT_X8R8G8B8;
    p.SwapEffect = D3DSWAPEFFECT_DISCARD;
    p.hDeviceWindow = window;
    p.Windowed = TRUE;
    IDirect3DDevice9* device = nullptr;
    // patch runs only when CreateDevice succeeded, so it can rely on a valid device.
    bool ok = SUCCEEDED(d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                          D3DCREATE_SOFTWARE_VERTEXPROCESSING, &p, &device)) &&
              patch(d3d, device);
    // Only the probe's objects go; slots patched in the shared method tables stay patched.
    if (device != nullptr)
        device->Release();
    d3d->Release();
    DestroyWindow(window);
    return ok;
}
