// Shared by the engine tests: one initialisation per process, and a detour
// that counts its calls and runs the original through the trampoline.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "MinHook.h"

// Every hand-assembled target: ECX and EDX in, EAX out, no stack arguments.
using TargetFn = int(__fastcall*)(int ecx, int edx);

inline TargetFn original = nullptr;
inline int detour_calls = 0;

inline int __fastcall counting_detour(int ecx, int edx)
{
    ++detour_calls;
    return original(ecx, edx);
}

// Where the E9 at address jumps to, or nullptr when there is none.
inline const void* jump_destination(const void* address)
{
    auto p = static_cast<const uint8_t*>(address);
    if (p[0] != 0xE9)
        return nullptr;
    int32_t rel;
    std::memcpy(&rel, p + 1, 4);
    return p + 5 + rel;
}

class Engine : public testing::Test {
protected:
    void SetUp() override
    {
        MH_STATUS status = MH_Initialize();
        ASSERT_TRUE(status == MH_OK || status == MH_ERROR_ALREADY_INITIALIZED) << MH_StatusToString(status);
        detour_calls = 0;
        original = nullptr;
    }
};
