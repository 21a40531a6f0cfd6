// The trampolines' memory shares the process politely: read-execute except
// while a trampoline is written, INT3 wherever no trampoline is, and given
// back to the system with its last trampoline.
#include <algorithm>
#include <vector>

#include <windows.h>

#include "code_arena.h"
#include "engine_fixture.h"

namespace {

// mov edi, edi; push ebp; mov ebp, esp; mov eax, value; pop ebp; ret
uint8_t* hookable(uint8_t value)
{
    return place(Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, value, 0x00, 0x00, 0x00, 0x5D, 0xC3});
}

struct Region {
    const uint8_t* base = nullptr;
    size_t size = 0;
    DWORD state = 0;
    DWORD protect = 0;
};

Region region_of(const void* address)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(address, &info, sizeof info);
    return {static_cast<const uint8_t*>(info.AllocationBase), info.RegionSize, info.State, info.Protect};
}

size_t bytes_other_than_int3(const Region& r)
{
    return size_t(std::count_if(r.base, r.base + r.size, [](uint8_t b) { return b != 0xCC; }));
}

class TrampolineMemory : public Engine {};

TEST_F(TrampolineMemory, ReadExecuteInt3AndGivenBackWithItsLastTrampoline)
{
    // A pool of its own: no other test's trampoline in the block.
    ASSERT_EQ(MH_Uninitialize(), MH_OK);
    ASSERT_EQ(MH_Initialize(), MH_OK);
    // Five moved bytes and the jump back: ten bytes of code per trampoline.
    constexpr size_t trampoline_bytes = 10;
    uint8_t* first = hookable(1);
    uint8_t* second = hookable(2);
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(first, reinterpret_cast<void*>(&counting_detour), &trampoline), MH_OK);
    ASSERT_EQ(MH_EnableHook(first), MH_OK);
    Region block = region_of(trampoline);
    EXPECT_EQ(block.state, DWORD(MEM_COMMIT));
    EXPECT_EQ(block.protect, DWORD(PAGE_EXECUTE_READ)) << "writable only while a trampoline is written";
    EXPECT_EQ(region_of(block.base).size, size_t(0x10000)) << "one protection over the whole block";
    EXPECT_EQ(bytes_other_than_int3(block), trampoline_bytes);
    original = reinterpret_cast<TargetFn>(trampoline);
    EXPECT_EQ(reinterpret_cast<TargetFn>(first)(0, 0), 1);

    void* other = nullptr;
    ASSERT_EQ(MH_CreateHook(second, reinterpret_cast<void*>(&counting_detour), &other), MH_OK);
    EXPECT_EQ(region_of(other).base, block.base);
    EXPECT_EQ(region_of(other).protect, DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(bytes_other_than_int3(block), 2 * trampoline_bytes);

    ASSERT_EQ(MH_RemoveHook(first), MH_OK);
    EXPECT_EQ(region_of(block.base).state, DWORD(MEM_COMMIT)) << "the block still holds a trampoline";
    EXPECT_EQ(region_of(block.base).protect, DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(bytes_other_than_int3(block), trampoline_bytes) << "a freed trampoline is INT3 again";

    ASSERT_EQ(MH_RemoveHook(second), MH_OK);
    EXPECT_EQ(region_of(block.base).state, DWORD(MEM_FREE)) << "the block goes with its last trampoline";
}

}  // namespace
