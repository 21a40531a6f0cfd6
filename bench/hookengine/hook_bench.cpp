// Figures for the hook engine under Wine: ns per call through a hook against
// the same call unhooked, and what creating and toggling a hook costs.
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <thread>
#include <vector>

#include <windows.h>

#include "MinHook.h"

namespace {

using TargetFn = int(__fastcall*)(int ecx, int edx);

TargetFn trampoline = nullptr;
volatile int sink = 0;  // keeps the calls' results alive

int __fastcall detour(int ecx, int edx)
{
    return trampoline(ecx, edx);
}

// mov edi, edi; push ebp; mov ebp, esp; lea eax, [ecx+edx]; pop ebp; ret:
// Wine's d3d9 prologue around next to no work, so the hook's share shows.
uint8_t* place_target()
{
    static const uint8_t code[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x8D, 0x04, 0x11, 0x5D, 0xC3};
    auto memory = static_cast<uint8_t*>(VirtualAlloc(nullptr, 4096, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE));
    std::memcpy(memory, code, sizeof code);
    return memory;
}

double now_ns()
{
    static LARGE_INTEGER frequency = [] {
        LARGE_INTEGER f;
        QueryPerformanceFrequency(&f);
        return f;
    }();
    LARGE_INTEGER t;
    QueryPerformanceCounter(&t);
    return double(t.QuadPart) * 1e9 / double(frequency.QuadPart);
}

// Best of several rounds: the least disturbed one.
double ns_per_call(TargetFn volatile& fn, int calls)
{
    double best = 1e30;
    for (int round = 0; round < 7; ++round) {
        int sum = 0;
        double start = now_ns();
        for (int i = 0; i < calls; ++i)
            sum += fn(i, 1);
        double elapsed = now_ns() - start;
        sink = sum;
        if (elapsed / calls < best)
            best = elapsed / calls;
    }
    return best;
}

double us_per_toggle(void* target, int cycles)
{
    double start = now_ns();
    for (int i = 0; i < cycles; ++i) {
        MH_EnableHook(target);
        MH_DisableHook(target);
    }
    return (now_ns() - start) / cycles / 2 / 1000;
}

}  // namespace

int main()
{
    MH_Initialize();
    uint8_t* target = place_target();
    TargetFn volatile call = reinterpret_cast<TargetFn>(target);
    constexpr int calls = 20'000'000;

    double plain = ns_per_call(call, calls);
    void* original = nullptr;
    if (MH_CreateHook(target, reinterpret_cast<void*>(&detour), &original) != MH_OK)
        return 1;
    trampoline = reinterpret_cast<TargetFn>(original);
    MH_EnableHook(target);
    double hooked = ns_per_call(call, calls);
    MH_DisableHook(target);
    std::printf("call unhooked:            %6.2f ns\n", plain);
    std::printf("call through the hook:    %6.2f ns  (+%.2f ns: jump, detour, trampoline, jump back)\n", hooked,
                hooked - plain);

    // Almost all of it is Wine's CreateToolhelp32Snapshot and the walk over
    // every thread of the prefix's processes.
    std::printf("enable or disable:        %6.1f us  (the thread freeze, no other thread)\n",
                us_per_toggle(target, 200));

    // Idle threads the freeze has to stop and resume each time.
    HANDLE stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::vector<std::thread> idle;
    for (int i = 0; i < 8; ++i)
        idle.emplace_back([stop] { WaitForSingleObject(stop, INFINITE); });
    std::printf("enable or disable:        %6.1f us  (8 idle threads)\n", us_per_toggle(target, 200));
    SetEvent(stop);
    for (std::thread& t : idle)
        t.join();

    MH_RemoveHook(target);
    double start = now_ns();
    constexpr int creations = 2000;
    for (int i = 0; i < creations; ++i) {
        MH_CreateHook(target, reinterpret_cast<void*>(&detour), nullptr);
        MH_RemoveHook(target);
    }
    std::printf("create and remove:        %6.2f us  (decode, trampoline, no freeze)\n",
                (now_ns() - start) / creations / 1000);
    return 0;
}
