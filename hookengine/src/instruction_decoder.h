// Length and control flow of one x86-32 instruction, enough to move a
// function's first instructions somewhere else.
#pragma once

#include <cstddef>
#include <cstdint>

namespace hookengine {

// How control leaves an instruction.
enum class Flow : uint8_t {
    next,         // falls through to the following instruction
    jump,         // unconditional jump (relative E9/EB, or absolute FF /4, FF /5, EA)
    conditional,  // Jcc rel8 (70-7F) or rel32 (0F 80-8F)
    call,         // E8 rel32; indirect calls return and count as next
    loop,         // LOOPNE, LOOPE, LOOP, JECXZ: rel8 only, no long form exists
    stop,         // RET, RETF, IRET, INT3, UD2: the function's code may end here
};

struct Instruction {
    uint8_t length = 0;          // 0: not an instruction this decoder knows
    uint8_t prefix_count = 0;    // legacy prefix bytes before the opcode
    uint8_t opcode = 0;          // the opcode byte; the second one for the 0F map
    bool two_byte = false;       // opcode is from the 0F map
    bool operand_size = false;   // a 66 prefix was seen
    uint8_t relative_size = 0;   // 1 or 4 for a relative branch's displacement, which ends the instruction
    int32_t displacement = 0;    // the relative branch's displacement, sign-extended
    Flow flow = Flow::next;
};

// Decodes the instruction at code, reading at most available bytes. A length
// of 0 means: unknown opcode, a VEX/EVEX/XOP encoding, a 16-bit relative
// branch (66 E8/E9/Jcc), or the bytes run past available or 15.
Instruction decode_instruction(const uint8_t* code, size_t available);

}  // namespace hookengine
