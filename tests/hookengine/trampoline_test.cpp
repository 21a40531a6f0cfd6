// What the trampoline builder makes of a function's first instructions: which
// bytes it moves, how it rewrites relative branches, what it refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "code_arena.h"
#include "trampoline.h"

using hookengine::build_trampoline;
using hookengine::Trampoline;
using hookengine::TrampolineResult;

namespace {

// Relative fields depend on where the trampoline will sit, so the builder is told this address
// while the bytes are inspected in the Trampoline object.
constexpr uintptr_t trampoline_at = 0x10000000;  // built for this address, never run

// Encodes the displacement from from_end, the address just past the field, low byte first. Going
// from 0x1000000A back to 0x10000002 gives -8, stored as F8 FF FF FF; unsigned wraparound handles
// the backward case.
std::vector<uint8_t> rel32(uintptr_t from_end, uintptr_t destination)
{
    auto rel = static_cast<uint32_t>(destination - from_end);
    return {uint8_t(rel), uint8_t(rel >> 8), uint8_t(rel >> 16), uint8_t(rel >> 24)};
}

std::vector<uint8_t> cat(std::initializer_list<std::vector<uint8_t>> parts)
{
    std::vector<uint8_t> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// The trampoline built for code placed in executable memory.
struct Built {
    TrampolineResult result;
    Trampoline trampoline;
    // Where the arena put the code. Expected displacements are worked out from it, since it is not
    // known until place has run.
    uintptr_t target;
    std::vector<uint8_t> code() const { return {trampoline.code, trampoline.code + trampoline.size}; }
};

// Places the code for real, so that branches in it have true absolute destinations. The limit of
// 64 matches the smallest arena slot, and bytes after short code read as INT3.
Built build(const Code& code)
{
    Built b{};
    uint8_t* target = place(code);
    b.target = reinterpret_cast<uintptr_t>(target);
    b.result = build_trampoline(target, 64, trampoline_at, b.trampoline);
    return b;
}

// The expected final jump, where at is its offset in the trampoline and + 5 is its length. It
// returns to target + copied, counted in original bytes, so the two differ once a branch has been
// widened: 5 bytes copied may take 9.
std::vector<uint8_t> jump_back(const Built& b, size_t at)
{
    return cat({{0xE9}, rel32(trampoline_at + at + 5, b.target + b.trampoline.copied)});
}

TEST(Trampoline, CopiesWholeInstructionsOfTheRealPrologues)
{
    struct Case {
        const char* name;
        Code code;
        size_t copied;
    } cases[] = {
        {"Direct3DCreate9, CreateDevice, Present, Reset", Code{0x8B, 0xFF, 0x55, 0x8B, 0xEC, 0x5D, 0xC3}, 5},
        {"SetTransform, DrawPrimitive, SetVertexShaderConstantF",
         Code{0x55, 0x89, 0xE5, 0x57, 0x56, 0x53, 0x83, 0xE4, 0xF0}, 5},
        {"CreateVertexShader: no boundary at byte 5", Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0, 0xFF, 0x71, 0xFC}, 7},
        {"test byte [abs32], imm8", Code{0xF6, 0x05, 0x00, 0x10, 0x40, 0x00, 0x01, 0x74, 0x02}, 7},
        {"sub esp, imm32", Code{0x81, 0xEC, 0x00, 0x01, 0x00, 0x00, 0x53}, 6},
        {"jmp [abs32] (an import thunk)", Code{0xFF, 0x25, 0x00, 0x10, 0x40, 0x00}, 6},
        {"four one-byte pushes and a mov", Code{0x55, 0x56, 0x57, 0x53, 0x8B, 0xEC}, 6},
        {"the Vulkan-based d3d9's GetBackBuffer, CreateDevice: sub esp, 32; mov eax, [esp+36]",
         Code{0x83, 0xEC, 0x20, 0x8B, 0x44, 0x24, 0x24, 0x8B}, 7},
        {"the Vulkan-based d3d9's Reset: its stack realigned by 8", Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF8, 0xFF,
                                                                          0x71, 0xFC},
         7},
    };
    for (const Case& c : cases) {
        Built b = build(c.code);
        ASSERT_EQ(b.result, TrampolineResult::ok) << c.name;
        EXPECT_EQ(b.trampoline.copied, c.copied) << c.name;
        std::vector<uint8_t> copied(c.code.bytes.begin(), c.code.bytes.begin() + c.copied);
        EXPECT_EQ(b.code(), cat({copied, jump_back(b, c.copied)})) << c.name;
    }
}

// The offset tables pair each moved instruction's start in the original with its start in the
// trampoline. They are equal until a branch grows.
TEST(Trampoline, RecordsEveryMovedInstructionsOffsets)
{
    Built b = build(Code{0x8D, 0x4C, 0x24, 0x04, 0x83, 0xE4, 0xF0});
    ASSERT_EQ(b.result, TrampolineResult::ok);
    ASSERT_EQ(b.trampoline.count, 2);
    EXPECT_EQ(b.trampoline.old_offsets[0], 0);
    EXPECT_EQ(b.trampoline.old_offsets[1], 4);
    EXPECT_EQ(b.trampoline.new_offsets[1], 4);

    // A widened short branch shifts what follows it.
    Built w = build(Code{0x85, 0xC9, 0x74, 0x07, 0x90});
    ASSERT_EQ(w.result, TrampolineResult::ok);
    ASSERT_EQ(w.trampoline.count, 3);
    // The test takes bytes 0 and 1 and the short jz bytes 2 and 3. The jz grows from two bytes to
    // six, so the nop moves from 4 to 8.
    EXPECT_EQ(w.trampoline.old_offsets[2], 4);
    EXPECT_EQ(w.trampoline.new_offsets[2], 8);
}

TEST(Trampoline, RetargetsRelativeBranchesLeavingTheCopy)
{
    // Each branch keeps its absolute destination; short forms grow to rel32.
    uint8_t* elsewhere = place(Code{0xB8, 0x07, 0x00, 0x00, 0x00, 0xC3});
    auto dest = reinterpret_cast<uintptr_t>(elsewhere);
    // The expected bytes are functions of t because a branch inside the code names a place
    // relative to its target. For the short jz, the branch ends at t+4 and adds 7, giving t+11;
    // its long form ends at trampoline offset 8, hence trampoline_at + 8.
    struct Case {
        const char* name;
        Code code;
        // The moved code for a target at t, as a function of t.
        std::vector<uint8_t> (*expected)(uintptr_t t, uintptr_t dest);
    } cases[] = {
        {"leading jmp rel32", Code{0xE9}.rel32(elsewhere),
         [](uintptr_t, uintptr_t d) { return cat({{0xE9}, rel32(trampoline_at + 5, d)}); }},
        {"leading call rel32", Code{0xE8}.rel32(elsewhere)({0x83, 0xC0, 0x01, 0xC3}),
         [](uintptr_t, uintptr_t d) { return cat({{0xE8}, rel32(trampoline_at + 5, d)}); }},
        {"short jz widened to 0F 84",
         Code{0x85, 0xC9, 0x74, 0x07, 0x90},  // jz to t+11
         [](uintptr_t t, uintptr_t) { return cat({{0x85, 0xC9, 0x0F, 0x84}, rel32(trampoline_at + 8, t + 11), {0x90}}); }},
        {"jnz rel32 kept long", Code{0x85, 0xC9, 0x0F, 0x85, 0x10, 0x00, 0x00, 0x00},  // jnz to t+24
         [](uintptr_t t, uintptr_t) { return cat({{0x85, 0xC9, 0x0F, 0x85}, rel32(trampoline_at + 8, t + 24)}); }},
        {"branch hint prefix dropped", Code{0x85, 0xC9, 0x3E, 0x7C, 0x07},  // jl to t+12
         [](uintptr_t t, uintptr_t) { return cat({{0x85, 0xC9, 0x0F, 0x8C}, rel32(trampoline_at + 8, t + 12)}); }},
        {"jmp rel8 after four bytes", Code{0x33, 0xC0, 0x40, 0x40, 0xEB, 0x05},  // jmp to t+11
         [](uintptr_t t, uintptr_t) { return cat({{0x33, 0xC0, 0x40, 0x40, 0xE9}, rel32(trampoline_at + 9, t + 11)}); }},
        {"branch to the copy's end goes back to the original",
         Code{0x85, 0xC9, 0x74, 0x01, 0x90, 0xC3},  // jz to t+5, the first byte not copied
         [](uintptr_t t, uintptr_t) { return cat({{0x85, 0xC9, 0x0F, 0x84}, rel32(trampoline_at + 8, t + 5), {0x90}}); }},
    };
    for (const Case& c : cases) {
        Built b = build(c.code);
        ASSERT_EQ(b.result, TrampolineResult::ok) << c.name;
        std::vector<uint8_t> moved = c.expected(b.target, dest);
        // The jump back sits after the moved code, whose length can exceed the bytes taken from
        // the target, so its offset is moved.size() and not copied.
        EXPECT_EQ(b.code(), cat({moved, jump_back(b, moved.size())})) << c.name;
    }
}

// A destination among the moved instructions must be translated to its new offset; keeping the
// absolute one would leave the trampoline and re-enter the patched original.
TEST(Trampoline, BranchesWithinTheCopyLandOnTheMovedInstructions)
{
    // inc eax; dec ecx; jnz back to the inc: a loop inside the copied bytes.
    Built loop = build(Code{0x31, 0xC0, 0x40, 0x49, 0x75, 0xFC, 0xC3});
    ASSERT_EQ(loop.result, TrampolineResult::ok);
    // The jnz ended at 6 and went back 4, to the inc at 2. Widened, it ends at 10 while the inc is
    // still at 2, so the displacement becomes -8.
    EXPECT_EQ(loop.code(), cat({{0x31, 0xC0, 0x40, 0x49, 0x0F, 0x85}, rel32(trampoline_at + 10, trampoline_at + 2),
                                jump_back(loop, 10)}));

    // LOOP has no long form: it stays rel8, measured in the trampoline.
    Built rel8 = build(Code{0x31, 0xC0, 0x40, 0xE2, 0xFD, 0xC3});
    ASSERT_EQ(rel8.result, TrampolineResult::ok);
    // Nothing before the LOOP grows, so its displacement byte FD, -3 from offset 5 to the inc at
    // 2, stays the same.
    EXPECT_EQ(rel8.code(), cat({{0x31, 0xC0, 0x40, 0xE2, 0xFD}, jump_back(rel8, 5)}));

    // A forward short branch over a widened one: both offsets move.
    Built forward = build(Code{0x74, 0x02, 0x75, 0x00, 0x90});
    ASSERT_EQ(forward.result, TrampolineResult::ok);
    // Both branches aim at the nop, old offset 4. Each grows by four bytes, so the nop lands at
    // 12: the first branch spans 6 to 12 and the second, ending at 12, gets displacement 0.
    EXPECT_EQ(forward.code(), cat({{0x0F, 0x84}, rel32(trampoline_at + 6, trampoline_at + 12), {0x0F, 0x85},
                                   rel32(trampoline_at + 12, trampoline_at + 12), {0x90}, jump_back(forward, 13)}));
}

// Three kinds of refusal: too_short when control flow ends before five bytes are gathered,
// unmovable when an instruction would act differently or cannot reach its destination from the
// trampoline, undecodable when the decoder does not accept the bytes. In the case of jz into a
// moved instruction, the jz ends at 4 and adds 1, but the mov starts at 4, so no instruction
// begins at 5.
TEST(Trampoline, RefusesWhatCannotMove)
{
    struct Case {
        const char* name;
        Code code;
        TrampolineResult result;
    } cases[] = {
        {"ret at once", Code{0xC3}, TrampolineResult::too_short},
        {"ret 4 at once", Code{0xC2, 0x04, 0x00}, TrampolineResult::too_short},
        {"int3 padding", Code{0xCC, 0xCC, 0xCC, 0xCC, 0xCC}, TrampolineResult::too_short},
        {"xor eax, eax; ret", Code{0x31, 0xC0, 0xC3}, TrampolineResult::too_short},
        {"retf", Code{0x90, 0xCB}, TrampolineResult::too_short},
        {"jmp rel8 first", Code{0xEB, 0x10}, TrampolineResult::too_short},
        {"jmp eax first", Code{0xFF, 0xE0}, TrampolineResult::too_short},
        {"ud2", Code{0x0F, 0x0B}, TrampolineResult::too_short},
        {"loop leaving the copy", Code{0x31, 0xC0, 0xE2, 0x10, 0x90}, TrampolineResult::unmovable},
        {"jecxz leaving the copy", Code{0xE3, 0x10, 0x90, 0x90, 0x90}, TrampolineResult::unmovable},
        {"loop to before the function", Code{0x90, 0x90, 0x90, 0xE2, 0xF0}, TrampolineResult::unmovable},
        {"call $+5 reads its own address", Code{0xE8, 0x00, 0x00, 0x00, 0x00, 0x58}, TrampolineResult::unmovable},
        {"call into the copy", Code{0x90, 0xE8, 0xFB, 0xFF, 0xFF, 0xFF}, TrampolineResult::unmovable},
        {"jz into the middle of a moved instruction", Code{0x85, 0xC9, 0x74, 0x01, 0xB8, 0x01, 0x00, 0x00, 0x00},
         TrampolineResult::unmovable},
        {"syscall", Code{0x0F, 0x05, 0xC3}, TrampolineResult::undecodable},
        {"VEX", Code{0xC5, 0xF8, 0x77, 0xC3}, TrampolineResult::undecodable},
        {"16-bit jmp", Code{0x90, 0x66, 0xE9, 0x00, 0x00}, TrampolineResult::undecodable},
    };
    for (const Case& c : cases) {
        Built b = build(c.code);
        // Only the result is compared; the trampoline's contents are not examined after a refusal.
        EXPECT_EQ(b.result, c.result) << c.name;
    }
}

// The counterpart of the refused xor and plain ret: here the ret is three bytes long, 2 + 3 = 5,
// so the jump fits without touching anything beyond the function.
TEST(Trampoline, EndingExactlyAtFiveBytesIsEnough)
{
    // xor eax, eax; ret 4: the whole function is the five bytes.
    Built b = build(Code{0x31, 0xC0, 0xC2, 0x04, 0x00});
    ASSERT_EQ(b.result, TrampolineResult::ok);
    EXPECT_EQ(b.trampoline.copied, 5);
}

TEST(Trampoline, StopsAtTheReadableBytes)
{
    // An ordinary array is enough, as the builder only reads the code here and nothing runs it.
    const uint8_t code[] = {0x8B, 0xFF, 0x55, 0x8B, 0xEC};
    Trampoline t;
    // With four readable bytes the last instruction, at offset 3, lacks its second byte, so it
    // must be refused and not completed from beyond the limit. One more byte makes the same code
    // acceptable.
    EXPECT_EQ(build_trampoline(code, 4, trampoline_at, t), TrampolineResult::undecodable);
    EXPECT_EQ(build_trampoline(code, 5, trampoline_at, t), TrampolineResult::ok);
}

}  // namespace
