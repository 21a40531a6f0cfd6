#include "trampoline.h"

#include <cstring>

#include "instruction_decoder.h"

namespace hookengine {

namespace {

constexpr uint8_t jmp_rel32 = 0xE9;
constexpr uint8_t call_rel32 = 0xE8;

// Relative branches are rewritten in their rel32 form (LOOP has none and
// keeps its own); everything else is copied byte for byte.
size_t moved_size(const Instruction& in)
{
    if (in.relative_size == 0)
        return in.length;
    switch (in.flow) {
    case Flow::conditional:
        return 6;  // 0F 8x rel32
    case Flow::loop:
        return in.prefix_count + 2u;
    default:
        return 5;  // E8/E9 rel32
    }
}

void put_rel32(uint8_t* at, uintptr_t from_end, uintptr_t destination)
{
    auto rel = static_cast<uint32_t>(destination - from_end);
    std::memcpy(at, &rel, 4);
}

}  // namespace

TrampolineResult build_trampoline(const uint8_t* target, size_t readable, uintptr_t at, Trampoline& out,
                                  size_t covered)
{
    Instruction moved[max_moved_instructions];
    size_t copied = 0;
    size_t count = 0;
    while (copied < covered) {
        Instruction in = decode_instruction(target + copied, readable - copied);
        if (in.length == 0)
            return TrampolineResult::undecodable;
        moved[count] = in;
        out.old_offsets[count] = static_cast<uint8_t>(copied);
        if (++count == max_moved_instructions && copied + in.length < covered)
            return TrampolineResult::unmovable;
        copied += in.length;
        // What follows a RET or an unconditional jump need not belong to this
        // function: the patch must not spill over it.
        bool ends = in.flow == Flow::stop || in.flow == Flow::jump;
        if (ends && copied < covered)
            return TrampolineResult::too_short;
    }

    size_t size = 0;
    for (size_t i = 0; i < count; ++i) {
        out.new_offsets[i] = static_cast<uint8_t>(size);
        size += moved_size(moved[i]);
    }
    if (size + patch_size > trampoline_capacity)
        return TrampolineResult::unmovable;

    const auto base = reinterpret_cast<uintptr_t>(target);
    for (size_t i = 0; i < count; ++i) {
        const Instruction& in = moved[i];
        const uint8_t* source = target + out.old_offsets[i];
        uint8_t* code = out.code + out.new_offsets[i];
        if (in.relative_size == 0) {
            std::memcpy(code, source, in.length);
            continue;
        }
        // Wrapping arithmetic: in 32-bit code every rel32 reaches everywhere.
        uintptr_t destination = base + out.old_offsets[i] + in.length + static_cast<uintptr_t>(in.displacement);
        uintptr_t offset = destination - base;
        bool inside = offset < copied;
        if (inside) {
            // A branch within the moved code must land on the moved copy of its target.
            size_t j = 0;
            while (j < count && out.old_offsets[j] != offset)
                ++j;
            if (j == count)
                return TrampolineResult::unmovable;
            destination = at + out.new_offsets[j];
        }
        uintptr_t here = at + out.new_offsets[i];
        switch (in.flow) {
        case Flow::call:
            // CALL $+5; POP reg reads the caller's address: moved, it would read ours.
            if (offset <= copied)
                return TrampolineResult::unmovable;
            code[0] = call_rel32;
            put_rel32(code + 1, here + 5, destination);
            break;
        case Flow::jump:
            code[0] = jmp_rel32;
            put_rel32(code + 1, here + 5, destination);
            break;
        case Flow::conditional:
            code[0] = 0x0F;
            code[1] = static_cast<uint8_t>(0x80 | (in.opcode & 0x0F));
            put_rel32(code + 2, here + 6, destination);
            break;
        case Flow::loop: {
            if (!inside)
                return TrampolineResult::unmovable;
            size_t own = in.prefix_count + 2u;
            std::memcpy(code, source, own - 1);  // prefixes (67 picks CX) and opcode
            auto rel = static_cast<intptr_t>(destination - (here + own));
            if (rel < -128 || rel > 127)
                return TrampolineResult::unmovable;
            code[own - 1] = static_cast<uint8_t>(rel);
            break;
        }
        default:
            return TrampolineResult::unmovable;
        }
    }

    out.code[size] = jmp_rel32;
    put_rel32(out.code + size + 1, at + size + 5, base + copied);
    out.size = static_cast<uint8_t>(size + 5);
    out.copied = static_cast<uint8_t>(copied);
    out.count = static_cast<uint8_t>(count);
    return TrampolineResult::ok;
}

}  // namespace hookengine
