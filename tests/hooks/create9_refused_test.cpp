// The real DLL when the engine refuses Direct3DCreate9: a stand-in d3d9.dll
// (fake_d3d9.cpp) is the loaded "d3d9.dll". One box without owner, the
// scene-render hook skipped, and the plugin still works as a plugin.
#include <gtest/gtest.h>

#include "build_paths.h"
#include "host_code.h"
#include "plugin_chain.h"
#include "support/debug_capture.h"
#include "support/plugin_under_test.h"

namespace {

// A hookable function at the scene-render address: left alone only because
// the failed Direct3DCreate9 hook ends the constructor's scope.
const std::vector<uint8_t> render_scene_stand_in = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xC3};

TEST(Direct3DCreate9Refused, OneBoxTheSceneRenderHookSkippedAndThePluginReturned)
{
    start_debug_capture();
    start_message_box_watcher();
    ASSERT_EQ(GetModuleHandleA("d3d9.dll"), nullptr) << "the real d3d9 must not be loaded here";
    HMODULE fake = LoadLibraryA(WRAPARC_BUILD_DIR "\\fake_d3d9\\d3d9.dll");
    ASSERT_NE(fake, nullptr);
    ASSERT_EQ(GetModuleHandleA("d3d9.dll"), fake);
    void* create9 = reinterpret_cast<void*>(GetProcAddress(fake, "Direct3DCreate9"));
    ASSERT_NE(create9, nullptr);
    ASSERT_EQ(bytes_at(create9, 4), (std::vector<uint8_t>{0x31, 0xC0, 0xE3, 0x08}))
        << "Wine loaded its builtin d3d9: run with WINEDLLOVERRIDES=d3d9=n (ctest sets it)";
    const std::vector<uint8_t> create9_bytes = bytes_at(create9, 16);

    uint8_t* render_scene = host_render_scene_code();
    ASSERT_NE(render_scene, nullptr) << "the INT3 block does not cover host address 0x47E1E0";
    write_host_code(render_scene, render_scene_stand_in);

    std::string dir = make_temp_dir("create9-refused");
    SetCurrentDirectoryA(dir.c_str());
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
    EXPECT_EQ(bytes_at(create9, 16), create9_bytes);
    EXPECT_EQ(bytes_at(render_scene, render_scene_stand_in.size()), render_scene_stand_in)
        << "the scene-render hook was not attempted";
    EXPECT_STREQ(call_slot<const char*>(plugin, plugin_name_slot), "Wraparc");

    // The stand-in still answers as itself, unhooked.
    clear_debug_lines();
    EXPECT_EQ(reinterpret_cast<Direct3DCreate9Fn>(create9)(sdk_version), nullptr);
    EXPECT_TRUE(debug_lines().empty());
    EXPECT_EQ(create_plugin(&game), plugin);
}

}  // namespace
