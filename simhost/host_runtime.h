// The simulated game's process-wide state: its game object and camera, its
// device and window, the loaded sibling modules, and the per-frame counters
// its observations report.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <d3d9.h>

#include "engine_layout.h"
#include "host_image.h"
#include "scenario.h"
#include "stage_geometry.h"

using RxRenderTargetFn = HRESULT(__stdcall*)(void* object, DWORD index, IDirect3DSurface9* surface);

struct HostRuntime {
    Scenario scenario;

    GameObject game{};
    CameraRoot camera_root{};
    CameraOwner camera_owner{};
    CameraBlock camera{};
    uint8_t engine_object[64]{};  // what game+0xCF4 points at

    HWND window = nullptr;
    IDirect3D9* d3d = nullptr;
    IDirect3DDevice9* device = nullptr;
    IDirect3DSurface9* host_render_target = nullptr;  // the device's own back buffer
    D3DPRESENT_PARAMETERS params{};

    HMODULE hedgehog = nullptr;
    HMODULE rx = nullptr;
    RxRenderTargetFn* rx_cell = nullptr;  // the cell at rbr_rx + 0x4F600
    uint8_t* rx_btb_flag = nullptr;
    RxRecordedCallsFn rx_recorded_calls = nullptr;
    uint8_t rx_object[32]{};           // the object the game passes to rbr_rx's function

    void* plugin = nullptr;            // the IPlugin object

    // The scene as the scenario has it now.
    float yaw = 0.0f;
    float scene_turn = 0.0f;           // degrees added to yaw: a native multi-screen game's screen camera
    bool frontend = false;
    std::vector<float> markers;

    // Per frame.
    int frame = -1;
    int passes = 0;                    // scene-render calls this frame
    int rx_calls_made = 0;
    int view_fov_calls = 0;
    int widen_view_calls = 0;
};

extern HostRuntime host;

// The game's back-buffer width: all screens' for a native multi-screen game.
inline int output_width() { return host.scenario.width * (host.scenario.reference > 0 ? host.scenario.reference : 1); }

inline uint32_t u32(const void* p)
{
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p));
}
