// The real DLL through its exports and raw MSVC-layout method tables.
#include <gtest/gtest.h>

#include "support/debug_capture.h"
#include "support/message_box_watcher.h"
#include "support/plugin_under_test.h"

namespace {

// Indices into the object's method table, in MSVC's layout. call_slot picks the function by
// position alone, so these must follow the order of the virtual methods.
constexpr int slot_deleting_destructor = 0;
constexpr int slot_plugin_name = 1;

// The DLL is loaded once and stays loaded for the whole suite, so its singleton carries over from
// one test to the next.
class PluginEntry : public testing::Test {
protected:
    static void SetUpTestSuite()
    {
        start_debug_capture();
        start_message_box_watcher();
        std::string dir = make_temp_dir("entry");
        SetCurrentDirectoryA(dir.c_str());
        // GetModuleHandleA finds only modules already in the process, and the construction test
        // counts on that lookup failing.
        ASSERT_EQ(GetModuleHandleA("d3d9.dll"), nullptr) << "the test must run without d3d9.dll";
        clear_debug_lines();
        module = load_plugin_copy(dir);
        // Copied here because SetUp clears the captured lines before each test.
        lines_at_load = debug_lines();
        create_plugin = reinterpret_cast<CreatePluginFn>(GetProcAddress(module, "RBR_CreatePlugin"));
        exec = reinterpret_cast<ExecFn>(GetProcAddress(module, "Wraparc_Exec"));
        ASSERT_NE(create_plugin, nullptr);
        ASSERT_NE(exec, nullptr);
    }
    void SetUp() override { clear_debug_lines(); }

    static inline HMODULE module = nullptr;
    static inline std::vector<std::string> lines_at_load;
    static inline CreatePluginFn create_plugin = nullptr;
    static inline ExecFn exec = nullptr;
    // Static, so the game handed to create_plugin outlives the test that first created the plugin.
    static inline FakeGame game;
};

TEST_F(PluginEntry, LoadingLogsNothingWhenTheExecutableIsFound)
{
    EXPECT_TRUE(lines_at_load.empty());
}

// Needs the first create_plugin call after loading: an existing singleton would log nothing. Error
// 126 is ERROR_MOD_NOT_FOUND.
TEST_F(PluginEntry, ConstructionWithoutD3d9LogsTwoLinesAndShowsNoBox)
{
    void* plugin = create_plugin(&game);
    ASSERT_NE(plugin, nullptr);
    EXPECT_EQ(debug_lines(), (std::vector<std::string>{"[Wraparc] Hooking DirectX\n",
                                                       "[Wraparc] GetModuleHandle (d3d9.dll: the game has not loaded it) "
                                                       "failed: error 126\n"}));
    // Gives a box time to appear before its absence is checked.
    Sleep(100);
    EXPECT_TRUE(message_boxes().empty());
    EXPECT_STREQ(call_slot<const char*>(plugin, slot_plugin_name), "Wraparc");
}

TEST_F(PluginEntry, SecondCreateReturnsTheSingletonAndLogsNothing)
{
    void* first = create_plugin(&game);
    // Drops the constructor's lines, present only if this test was the first to create the plugin.
    clear_debug_lines();
    FakeGame other;
    EXPECT_EQ(create_plugin(&other), first);
    EXPECT_TRUE(debug_lines().empty());
}

TEST_F(PluginEntry, ExecAnswersAndLogsUnsignedDecimals)
{
    // The large values catch signed formatting: UINT64_MAX would print as -1, and 1 << 63 as a
    // negative number.
    struct Case {
        uint64_t op, value;
        int64_t answer;
        const char* line;
    } cases[] = {
        {0, 7, 1, "[Wraparc] Exec: 0 7\n"},
        {3, 0, 0, "[Wraparc] Exec: 3 0\n"},
        {UINT64_MAX, UINT64_MAX, 0, "[Wraparc] Exec: 18446744073709551615 18446744073709551615\n"},
        {1, 1ull << 63, 0, "[Wraparc] Exec: 1 9223372036854775808\n"},
    };
    for (const Case& c : cases) {
        clear_debug_lines();
        EXPECT_EQ(exec(c.op, c.value), c.answer) << c.line;
        EXPECT_EQ(debug_lines(), std::vector<std::string>{c.line});
    }
}

TEST_F(PluginEntry, DeletingThroughSlotZeroThenCreatingAgainGivesAWorkingObject)
{
    void* first = create_plugin(&game);
    // Bit 0 of the argument asks MSVC's deleting destructor to free the memory too; it returns the
    // object's address.
    EXPECT_EQ(call_slot<void*>(first, slot_deleting_destructor, 1u), first);
    clear_debug_lines();
    // The allocator may reuse the old address, so the log, not a pointer comparison, proves a new
    // construction.
    void* second = create_plugin(&game);
    ASSERT_NE(second, nullptr);
    // A new object was constructed: its constructor logged again.
    EXPECT_EQ(debug_lines().front(), "[Wraparc] Hooking DirectX\n");
    EXPECT_STREQ(call_slot<const char*>(second, slot_plugin_name), "Wraparc");
    EXPECT_EQ(create_plugin(&game), second);
}

}  // namespace
