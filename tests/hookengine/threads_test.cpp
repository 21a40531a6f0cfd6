// Enabling and disabling while another thread runs the target: the engine
// stops that thread, and one stopped inside the overwritten bytes continues
// at the same instruction in the trampoline (or back in the original).
#include <atomic>
#include <thread>

#include "code_arena.h"
#include "engine_fixture.h"

namespace {

volatile int32_t original_calls = 0;  // counted by the target itself
std::atomic<bool> stop_caller{false};
std::atomic<int32_t> loop_calls{0};
std::atomic<int32_t> hooked_calls{0};

TargetFn thread_original = nullptr;

int __fastcall thread_detour(int ecx, int edx)
{
    hooked_calls.fetch_add(1, std::memory_order_relaxed);
    return thread_original(ecx, edx);
}

// pause; pause; push ebp; mov ebp, esp; inc dword [original_calls]; mov eax, ecx; pop ebp; ret
// PAUSE is slow, so a stopped caller is most often at byte 2 or 4: inside
// the five bytes the jump overwrites.
uint8_t* slow_prologue_target()
{
    return place(Code{0xF3, 0x90, 0xF3, 0x90, 0x55, 0x8B, 0xEC, 0xFF, 0x05}.abs32(const_cast<int32_t*>(&original_calls))(
        {0x89, 0xC8, 0x5D, 0xC3}));
}

struct CallerThread {
    TargetFn target;
    std::thread thread;
    int32_t wrong_results = 0;

    explicit CallerThread(TargetFn target) : target(target)
    {
        thread = std::thread([this] {
            for (int32_t i = 1; !stop_caller.load(std::memory_order_relaxed); ++i) {
                if (this->target(i, 0) != i)
                    ++wrong_results;
                loop_calls.fetch_add(1, std::memory_order_relaxed);
            }
        });
        while (loop_calls.load() < 1000)
            std::this_thread::yield();
    }
    void finish()
    {
        stop_caller = true;
        thread.join();
    }
};

class Threads : public Engine {
protected:
    void SetUp() override
    {
        Engine::SetUp();
        original_calls = 0;
        loop_calls = 0;
        hooked_calls = 0;
        stop_caller = false;
    }
};

TEST_F(Threads, ThousandEnableDisableCyclesUnderACallingThreadLoseNoCall)
{
    uint8_t* target = slow_prologue_target();
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&thread_detour), &trampoline), MH_OK);
    thread_original = reinterpret_cast<TargetFn>(trampoline);

    CallerThread caller(reinterpret_cast<TargetFn>(target));
    for (int cycle = 0; cycle < 1000; ++cycle) {
        ASSERT_EQ(MH_EnableHook(target), MH_OK) << cycle;
        ASSERT_EQ(MH_DisableHook(target), MH_OK) << cycle;
    }
    caller.finish();

    EXPECT_EQ(caller.wrong_results, 0);
    EXPECT_EQ(original_calls, loop_calls.load()) << "every call ran the original exactly once";
    EXPECT_GT(hooked_calls.load(), 0) << "some calls came while the hook was on";
    EXPECT_LT(hooked_calls.load(), loop_calls.load());
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
}

TEST_F(Threads, AllHooksCyclesUnderACallingThread)
{
    uint8_t* target = slow_prologue_target();
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&thread_detour), &trampoline), MH_OK);
    thread_original = reinterpret_cast<TargetFn>(trampoline);

    CallerThread caller(reinterpret_cast<TargetFn>(target));
    for (int cycle = 0; cycle < 300; ++cycle) {
        ASSERT_EQ(MH_EnableHook(MH_ALL_HOOKS), MH_OK) << cycle;
        ASSERT_EQ(MH_DisableHook(MH_ALL_HOOKS), MH_OK) << cycle;
    }
    caller.finish();
    EXPECT_EQ(caller.wrong_results, 0);
    EXPECT_EQ(original_calls, loop_calls.load());
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
}

TEST_F(Threads, ConcurrentApiCallsAreSerialised)
{
    // Two threads create, enable, disable and remove their own hooks at once:
    // neither may see the other's half-made entry or a table being moved.
    constexpr int per_thread = 200;
    std::atomic<int> failures{0};
    auto worker = [&](int seed) {
        for (int i = 0; i < per_thread; ++i) {
            uint8_t* t = nullptr;
            {
                static std::atomic_flag placing = ATOMIC_FLAG_INIT;  // the arena is not thread-safe
                while (placing.test_and_set())
                    std::this_thread::yield();
                t = place(Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, uint8_t(seed), 0x00, 0x00, 0x00, 0x5D, 0xC3});
                placing.clear();
            }
            if (MH_CreateHook(t, reinterpret_cast<void*>(&thread_detour), nullptr) != MH_OK ||
                MH_EnableHook(t) != MH_OK || MH_DisableHook(t) != MH_OK || MH_RemoveHook(t) != MH_OK)
                failures.fetch_add(1);
        }
    };
    std::thread a(worker, 1), b(worker, 2);
    a.join();
    b.join();
    EXPECT_EQ(failures.load(), 0);
}

}  // namespace
