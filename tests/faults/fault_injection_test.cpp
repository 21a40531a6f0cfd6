// A full heap at every allocation of the plugin's work: the n-th allocation
// from the start of a device creation, a frame, a Reset, a menu action or an
// export throws, for n = 1, 2, ... until the operation no longer reaches it.
// The game's call must come back as the game expects (its device, D3D_OK,
// the export's answer), and once the heap is fine again the frames are right:
// every screen's target holds that screen's pass.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include <windows.h>

#include "entry/plugin_menus.h"
#include "entry/wraparc.h"
#include "MinHook.h"
#include "failing_new.h"
#include "frame/session.h"
#include "host_code.h"
#include "menu/recording_game.h"
#include "support/d3d9_parameters.h"
#include "support/message_box_watcher.h"

namespace {

constexpr int width = 640, height = 360;
constexpr D3DCOLOR pass_colours[3] = {D3DCOLOR_XRGB(200, 40, 40), D3DCOLOR_XRGB(40, 200, 40),
                                      D3DCOLOR_XRGB(40, 40, 200)};

// The host's memory around its fixed addresses: zero, so the camera chain
// starts with a null cell. A .bss array behind the code covers the chain
// cell's RVA 0x125FC68 in this executable.
uint8_t host_memory[0x1300000];
alignas(4) uint8_t host_game[0xD00];  // HostGame's layout: game mode 1, no view widener

IDirect3DDevice9* scene_device = nullptr;
int scene_calls = 0;

// The host's scene: each call clears the bound target with the next pass's colour.
void __fastcall host_scene(void*)
{
    if (scene_device != nullptr)
        scene_device->Clear(0, nullptr, D3DCLEAR_TARGET, pass_colours[scene_calls % 3], 1.0f, 0);
    ++scene_calls;
}

class FaultInjection : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The plugin places this test's game window over the top-left of the
        // shared display, where the simulated game's pictures are read: one
        // game on the display at a time, as simhost takes it.
        HANDLE display_lock = CreateMutexA(nullptr, FALSE, "wraparc-simhost-display");
        DWORD waited = WaitForSingleObject(display_lock, 120000);
        ASSERT_TRUE(waited == WAIT_OBJECT_0 || waited == WAIT_ABANDONED);
        MH_Initialize();  // as the DLL's entry does
        d3d9 = LoadLibraryA("d3d9.dll");
        ASSERT_NE(d3d9, nullptr);
        start_message_box_watcher();  // a configuration read that fails tells the user
        auto chain_cell = reinterpret_cast<uint8_t*>(GetModuleHandleA(nullptr)) + (0x165FC68 - 0x400000);
        ASSERT_TRUE(chain_cell >= host_memory && chain_cell + 4 <= host_memory + sizeof host_memory);
        host_game[0x728] = 1;
        // mov eax, host_scene; jmp eax: the thiscall's ECX reaches host_scene's first argument.
        uint8_t* scene = host_render_scene_code();
        ASSERT_NE(scene, nullptr);
        auto target = reinterpret_cast<uintptr_t>(&host_scene);
        write_host_code(scene, {0xB8, uint8_t(target), uint8_t(target >> 8), uint8_t(target >> 16),
                                uint8_t(target >> 24), 0xFF, 0xE0});

        char temp[MAX_PATH] = {};
        GetTempPathA(sizeof temp, temp);
        std::string dir = std::string(temp) + "wraparc-faults-" + std::to_string(GetCurrentProcessId());
        CreateDirectoryA(dir.c_str(), nullptr);
        CreateDirectoryA((dir + "\\Plugins").c_str(), nullptr);
        FILE* f = std::fopen((dir + "\\Plugins\\Wraparc.toml").c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputs("side_monitors_half_hz = false\n[[screen]]\nprimary = true\nx = 640\n[[screen]]\nx = 0\n"
                   "[[screen]]\nx = 1280\n",
                   f);
        std::fclose(f);
        ASSERT_TRUE(SetCurrentDirectoryA(dir.c_str()));

        plugin = create_plugin(&game);
        ASSERT_NE(plugin, nullptr);
        auto create9 = reinterpret_cast<IDirect3D9*(WINAPI*)(UINT)>(GetProcAddress(d3d9, "Direct3DCreate9"));
        d3d = create9(D3D_SDK_VERSION);  // through the plugin's detour: CreateDevice is hooked
        ASSERT_NE(d3d, nullptr);
        // Shown, as a game's window is: the plugin leaves devices on hidden windows alone.
        window = CreateWindowExA(0, "STATIC", "faults", WS_POPUP | WS_VISIBLE, 0, 0, width, height, nullptr,
                                 nullptr, GetModuleHandleA(nullptr), nullptr);
    }

    static D3DPRESENT_PARAMETERS game_parameters()
    {
        return windowed_parameters(width, height, true);
    }

    static IDirect3DDevice9* create_device(D3DPRESENT_PARAMETERS& p)
    {
        IDirect3DDevice9* device = nullptr;
        HRESULT result = d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                           D3DCREATE_HARDWARE_VERTEXPROCESSING, &p, &device);
        return SUCCEEDED(result) ? device : nullptr;
    }

    // One frame as the game draws it: the scene call, then Present.
    static HRESULT frame(IDirect3DDevice9* device)
    {
        scene_device = device;
        scene_calls = 0;
        device->BeginScene();
        reinterpret_cast<void(__thiscall*)(void*)>(host_render_scene_code())(host_game);
        device->EndScene();
        return device->Present(nullptr, nullptr, nullptr, nullptr);
    }

    static D3DCOLOR pixel_of(IDirect3DDevice9* device, IDirect3DSurface9* target)
    {
        IDirect3DSurface9* copy = nullptr;
        D3DCOLOR colour = 0;
        if (SUCCEEDED(device->CreateOffscreenPlainSurface(width, height, D3DFMT_X8R8G8B8, D3DPOOL_SYSTEMMEM, &copy,
                                                          nullptr)) &&
            SUCCEEDED(device->GetRenderTargetData(target, copy))) {
            D3DLOCKED_RECT locked = {};
            if (SUCCEEDED(copy->LockRect(&locked, nullptr, D3DLOCK_READONLY))) {
                colour = static_cast<const D3DCOLOR*>(locked.pBits)[width / 2] | 0xFF000000u;
                copy->UnlockRect();
            }
        }
        if (copy != nullptr)
            copy->Release();
        return colour;
    }

    // A frame on the healthy heap draws every screen's pass into its own target.
    static void expect_right_frames(IDirect3DDevice9* device, const std::string& after)
    {
        SCOPED_TRACE(after);
        ASSERT_EQ(frame(device), D3D_OK);
        ASSERT_EQ(frame(device), D3D_OK);
        GameDevice* game = session().game_device(device);
        ASSERT_NE(game, nullptr);
        ASSERT_TRUE(game->ready());
        EXPECT_EQ(scene_calls, 3);
        ASSERT_EQ(game->screen_targets.size(), 3u);
        // The side screens are drawn first, the centre last.
        for (std::size_t i = 0; i < 3; ++i)
            EXPECT_EQ(pixel_of(device, game->screen_targets[i].surface), pass_colours[(i + 2) % 3] | 0xFF000000u) << i;
        EXPECT_FALSE(session().frame.in_screen_pass);
    }

    static inline HMODULE d3d9 = nullptr;
    static inline IDirect3D9* d3d = nullptr;
    static inline HWND window = nullptr;
    static inline RecordingGame game;
    static inline IPlugin* plugin = nullptr;
};

// Runs op with the n-th allocation failing for n = 1, 2, ... until op makes
// fewer than n; returns how many allocation points were swept.
template <typename Op>
long sweep(Op op)
{
    long n = 1;
    for (;; ++n) {
        fail_allocation(n);
        op(n);
        bool reached = allocation_failed();
        fail_allocation(0);
        if (!reached || testing::Test::HasFatalFailure())
            return n - 1;
    }
}

TEST_F(FaultInjection, DeviceCreationFramesResetMenuAndExports)
{
    long points = sweep([](long n) {
        D3DPRESENT_PARAMETERS p = game_parameters();
        IDirect3DDevice9* device = create_device(p);
        ASSERT_NE(device, nullptr) << "creation with allocation " << n << " failing: the game has its device";
        fail_allocation(0);
        EXPECT_EQ(frame(device), D3D_OK) << n;
        device->Release();
    });
    // toml++ parses on a thread of its own, whose allocations are not swept.
    EXPECT_GT(points, 15) << "a creation reads the file and makes the record";

    D3DPRESENT_PARAMETERS p = game_parameters();
    IDirect3DDevice9* device = create_device(p);
    ASSERT_NE(device, nullptr);
    expect_right_frames(device, "a creation on a healthy heap");

    EXPECT_EQ(sweep([&](long n) { EXPECT_EQ(frame(device), D3D_OK) << n; }), 0) << "frames allocate nothing";

    points = sweep([&](long n) {
        EXPECT_EQ(device->Reset(&p), D3D_OK) << "Reset with allocation " << n << " failing";
        fail_allocation(0);
        EXPECT_EQ(frame(device), D3D_OK) << n;
    });
    EXPECT_GT(points, 0);
    ASSERT_EQ(device->Reset(&p), D3D_OK);
    expect_right_frames(device, "a Reset on a healthy heap");

    main_menu.selected_index = 3;  // Save
    points = sweep([&](long) {
        plugin->draw_frontend_page();
        plugin->handle_frontend_input(0, 0, 0, 0, 0, 1);
    });
    EXPECT_GT(points, 0);
    main_menu.selected_index = 0;
    points = sweep([&](long n) {
        // Numbers long enough that the log line does not fit a string's own buffer.
        EXPECT_EQ(plugin_exec(0, UINT64_MAX), 1) << n;
        EXPECT_EQ(plugin_exec(UINT64_MAX, 7), 0) << n;
    });
    EXPECT_GT(points, 0);
    expect_right_frames(device, "menu actions and exports");
    device->Release();
}

}  // namespace
