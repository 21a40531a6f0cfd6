// Hand-assembled functions hooked through the API: every call goes through
// the detour, and the trampoline still computes the original result.
#include <string>
#include <vector>

#include "code_arena.h"
#include "engine_fixture.h"

namespace {

uint8_t flag_byte = 1;
void* seven_cell = nullptr;

uint8_t* seven()
{
    static uint8_t* at = place(Code{0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3});  // mov eax, 7; ret
    return at;
}

struct Call {
    int ecx, edx, result;
};

struct Case {
    std::string name;
    Code code;
    std::vector<Call> calls;
};

std::vector<Case> cases()
{
    seven_cell = seven();
    return {
        {"8B FF 55 8B EC (Direct3DCreate9, CreateDevice, Present, Reset)",
         Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 0x2A, 0x00, 0x00, 0x00, 0x5D, 0xC3},
         {{0, 0, 42}}},
        {"55 89 E5 57 56 53 83 E4 F0 (SetTransform, DrawPrimitive, SetVertexShaderConstantF)",
         // ... mov eax, 43; lea esp, [ebp-12]; pop ebx; pop esi; pop edi; pop ebp; ret
         Code{0x55, 0x89, 0xE5, 0x57, 0x56, 0x53, 0x83, 0xE4, 0xF0, 0xB8, 0x2B, 0x00, 0x00, 0x00, 0x8D, 0x65, 0xF4, 0x5B,
              0x5E, 0x5F, 0x5D, 0xC3},
         {{0, 0, 43}}},
        {"8D 4C 24 04 83 E4 F0 FF 71 FC (CreateVertexShader)",
         // ... push ebp; mov ebp, esp; push ecx; mov eax, 44; pop ecx; pop ebp; lea esp, [ecx-4]; ret
         Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC, 0x55, 0x89, 0xE5, 0x51, 0xB8, 0x2C, 0x00, 0x00,
              0x00, 0x59, 0x5D, 0x8D, 0x61, 0xFC, 0xC3},
         {{0, 0, 44}}},
        {"F6 05 abs32 imm8", Code{0xF6, 0x05}.abs32(&flag_byte)({0x01, 0x74, 0x06, 0xB8, 0x11, 0x00, 0x00, 0x00, 0xC3,
                                                                  0xB8, 0x22, 0x00, 0x00, 0x00, 0xC3}),
         {{0, 0, 0x11}}},
        {"81 EC imm32", Code{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0xB8, 0x2D, 0x00, 0x00, 0x00, 0x81, 0xC4, 0x00, 0x01,
                             0x00, 0x00, 0xC3},
         {{0, 0, 45}}},
        {"leading E9 rel32", Code{0xE9}.rel32(seven()), {{0, 0, 7}}},
        {"FF 25 abs32", Code{0xFF, 0x25}.abs32(&seven_cell), {{0, 0, 7}}},
        {"leading E8 rel32", Code{0xE8}.rel32(seven())({0x83, 0xC0, 0x01, 0xC3}), {{0, 0, 8}}},
        {"short jz, both ways",  // test ecx, ecx; jz L; nop; mov eax, 1; ret; L: mov eax, 2; ret
         Code{0x85, 0xC9, 0x74, 0x07, 0x90, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3, 0xB8, 0x02, 0x00, 0x00, 0x00, 0xC3},
         {{5, 0, 1}, {0, 0, 2}}},
        {"jz rel32, both ways",
         Code{0x85, 0xC9, 0x0F, 0x84, 0x06, 0x00, 0x00, 0x00, 0xB8, 0x01, 0x00, 0x00, 0x00, 0xC3, 0xB8, 0x02, 0x00, 0x00,
              0x00, 0xC3},
         {{5, 0, 1}, {0, 0, 2}}},
        {"short jmp after four bytes",  // xor eax, eax; inc eax; inc eax; jmp +5 over int3s; add eax, 16; ret
         Code{0x33, 0xC0, 0x40, 0x40, 0xEB, 0x05, 0xCC, 0xCC, 0xCC, 0xCC, 0xCC, 0x83, 0xC0, 0x10, 0xC3},
         {{0, 0, 18}}},
        {"jnz back inside the copy",  // xor eax, eax; L: inc eax; dec ecx; jnz L; ret
         Code{0x31, 0xC0, 0x40, 0x49, 0x75, 0xFC, 0xC3},
         {{3, 0, 3}, {1, 0, 1}}},
        {"loop inside the copy",  // xor eax, eax; L: inc eax; loop L; ret
         Code{0x31, 0xC0, 0x40, 0xE2, 0xFD, 0xC3},
         {{4, 0, 4}, {1, 0, 1}}},
        {"jz to the first byte after the copy",  // test ecx, ecx; jz L; inc edx; L: mov eax, edx; ret
         Code{0x85, 0xC9, 0x74, 0x01, 0x42, 0x89, 0xD0, 0xC3},
         {{1, 10, 11}, {0, 10, 10}}},
    };
}

void expect_calls(const Case& c, TargetFn fn, const char* when)
{
    for (const Call& call : c.calls)
        EXPECT_EQ(fn(call.ecx, call.edx), call.result) << c.name << ", " << when << ", ecx " << call.ecx;
}

class HookedCalls : public Engine {};

TEST_F(HookedCalls, EveryTargetRunsThroughItsDetourAndItsTrampoline)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        uint8_t* target = place(c.code);
        auto fn = reinterpret_cast<TargetFn>(target);
        const std::vector<uint8_t> before = bytes_at(target, 16);
        expect_calls(c, fn, "unhooked");

        void* trampoline = nullptr;
        ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&counting_detour), &trampoline), MH_OK);
        EXPECT_EQ(bytes_at(target, 16), before) << "creating patches nothing";
        original = reinterpret_cast<TargetFn>(trampoline);

        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(MH_EnableHook(target), MH_OK);
            EXPECT_EQ(jump_destination(target), reinterpret_cast<void*>(&counting_detour));
            EXPECT_EQ(bytes_at(target + 5, 11), std::vector<uint8_t>(before.begin() + 5, before.end()))
                << "only five bytes change";
            detour_calls = 0;
            expect_calls(c, fn, "hooked");
            EXPECT_EQ(detour_calls, static_cast<int>(c.calls.size()));
            expect_calls(c, original, "trampoline");
            EXPECT_EQ(detour_calls, static_cast<int>(c.calls.size())) << "the trampoline skips the detour";

            ASSERT_EQ(MH_DisableHook(target), MH_OK);
            EXPECT_EQ(bytes_at(target, 16), before) << "disabling restores the bytes";
            detour_calls = 0;
            expect_calls(c, fn, "disabled");
            EXPECT_EQ(detour_calls, 0);
        }
        ASSERT_EQ(MH_RemoveHook(target), MH_OK);
        EXPECT_EQ(bytes_at(target, 16), before);
    }
}

TEST_F(HookedCalls, ATrampolineIsTheMovedBytesAndAJumpBack)
{
    // CreateVertexShader's prologue: seven bytes move, the jump returns to byte 7.
    uint8_t* target = place(Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC, 0xC3});
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&counting_detour), &trampoline), MH_OK);
    EXPECT_EQ(bytes_at(trampoline, 7), bytes_at(target, 7));
    EXPECT_EQ(jump_destination(static_cast<uint8_t*>(trampoline) + 7), target + 7);
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
}

TEST_F(HookedCalls, AHookedHookChainsThroughBothDetours)
{
    // The second hook's target is a function whose first bytes are the first
    // hook's jump: the leading E9 moves to the second trampoline.
    static TargetFn outer_original = nullptr;
    static int outer_calls = 0;
    struct Outer {
        static int __fastcall detour(int ecx, int edx)
        {
            ++outer_calls;
            return outer_original(ecx, edx);
        }
    };
    uint8_t* target = place(Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0xB8, 0x2A, 0x00, 0x00, 0x00, 0x5D, 0xC3});
    void* trampoline = nullptr;
    ASSERT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&counting_detour), &trampoline), MH_OK);
    original = reinterpret_cast<TargetFn>(trampoline);
    ASSERT_EQ(MH_EnableHook(target), MH_OK);

    // A jump stub in front stands for another engine's patched function.
    uint8_t* stub = place(Code{0xE9}.rel32(target));
    ASSERT_EQ(MH_CreateHook(stub, reinterpret_cast<void*>(&Outer::detour), &trampoline), MH_OK);
    outer_original = reinterpret_cast<TargetFn>(trampoline);
    ASSERT_EQ(MH_EnableHook(stub), MH_OK);
    EXPECT_EQ(reinterpret_cast<TargetFn>(stub)(0, 0), 42);
    EXPECT_EQ(outer_calls, 1);
    EXPECT_EQ(detour_calls, 1);
    EXPECT_EQ(MH_RemoveHook(stub), MH_OK);
    EXPECT_EQ(MH_RemoveHook(target), MH_OK);
}

// Another program's hook already on the function: its detour counts and
// runs what its own trampoline would.
TargetFn other_next = nullptr;
int other_calls = 0;

int __fastcall other_detour(int ecx, int edx)
{
    ++other_calls;
    return other_next(ecx, edx);
}

void* other_cell = reinterpret_cast<void*>(&other_detour);

struct ForeignHook {
    const char* name;
    uint8_t* block;  // the other program's bytes start here ...
    uint8_t* entry;  // ... and the function here
    size_t size;     // bytes of the block compared before and after
    TargetFn next;
};

std::vector<ForeignHook> foreign_hooks()
{
    auto body = reinterpret_cast<TargetFn>(seven());
    uint8_t* e9 = place(Code{0xE9}.rel32(reinterpret_cast<void*>(&other_detour)));
    uint8_t* ff25 = place(Code{0xFF, 0x25}.abs32(&other_cell));
    uint8_t* push_ret = place(Code{0x68}.abs32(reinterpret_cast<void*>(&other_detour))({0xC3}));
    // Windows' hot-patch form: E9 in the five bytes above, EB F9 over the
    // entry's MOV EDI,EDI; the other trampoline goes on at entry + 2.
    uint8_t* hot = place(Code{0xE9}.rel32(reinterpret_cast<void*>(&other_detour))({0xEB, 0xF9, 0xB8, 0x2A, 0x00,
                                                                                     0x00, 0x00, 0xC3}));
    uint8_t* short_ff25 = place(Code{0xFF, 0x25}.abs32(&other_cell)({0xEB, 0xF8, 0xC3}));
    return {
        {"E9 at the entry", e9, e9, 5, body},
        {"FF 25 at the entry", ff25, ff25, 6, body},
        {"push imm32; ret at the entry", push_ret, push_ret, 6, body},
        {"hot-patch: EB F9 to an E9 above", hot, hot + 5, 13, reinterpret_cast<TargetFn>(hot + 7)},
        {"EB to an FF 25 above", short_ff25, short_ff25 + 6, 9, body},
    };
}

TEST_F(HookedCalls, OverAnotherProgramsHookBothDetoursRunOncePerCall)
{
    for (const ForeignHook& f : foreign_hooks()) {
        SCOPED_TRACE(f.name);
        other_next = f.next;
        auto fn = reinterpret_cast<TargetFn>(f.entry);
        const std::vector<uint8_t> before = bytes_at(f.block, f.size);
        void* trampoline = nullptr;
        ASSERT_EQ(MH_CreateHook(f.entry, reinterpret_cast<void*>(&counting_detour), &trampoline), MH_OK);
        original = reinterpret_cast<TargetFn>(trampoline);
        for (int round = 0; round < 2; ++round) {
            ASSERT_EQ(MH_EnableHook(f.entry), MH_OK);
            detour_calls = other_calls = 0;
            int expected = f.next == reinterpret_cast<TargetFn>(seven()) ? 7 : 42;
            EXPECT_EQ(fn(0, 0), expected);
            EXPECT_EQ(detour_calls, 1);
            EXPECT_EQ(other_calls, 1) << "the other program's detour runs after ours";
            if (f.entry != f.block) {
                auto at = before.begin() + (f.entry - f.block);
                EXPECT_EQ(bytes_at(f.entry, 2), std::vector<uint8_t>(at, at + 2)) << "the entry's short jump stays";
            }
            ASSERT_EQ(MH_DisableHook(f.entry), MH_OK);
            EXPECT_EQ(bytes_at(f.block, f.size), before) << "disabling gives the other program its bytes back";
            detour_calls = other_calls = 0;
            EXPECT_EQ(fn(0, 0), expected);
            EXPECT_EQ(detour_calls, 0);
            EXPECT_EQ(other_calls, 1);
        }
        ASSERT_EQ(MH_RemoveHook(f.entry), MH_OK);
    }
}

TEST_F(HookedCalls, TheHotPatchFormKeepsTheEntrysShortJump)
{
    uint8_t* hot = place(Code{0xE9}.rel32(reinterpret_cast<void*>(&other_detour))({0xEB, 0xF9, 0xB8, 0x2A, 0x00, 0x00,
                                                                                     0x00, 0xC3}));
    ASSERT_EQ(MH_CreateHook(hot + 5, reinterpret_cast<void*>(&counting_detour), nullptr), MH_OK);
    ASSERT_EQ(MH_EnableHook(hot + 5), MH_OK);
    EXPECT_EQ(bytes_at(hot + 5, 8), (std::vector<uint8_t>{0xEB, 0xF9, 0xB8, 0x2A, 0x00, 0x00, 0x00, 0xC3}))
        << "the other trampoline's way back (entry + 2) is untouched";
    EXPECT_EQ(jump_destination(hot), reinterpret_cast<void*>(&counting_detour));
    EXPECT_EQ(MH_CreateHook(hot, reinterpret_cast<void*>(&counting_detour), nullptr), MH_ERROR_ALREADY_CREATED)
        << "the jump above is already this hook's";
    EXPECT_EQ(MH_RemoveHook(hot + 5), MH_OK);
}

TEST_F(HookedCalls, AShortJumpToPlainCodeIsRefused)
{
    // jmp +3 over int3s to mov eax, 7; ret: nobody's hook, nowhere to write five bytes.
    uint8_t* target = place(Code{0xEB, 0x03, 0xCC, 0xCC, 0xCC, 0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3});
    EXPECT_EQ(MH_CreateHook(target, reinterpret_cast<void*>(&counting_detour), nullptr),
              MH_ERROR_UNSUPPORTED_FUNCTION);
}

}  // namespace
