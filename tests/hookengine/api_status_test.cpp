// MinHook's status codes on every path, MH_ALL_HOOKS, and the engine's life
// cycle.
#include <set>
#include <string>
#include <vector>

#include <windows.h>

#include "code_arena.h"
#include "engine_fixture.h"

namespace {

// Drives the hook engine through its public calls and checks the status each returns, along with
// the target's bytes and behaviour. Targets are tiny machine-code functions placed in executable
// memory, and all hooks share one detour that counts its calls in detour_calls and goes on through
// original. A test that calls a hooked target must therefore first point original at that target's
// trampoline. A hook is created disabled, then enabled, disabled and removed, and calls out of
// that order have their own status codes. The engine must be initialized for all of this, so the
// test that shuts it down starts it again.
void* detour()
{
    return reinterpret_cast<void*>(&counting_detour);
}

// mov edi, edi; push ebp; mov ebp, esp; mov eax, value; pop ebp; ret
uint8_t* hookable(uint8_t value)
{
    // The first three instructions take 2 + 1 + 2 = 5 bytes, exactly the room a relative jump
    // needs, so no instruction is cut in two. The value fills only the low byte of the immediate,
    // which limits results to 0..255.
    return place(Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, value, 0x00, 0x00, 0x00, 0x5D, 0xC3});
}

// The placed code never reads the two arguments; the value it loads into eax is the result.
int call(const void* target)
{
    return reinterpret_cast<TargetFn>(const_cast<void*>(target))(0, 0);
}

// Gives these tests a suite name of their own while keeping the set-up of Engine.
class Status : public Engine {};

TEST_F(Status, InitializeTwiceAnswersAlreadyInitialized)
{
    // The engine is already up, so even this first call is refused; the second shows that a
    // refusal changes nothing.
    EXPECT_EQ(MH_Initialize(), MH_ERROR_ALREADY_INITIALIZED);
    EXPECT_EQ(MH_Initialize(), MH_ERROR_ALREADY_INITIALIZED);
}

// The name shows in the plugin's "Could not enable hook: ..." message: each
// status has its own, numbers outside the enumeration are no crash.
TEST_F(Status, EveryStatusHasItsOwnName)
{
    std::set<std::string> names;
    // The loop relies on the enumeration having no gaps between these two ends. A status added
    // after the last one needs the bound moved, here and in the check below.
    for (int s = MH_UNKNOWN; s <= MH_ERROR_FUNCTION_NOT_FOUND; ++s) {
        std::string name = MH_StatusToString(static_cast<MH_STATUS>(s));
        EXPECT_EQ(name.rfind("MH_", 0), 0u) << s << ": " << name;
        EXPECT_TRUE(names.insert(name).second) << s << " shares its name " << name;
    }
    for (int s : {MH_UNKNOWN - 1, MH_ERROR_FUNCTION_NOT_FOUND + 1, 99})
        EXPECT_STREQ(MH_StatusToString(static_cast<MH_STATUS>(s)), "(unknown)") << s;
    EXPECT_STREQ(MH_StatusToString(MH_EnableHook(hookable(4))), "MH_ERROR_NOT_CREATED");
}

TEST_F(Status, ErrorPathsOfOneHook)
{
    // One target goes through every state, from not created to disabled, enabled, disabled and
    // gone, with the calls that do not fit a state tried in it.
    uint8_t* target = hookable(1);
    EXPECT_EQ(MH_EnableHook(target), MH_ERROR_NOT_CREATED);
    EXPECT_EQ(MH_DisableHook(target), MH_ERROR_NOT_CREATED);
    EXPECT_EQ(MH_RemoveHook(target), MH_ERROR_NOT_CREATED);

    ASSERT_EQ(MH_CreateHook(target, detour(), nullptr), MH_OK) << "no trampoline pointer wanted";
    EXPECT_EQ(MH_CreateHook(target, detour(), nullptr), MH_ERROR_ALREADY_CREATED);
    EXPECT_EQ(MH_DisableHook(target), MH_ERROR_DISABLED) << "created disabled";
    EXPECT_EQ(MH_EnableHook(target), MH_OK);
    EXPECT_EQ(MH_EnableHook(target), MH_ERROR_ENABLED);
    EXPECT_EQ(MH_CreateHook(target, detour(), nullptr), MH_ERROR_ALREADY_CREATED);
    EXPECT_EQ(MH_DisableHook(target), MH_OK);
    EXPECT_EQ(MH_DisableHook(target), MH_ERROR_DISABLED);
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
    EXPECT_EQ(MH_RemoveHook(target), MH_ERROR_NOT_CREATED);
    EXPECT_EQ(MH_EnableHook(target), MH_ERROR_NOT_CREATED);
}

TEST_F(Status, RemovingAnEnabledHookRestoresTheBytesAndFreesTheTarget)
{
    uint8_t* target = hookable(2);
    // Sixteen bytes take in the twelve of the function and four behind it, so a write past the end
    // would show too.
    const std::vector<uint8_t> before = bytes_at(target, 16);
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, detour(), &trampoline), MH_OK);
    original = reinterpret_cast<TargetFn>(trampoline);
    ASSERT_EQ(MH_EnableHook(target), MH_OK);
    // There is no disable first: removal itself has to take the jump out of the target.
    ASSERT_EQ(MH_RemoveHook(target), MH_OK);
    EXPECT_EQ(bytes_at(target, 16), before);
    EXPECT_EQ(call(target), 2);
    EXPECT_EQ(detour_calls, 0);
    // The same target can be hooked anew.
    ASSERT_EQ(MH_CreateHook(target, detour(), &trampoline), MH_OK);
    // The new hook has its own trampoline; the one stored before belonged to the removed hook.
    original = reinterpret_cast<TargetFn>(trampoline);
    ASSERT_EQ(MH_EnableHook(target), MH_OK);
    EXPECT_EQ(call(target), 2);
    EXPECT_EQ(detour_calls, 1);
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
}

TEST_F(Status, TargetsAndDetoursOutsideExecutableMemory)
{
    auto data = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE));
    ASSERT_NE(data, nullptr);
    // The bytes are a valid function start, so only the page's protection can be the reason for
    // the refusal.
    data[0] = 0x8B, data[1] = 0xFF, data[2] = 0x55, data[3] = 0x8B, data[4] = 0xEC;  // looks like code
    // Asking for execute access is not enough, as a reserved page has no memory behind it until it
    // is committed.
    auto reserved = VirtualAlloc(nullptr, 4096, MEM_RESERVE, PAGE_EXECUTE_READWRITE);  // never committed
    // A good target for the two detour cases, so that the detour alone is at fault there.
    uint8_t* target = hookable(3);
    struct Case {
        const char* name;
        void* target;
        void* detour;
    } cases[] = {
        {"target in read-write data", data, detour()},
        {"target reserved, not committed", reserved, detour()},
        {"null target (MH_ALL_HOOKS)", MH_ALL_HOOKS, detour()},
        {"detour in read-write data", target, data},
        {"null detour", target, nullptr},
    };
    for (const Case& c : cases)
        EXPECT_EQ(MH_CreateHook(c.target, c.detour, nullptr), MH_ERROR_NOT_EXECUTABLE) << c.name;
    EXPECT_EQ(MH_EnableHook(target), MH_ERROR_NOT_CREATED) << "nothing was created";
    VirtualFree(data, 0, MEM_RELEASE);
    VirtualFree(reserved, 0, MEM_RELEASE);
}

TEST_F(Status, RefusedTargetsAreUnsupportedAndUntouched)
{
    struct Case {
        const char* name;
        uint8_t* target;
    } cases[] = {
        {"ret", place(Code{0xC3})},
        {"int3 padding", place(Code{0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC})},
        {"loop leaving the copy", place(Code{0x31, 0xC0, 0xE2, 0x10, 0x90, 0x90})},
        {"undecodable", place(Code{0x0F, 0x05, 0xC3})},
        // Five bytes of code would be there, but the fifth lies on a page
        // that cannot be read.
        {"before an inaccessible page", place_before_guard(Code{0x8B, 0xFF, 0x55, 0x8B})},
    };
    for (const Case& c : cases) {
        // Only four bytes are compared because the guard case has no more: a fifth would be read
        // from the inaccessible page.
        const std::vector<uint8_t> before = bytes_at(c.target, 4);
        // A value that is neither null nor a real trampoline reveals any write to the pointer,
        // even one that clears it.
        void* trampoline = reinterpret_cast<void*>(1);
        EXPECT_EQ(MH_CreateHook(c.target, detour(), &trampoline), MH_ERROR_UNSUPPORTED_FUNCTION) << c.name;
        EXPECT_EQ(trampoline, reinterpret_cast<void*>(1)) << c.name << ": no trampoline handed out";
        EXPECT_EQ(bytes_at(c.target, 4), before) << c.name;
        EXPECT_EQ(MH_EnableHook(c.target), MH_ERROR_NOT_CREATED) << c.name;
    }
    // Followed by a readable page, the same four bytes and the next one hook.
    uint8_t* readable = place(Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xC3});
    EXPECT_EQ(MH_CreateHook(readable, detour(), nullptr), MH_OK);
    EXPECT_EQ(MH_RemoveHook(readable), MH_OK);
}

TEST_F(Status, AllHooksEnablesAndDisablesEveryOneUnderOneCall)
{
    std::vector<uint8_t*> targets = {hookable(10), hookable(11), hookable(12)};
    std::vector<std::vector<uint8_t>> before;
    for (uint8_t* t : targets) {
        before.push_back(bytes_at(t, 16));
        ASSERT_EQ(MH_CreateHook(t, detour(), nullptr), MH_OK);
    }
    ASSERT_EQ(MH_EnableHook(targets[1]), MH_OK);  // one already enabled does not stop the rest
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    for (uint8_t* t : targets)
        EXPECT_EQ(jump_destination(t), detour());
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK) << "nothing left to enable is no error";

    // The mixed state again, now for disabling: a hook that is already off must not stop the
    // others.
    ASSERT_EQ(MH_DisableHook(targets[0]), MH_OK);
    EXPECT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);
    for (size_t i = 0; i < targets.size(); ++i)
        EXPECT_EQ(bytes_at(targets[i], 16), before[i]);
    EXPECT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);
    for (uint8_t* t : targets) {
        // This status, rather than MH_ERROR_NOT_CREATED, shows that disabling all hooks keeps them
        // registered.
        EXPECT_EQ(MH_DisableHook(t), MH_ERROR_DISABLED);
        EXPECT_EQ(MH_RemoveHook(t), MH_OK);
    }
}

TEST_F(Status, ManyHooksOutgrowOnePoolBlock)
{
    // A 64 KiB block holds about a thousand trampolines.
    constexpr int count = 1500;
    std::vector<uint8_t*> targets;
    std::vector<void*> trampolines;
    for (int i = 0; i < count; ++i) {
        // The value wraps, so targets 0 and 256 both return 0; they are still separate functions
        // at separate addresses.
        uint8_t* t = hookable(uint8_t(i));
        void* trampoline = nullptr;
        ASSERT_EQ(MH_CreateHook(t, detour(), &trampoline), MH_OK) << i;
        targets.push_back(t);
        trampolines.push_back(trampoline);
    }
    ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK);
    for (int i = 0; i < count; i += 97) {
        // The detour is shared, so original has to follow the target about to be called.
        original = reinterpret_cast<TargetFn>(trampolines[i]);
        EXPECT_EQ(call(targets[i]), uint8_t(i));
    }
    // Rounds up the number of steps: indices 0, 97, ... 1455 make 16 calls, and (1500 + 96) / 97
    // is 16.
    EXPECT_EQ(detour_calls, (count + 96) / 97);
    ASSERT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK);  // one freeze, not one per removal
    for (uint8_t* t : targets)
        ASSERT_EQ(MH_RemoveHook(t), MH_OK);
}

// Last in this file: it takes the engine down and up again.
TEST_F(Status, UninitializeRestoresEverythingAndLocksTheApi)
{
    uint8_t* enabled = hookable(20);
    // This hook is never enabled, so that shutting down is tested on a disabled hook as well.
    uint8_t* created = hookable(21);
    const std::vector<uint8_t> before = bytes_at(enabled, 16);
    ASSERT_EQ(MH_CreateHook(enabled, detour(), nullptr), MH_OK);
    ASSERT_EQ(MH_CreateHook(created, detour(), nullptr), MH_OK);
    ASSERT_EQ(MH_EnableHook(enabled), MH_OK);

    ASSERT_EQ(MH_Uninitialize(), MH_OK);
    EXPECT_EQ(bytes_at(enabled, 16), before);
    EXPECT_EQ(call(enabled), 20);
    EXPECT_EQ(MH_Uninitialize(), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_CreateHook(enabled, detour(), nullptr), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_EnableHook(enabled), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_DisableHook(enabled), MH_ERROR_NOT_INITIALIZED);
    EXPECT_EQ(MH_RemoveHook(enabled), MH_ERROR_NOT_INITIALIZED);

    ASSERT_EQ(MH_Initialize(), MH_OK);
    EXPECT_EQ(MH_EnableHook(enabled), MH_ERROR_NOT_CREATED) << "the old hooks are gone";
    // MH_OK instead of MH_ERROR_ALREADY_CREATED proves that neither the enabled nor the disabled
    // hook outlived the shutdown.
    EXPECT_EQ(MH_CreateHook(enabled, detour(), nullptr), MH_OK);
    EXPECT_EQ(MH_CreateHook(created, detour(), nullptr), MH_OK);
    EXPECT_EQ(MH_RemoveHook(enabled), MH_OK);
    EXPECT_EQ(MH_RemoveHook(created), MH_OK);
}

}  // namespace
