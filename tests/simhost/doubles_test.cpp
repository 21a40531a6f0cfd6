// The two sibling-module doubles, loaded into the test process the way the
// game loads them: the bytes the plugin relies on are where it looks.
#include <gtest/gtest.h>

#include <cstring>

#include <windows.h>

#include "build_paths.h"
#include "engine_layout.h"

namespace {

// A failed load is only recorded here and null is returned, so callers assert before they use the
// module.
HMODULE load(const char* name)
{
    HMODULE module = LoadLibraryA((std::string(WRAPARC_BUILD_DIR) + "\\" + name).c_str());
    EXPECT_NE(module, nullptr) << name << " error " << GetLastError();
    return module;
}

uint32_t preferred_base(HMODULE module)
{
    // A module handle is the address of the mapped image, so its headers can be read in place.
    auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
    auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS32*>(reinterpret_cast<const uint8_t*>(module) + dos->e_lfanew);
    return nt->OptionalHeader.ImageBase;
}

DWORD protection(const void* p)
{
    MEMORY_BASIC_INFORMATION info{};
    VirtualQuery(p, &info, sizeof info);
    return info.Protect;
}

// Calls the probe with 2 in eax and takes its result from eax. The early-clobber mark keeps the
// compiler from placing the probe's address in eax, which is overwritten before the call.
int call_probe(const void* probe)
{
    int result;
    asm volatile("movl $2, %%eax\n\tcall *%1" : "=&a"(result) : "r"(probe) : "ecx", "edx", "memory", "cc");
    return result;
}

TEST(EngineDouble, ProbeBytesSitAtRva0x67254OfAModuleBasedAt0x10000000)
{
    HMODULE engine = load("HedgeHog3D.dll");
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(preferred_base(engine), engine_preferred_base);
    // Code that looks for the site at a fixed address depends on the actual load address too, not
    // just on the header.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine), engine_preferred_base) << "loaded away from its preferred base";
    auto* site = reinterpret_cast<uint8_t*>(engine) + engine_probe_rva;
    EXPECT_EQ(std::memcmp(site, engine_probe_code, sizeof engine_probe_code), 0);
    // Code is read-and-execute: a patcher has to unprotect it.
    EXPECT_EQ(protection(site), DWORD(PAGE_EXECUTE_READ));
    EXPECT_EQ(call_probe(site), probe_result_intact);

    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(site, 5, PAGE_EXECUTE_READWRITE, &old));
    uint8_t saved[5];
    std::memcpy(saved, site, 5);
    // 0x90 is the one-byte NOP, so execution runs through all five bytes into the next
    // instruction.
    std::memset(site, 0x90, 5);
    EXPECT_EQ(call_probe(site), probe_result_patched) << "NOPing the five bytes must change the result";
    // The bytes go back before the old protection does, since the page can't be written
    // afterwards.
    std::memcpy(site, saved, 5);
    VirtualProtect(site, 5, old, &old);
    EXPECT_EQ(call_probe(site), probe_result_intact);
}

TEST(RxDouble, CellHoldsAHookableFunctionThatRecordsItsCallsAndTheBtbByteStartsClear)
{
    HMODULE rx = load("rbr_rx.dll");
    ASSERT_NE(rx, nullptr);
    auto* base = reinterpret_cast<uint8_t*>(rx);
    EXPECT_EQ(base[rx_btb_flag_rva], 0);
    void* function = *reinterpret_cast<void**>(base + rx_render_target_cell_rva);
    // The cell holds a pointer, which must lead to the thunk inside this same module.
    ASSERT_EQ(function, base + rx_render_target_thunk_rva);
    // mov edi,edi; push ebp; mov ebp,esp: five bytes a hook can move whole.
    const uint8_t prologue[5] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
    EXPECT_EQ(std::memcmp(function, prologue, 5), 0);

    auto recorded = reinterpret_cast<RxRecordedCallsFn>(GetProcAddress(rx, "rx_recorded_calls"));
    ASSERT_NE(recorded, nullptr);
    using Fn = HRESULT(__stdcall*)(void*, DWORD, void*);
    auto fn = reinterpret_cast<Fn>(function);
    // The pointers are plain, distinct numbers, so each recorded field can be matched to its
    // argument.
    EXPECT_EQ(fn(reinterpret_cast<void*>(0x1234), 0, reinterpret_cast<void*>(0x5678)), 0);
    EXPECT_EQ(fn(reinterpret_cast<void*>(0x4321), 1, nullptr), 0);
    RxCall calls[4] = {};
    // There is room for four, so a result of 2 is the number of calls made and not the capacity.
    ASSERT_EQ(recorded(calls, 4), 2);
    EXPECT_EQ(calls[0].object, 0x1234u);
    EXPECT_EQ(calls[0].surface, 0x5678u);
    EXPECT_EQ(calls[1].index, 1u);
    EXPECT_EQ(calls[1].object, 0x4321u);
}

}  // namespace
