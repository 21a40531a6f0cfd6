// The hook chain of the real DLL on a real d3d9 (Wine's or the Vulkan-based one), with a hookable function at
// the host's scene-render address: the constructor hooks Direct3DCreate9 and
// that function, Direct3DCreate9 hooks CreateDevice once, however many
// Direct3D objects and plugin objects are made.
#include <gtest/gtest.h>

#include "host_code.h"
#include "plugin_chain.h"
#include "support/debug_capture.h"
#include "support/plugin_under_test.h"

namespace {

// mov edi, edi; push ebp; mov ebp, esp; pop ebp; ret: a __thiscall member
// without arguments, as the host's scene-render function is.
const std::vector<uint8_t> render_scene_stand_in = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xC3};

class HookChain : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // The host brings d3d9 before it creates the plugin. Loaded before the
        // watcher thread starts: d3d9's DllMain registers a window class under
        // the loader lock, and Wine deadlocks if the watcher's first window
        // call is then loading the display driver.
        d3d9 = LoadLibraryA("d3d9.dll");
        ASSERT_NE(d3d9, nullptr);
        start_debug_capture();
        start_message_box_watcher();
        render_scene = host_render_scene_code();
        ASSERT_NE(render_scene, nullptr) << "the INT3 block does not cover host address 0x47E1E0";
        write_host_code(render_scene, render_scene_stand_in);
        std::string dir = make_temp_dir("hook-chain");
        SetCurrentDirectoryA(dir.c_str());

        create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(d3d9, "Direct3DCreate9"));
        ASSERT_NE(create9, nullptr);
        create9_bytes = bytes_at(reinterpret_cast<void*>(create9), 16);
        // CreateDevice's own bytes, whatever d3d9 this is, from a Direct3D
        // object made before the plugin is.
        void* probe = create9(sdk_version);
        ASSERT_NE(probe, nullptr);
        create_device_bytes = bytes_at(method_address(probe, create_device_slot), 16);

        plugin_module = load_plugin_copy(dir);
        auto create_plugin = reinterpret_cast<CreatePluginFn>(GetProcAddress(plugin_module, "RBR_CreatePlugin"));
        ASSERT_NE(create_plugin, nullptr);
        clear_debug_lines();
        clear_message_boxes();
        plugin = create_plugin(&game);
        lines_at_creation = debug_lines();
        boxes_at_creation = message_boxes();
    }

    void SetUp() override
    {
        clear_debug_lines();
        clear_message_boxes();
    }

    // The host's first Direct3D object, made once for the tests that need it.
    static void* first_d3d()
    {
        static void* d3d = create9(sdk_version);
        return d3d;
    }

    static inline uint8_t* render_scene = nullptr;
    static inline HMODULE d3d9 = nullptr;
    static inline Direct3DCreate9Fn create9 = nullptr;
    static inline std::vector<uint8_t> create9_bytes;
    static inline std::vector<uint8_t> create_device_bytes;
    static inline HMODULE plugin_module = nullptr;
    static inline FakeGame game;
    static inline void* plugin = nullptr;
    static inline std::vector<std::string> lines_at_creation;
    static inline std::vector<MessageBoxRecord> boxes_at_creation;
};

TEST_F(HookChain, ConstructionHooksDirect3DCreate9AndTheSceneRenderFunctionQuietly)
{
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(lines_at_creation, std::vector<std::string>{plugin_line("Hooking DirectX")});
    EXPECT_TRUE(boxes_at_creation.empty());
    EXPECT_TRUE(jumps_into(reinterpret_cast<void*>(create9), plugin_module));
    EXPECT_TRUE(jumps_into(render_scene, plugin_module));
    EXPECT_STREQ(call_slot<const char*>(plugin, plugin_name_slot), "Wraparc");
}

TEST_F(HookChain, FirstDirect3DCreate9HooksCreateDevice)
{
    void* d3d = first_d3d();
    ASSERT_NE(d3d, nullptr);
    EXPECT_TRUE(debug_lines().empty());
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_TRUE(jumps_into(method_address(d3d, create_device_slot), plugin_module));

    // The call goes through the plugin's detour, which logs the failure.
    EXPECT_TRUE(FAILED(create_device_on_missing_adapter(d3d)));
    EXPECT_EQ(debug_lines(), (std::vector<std::string>{plugin_line("GetDeviceCaps failed: HRESULT 8876086C"), plugin_line("CreateDevice failed: HRESULT 8876086C")}));
}

TEST_F(HookChain, SecondDirect3DCreate9FindsCreateDeviceHookedAndSaysNothing)
{
    void* first = first_d3d();
    ASSERT_NE(first, nullptr);
    clear_debug_lines();
    // An overlay's own Direct3D object, for its throwaway device.
    void* second = create9(sdk_version);
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // Both objects share one CreateDevice, already hooked by the first call.
    EXPECT_EQ(method_address(second, create_device_slot), method_address(first, create_device_slot));
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_EQ(debug_lines(), std::vector<std::string>{});

    EXPECT_TRUE(FAILED(create_device_on_missing_adapter(second)));
    EXPECT_TRUE(FAILED(create_device_on_missing_adapter(first)));
    EXPECT_EQ(debug_lines(), (std::vector<std::string>{plugin_line("GetDeviceCaps failed: HRESULT 8876086C"), plugin_line("CreateDevice failed: HRESULT 8876086C"),
                                                       plugin_line("GetDeviceCaps failed: HRESULT 8876086C"), plugin_line("CreateDevice failed: HRESULT 8876086C")}));
    EXPECT_TRUE(jumps_into(method_address(second, create_device_slot), plugin_module));
}

TEST_F(HookChain, APluginObjectMadeAgainFindsItsHooksInForce)
{
    void* d3d = first_d3d();
    ASSERT_NE(d3d, nullptr);
    // The host deletes the plugin (slot 0, flags 1: free it) and asks for one again.
    call_slot<void*>(plugin, 0, 1u);
    auto create_plugin = reinterpret_cast<CreatePluginFn>(GetProcAddress(plugin_module, "RBR_CreatePlugin"));
    plugin = create_plugin(&game);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(debug_lines(), std::vector<std::string>{plugin_line("Hooking DirectX")});
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_TRUE(jumps_into(reinterpret_cast<void*>(create9), plugin_module));
    EXPECT_TRUE(jumps_into(render_scene, plugin_module));
    EXPECT_TRUE(jumps_into(method_address(create9(sdk_version), create_device_slot), plugin_module));
    EXPECT_TRUE(message_boxes().empty());
}

// Last: it unloads the DLL. Its hook records are statics whose destructors
// disable their hooks, while the engine's own state must still be there.
TEST_F(HookChain, UnloadingTheDllRestoresEveryHookedFunction)
{
    void* d3d = first_d3d();
    ASSERT_NE(d3d, nullptr);
    void* create_device = method_address(d3d, create_device_slot);
    ASSERT_TRUE(FreeLibrary(plugin_module));
    EXPECT_EQ(GetModuleHandleA("Wraparc.dll"), nullptr);
    EXPECT_EQ(bytes_at(reinterpret_cast<void*>(create9), 16), create9_bytes);
    EXPECT_EQ(bytes_at(render_scene, render_scene_stand_in.size()), render_scene_stand_in);
    EXPECT_EQ(bytes_at(create_device, 16), create_device_bytes);

    // Direct3D works on, without the plugin.
    void* d3d_after = create9(sdk_version);
    EXPECT_NE(d3d_after, nullptr);
    EXPECT_TRUE(FAILED(create_device_on_missing_adapter(d3d_after)));
    EXPECT_EQ(debug_lines(), std::vector<std::string>{});
    EXPECT_TRUE(message_boxes().empty());
}

}  // namespace
