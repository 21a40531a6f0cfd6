// The real DLL on Wine's d3d9 when the host's scene-render address holds
// nothing hookable (INT3 padding): Direct3DCreate9 is hooked, the second
// installation of the constructor's scope fails with one box, and the chain
// goes on.
#include <gtest/gtest.h>

#include "host_code.h"
#include "plugin_chain.h"
#include "support/debug_capture.h"
#include "support/plugin_under_test.h"

namespace {

TEST(RenderSceneRefused, OneBoxAndDirect3DCreate9StillHooksCreateDevice)
{
    HMODULE d3d9 = LoadLibraryA("d3d9.dll");  // before the watcher thread: see chain_test.cpp
    ASSERT_NE(d3d9, nullptr);
    start_debug_capture();
    start_message_box_watcher();
    uint8_t* render_scene = host_render_scene_code();
    ASSERT_NE(render_scene, nullptr) << "the INT3 block does not cover host address 0x47E1E0";
    const std::vector<uint8_t> padding = bytes_at(render_scene, 8);
    ASSERT_EQ(padding, std::vector<uint8_t>(8, 0xCC));
    std::string dir = make_temp_dir("render-scene-refused");
    SetCurrentDirectoryA(dir.c_str());
    auto create9 = reinterpret_cast<Direct3DCreate9Fn>(GetProcAddress(d3d9, "Direct3DCreate9"));
    ASSERT_NE(create9, nullptr);
    HMODULE plugin_module = load_plugin_copy(dir);
    auto create_plugin = reinterpret_cast<CreatePluginFn>(GetProcAddress(plugin_module, "RBR_CreatePlugin"));
    ASSERT_NE(create_plugin, nullptr);

    clear_debug_lines();
    FakeGame game;
    void* plugin = create_plugin(&game);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(debug_lines(), (std::vector<std::string>{plugin_line("Hooking DirectX"), plugin_line("Could not hook")}));
    std::vector<MessageBoxRecord> boxes = message_boxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_TRUE(is_could_not_hook_box(boxes[0])) << boxes[0].caption << ": " << boxes[0].text;
    EXPECT_EQ(bytes_at(render_scene, 8), padding) << "nothing written over the padding";
    EXPECT_TRUE(jumps_into(reinterpret_cast<void*>(create9), plugin_module));

    clear_debug_lines();
    clear_message_boxes();
    void* d3d = create9(sdk_version);
    ASSERT_NE(d3d, nullptr);
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_TRUE(FAILED(create_device_on_missing_adapter(d3d)));
    EXPECT_EQ(debug_lines(), (std::vector<std::string>{plugin_line("GetDeviceCaps failed: HRESULT 8876086C"), plugin_line("CreateDevice failed: HRESULT 8876086C")}));
}

}  // namespace
