// The trampoline: a function's first whole instructions, moved so that they
// still work at their new address, followed by a jump back into the function.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hookengine {

inline constexpr size_t patch_size = 5;            // E9 rel32 written over the target
inline constexpr size_t trampoline_capacity = 48;  // worst case: four short Jcc widened, a 15-byte one, the jump back
inline constexpr size_t max_moved_instructions = 8;

struct Trampoline {
    uint8_t code[trampoline_capacity];
    uint8_t size;        // bytes of code used
    uint8_t copied;      // bytes of the target covered, at least patch_size
    uint8_t count;       // instructions moved
    uint8_t old_offsets[max_moved_instructions];  // each instruction's offset in the target ...
    uint8_t new_offsets[max_moved_instructions];  // ... and in the trampoline
};

enum class TrampolineResult {
    ok,
    undecodable,  // an instruction the decoder does not know
    too_short,    // the code ends (RET, INT3, an unconditional jump) before patch_size bytes
    unmovable,    // LOOP/JECXZ leaving the copy, a call reading its own address, a jump into an instruction
};

// Builds the trampoline for the code at target, of which readable bytes may be
// read, as it will run at address `at`, moving whole instructions over at
// least `covered` bytes (a patch of that size; at most patch_size + 3).
TrampolineResult build_trampoline(const uint8_t* target, size_t readable, uintptr_t at, Trampoline& out,
                                  size_t covered = patch_size);

}  // namespace hookengine
