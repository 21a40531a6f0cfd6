#include "instruction_decoder.h"

#include <cstring>

namespace hookengine {

namespace {

// What follows an opcode byte, one entry per opcode.
enum : uint16_t {
    modrm = 1 << 0,       // a ModRM byte, maybe SIB and displacement
    imm8 = 1 << 1,        // an 8-bit immediate
    imm16 = 1 << 2,       // a 16-bit immediate (RET imm16, ENTER, far pointer selector)
    imm_z = 1 << 3,       // 32-bit immediate, 16-bit under 66
    moffs = 1 << 4,       // 32-bit absolute address, 16-bit under 67 (MOV A0-A3)
    rel8 = 1 << 5,        // 8-bit branch displacement
    rel_z = 1 << 6,       // 32-bit branch displacement (16-bit under 66: refused)
    test_group = 1 << 7,  // F6/F7: only TEST (/0, /1) carries the immediate
    prefix = 1 << 8,
    escape = 1 << 9,      // 0F: the opcode continues in the two-byte map
    bad = 1 << 10,        // undefined, privileged-flow or not worth moving
};

constexpr uint16_t M = modrm, I8 = imm8, I16 = imm16, IZ = imm_z, MO = moffs, R8 = rel8, RZ = rel_z,
                   P = prefix, X = bad, _ = 0;

// clang-format off
constexpr uint16_t one_byte_map[256] = {
    //0     1       2       3       4      5       6      7      8       9       A       B       C      D      E  F
    M,      M,      M,      M,      I8,    IZ,     _,     _,     M,      M,      M,      M,      I8,    IZ,    _, escape, // 00 ADD OR
    M,      M,      M,      M,      I8,    IZ,     _,     _,     M,      M,      M,      M,      I8,    IZ,    _, _,      // 10 ADC SBB
    M,      M,      M,      M,      I8,    IZ,     P,     _,     M,      M,      M,      M,      I8,    IZ,    P, _,      // 20 AND ES: DAA SUB CS: DAS
    M,      M,      M,      M,      I8,    IZ,     P,     _,     M,      M,      M,      M,      I8,    IZ,    P, _,      // 30 XOR SS: AAA CMP DS: AAS
    _,      _,      _,      _,      _,     _,      _,     _,     _,      _,      _,      _,      _,     _,     _, _,      // 40 INC DEC
    _,      _,      _,      _,      _,     _,      _,     _,     _,      _,      _,      _,      _,     _,     _, _,      // 50 PUSH POP
    _,      _,      M,      M,      P,     P,      P,     P,     IZ,     M | IZ, I8,     M | I8, _,     _,     _, _,      // 60 PUSHA POPA BOUND ARPL FS: GS: 66 67 PUSH IMUL INS OUTS
    R8,     R8,     R8,     R8,     R8,    R8,     R8,    R8,    R8,     R8,     R8,     R8,     R8,    R8,    R8, R8,    // 70 Jcc rel8
    M | I8, M | IZ, M | I8, M | I8, M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 80 group 1, TEST XCHG MOV LEA POP
    _,      _,      _,      _,      _,     _,      _,     _,     _,      _,      IZ | I16, _,    _,     _,     _, _,      // 90 XCHG CWDE CDQ CALLF WAIT PUSHF POPF SAHF LAHF
    MO,     MO,     MO,     MO,     _,     _,      _,     _,     I8,     IZ,     _,      _,      _,     _,     _, _,      // A0 MOV moffs, string ops, TEST
    I8,     I8,     I8,     I8,     I8,    I8,     I8,    I8,    IZ,     IZ,     IZ,     IZ,     IZ,    IZ,    IZ, IZ,    // B0 MOV reg, imm
    M | I8, M | I8, I16,    _,      M,     M,      M | I8, M | IZ, I16 | I8, _,   I16,    _,      _,     I8,    _, _,      // C0 shifts RET LES LDS MOV ENTER LEAVE RETF INT3 INT INTO IRET
    M,      M,      M,      M,      I8,    I8,     X,     _,     M,      M,      M,      M,      M,     M,     M, M,      // D0 shifts AAM AAD SALC XLAT, x87 escapes
    R8,     R8,     R8,     R8,     I8,    I8,     I8,    I8,    RZ,     RZ,     IZ | I16, R8,   _,     _,     _, _,      // E0 LOOPcc JECXZ IN OUT CALL JMP JMPF JMP short
    P,      X,      P,      P,      _,     _,      M | I8 | test_group, M | IZ | test_group, _, _, _, _, _, _,    M, M,      // F0 LOCK INT1 REPNE REP HLT CMC group 3, flags, group 4/5
};

constexpr uint16_t two_byte_map[256] = {
    //0     1       2       3       4      5       6      7      8       9       A       B       C      D      E  F
    M,      M,      M,      M,      X,     X,      _,     X,     _,      _,      X,      _,      X,     M,     X, X,      // 00 groups 6/7 LAR LSL CLTS INVD WBINVD UD2 PREFETCH
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 10 SSE moves, hint NOPs (0F 1F)
    M,      M,      M,      M,      X,     X,      X,     X,     M,      M,      M,      M,      M,     M,     M, M,      // 20 MOV CR/DR, SSE
    _,      _,      _,      _,      X,     X,      X,     X,     X,      X,      X,      X,      X,     X,     X, X,      // 30 WRMSR RDTSC RDMSR RDPMC; SYSENTER never returns here
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 40 CMOVcc
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 50 SSE
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 60 MMX/SSE2
    M | I8, M | I8, M | I8, M | I8, M,     M,      M,     _,     X,      X,      X,      X,      M,     M,     M, M,      // 70 PSHUF, shift groups, EMMS
    RZ,     RZ,     RZ,     RZ,     RZ,    RZ,     RZ,    RZ,    RZ,     RZ,     RZ,     RZ,     RZ,    RZ,    RZ, RZ,    // 80 Jcc rel32
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // 90 SETcc
    _,      _,      _,      M,      M | I8, M,     X,     X,     _,      _,      X,      M,      M | I8, M,    M, M,      // A0 PUSH/POP FS CPUID BT SHLD PUSH/POP GS BTS SHRD group 15 IMUL
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M | I8, M,      M,     M,     M, M,      // B0 CMPXCHG LSS BTR LFS LGS MOVZX POPCNT UD1 group 8 BTC BSF BSR MOVSX
    M,      M,      M | I8, M,      M | I8, M | I8, M | I8, M,   _,      _,      _,      _,      _,     _,     _, _,      // C0 XADD CMPPS MOVNTI PINSRW PEXTRW SHUFPS group 9 BSWAP
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // D0 MMX/SSE2
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, M,      // E0 MMX/SSE2
    M,      M,      M,      M,      M,     M,      M,     M,     M,      M,      M,      M,      M,     M,     M, X,      // F0 MMX/SSE2, UD0
};
// clang-format on

constexpr size_t max_length = 15;  // the CPU's own limit

// Bytes of SIB and displacement after a ModRM byte at code[at - 1].
size_t modrm_operand_size(uint8_t m, const uint8_t* code, size_t at, size_t limit, bool address_size, bool& ok)
{
    unsigned mod = m >> 6, rm = m & 7;
    if (mod == 3)
        return 0;
    if (address_size)  // 16-bit forms: no SIB, disp16 alone for [disp16]
        return mod == 1 ? 1 : (mod == 2 || (mod == 0 && rm == 6)) ? 2 : 0;
    size_t extra = 0;
    bool disp32 = mod == 2 || (mod == 0 && rm == 5);
    if (rm == 4) {
        if (at >= limit) {
            ok = false;
            return 0;
        }
        extra = 1;
        disp32 = mod == 2 || (mod == 0 && (code[at] & 7) == 5);
    }
    return extra + (mod == 1 ? 1 : disp32 ? 4 : 0);
}

Flow flow_of(const Instruction& in, uint8_t m)
{
    uint8_t op = in.opcode;
    if (in.two_byte) {
        if (op >= 0x80 && op <= 0x8F)
            return Flow::conditional;
        return op == 0x0B ? Flow::stop : Flow::next;
    }
    if (op >= 0x70 && op <= 0x7F)
        return Flow::conditional;
    if (op >= 0xE0 && op <= 0xE3)
        return Flow::loop;
    switch (op) {
    case 0xE8:
        return Flow::call;
    case 0xE9:
    case 0xEB:
    case 0xEA:
        return Flow::jump;
    case 0xFF: {
        unsigned reg = (m >> 3) & 7;
        return reg == 4 || reg == 5 ? Flow::jump : Flow::next;
    }
    case 0xC2:
    case 0xC3:
    case 0xCA:
    case 0xCB:
    case 0xCC:
    case 0xCF:
    case 0xF4:
        return Flow::stop;
    default:
        return Flow::next;
    }
}

// Encodings that share an opcode with a valid one but mean something this
// engine must not copy blindly.
bool is_refused_form(uint8_t op, uint8_t m)
{
    unsigned mod = m >> 6, reg = (m >> 3) & 7;
    switch (op) {
    case 0x62:  // EVEX in 32-bit mode: BOUND with a register operand
    case 0xC4:  // VEX3: LES with a register operand
    case 0xC5:  // VEX2: LDS with a register operand
        return mod == 3;
    case 0x8F:  // XOP; only /0 is POP
        return reg != 0;
    case 0xC7:  // XBEGIN carries a rel32 that would need moving
        return m == 0xF8;
    case 0xFE:  // only INC/DEC r/m8
        return reg > 1;
    case 0xFF:
        return reg == 7;
    default:
        return false;
    }
}

}  // namespace

Instruction decode_instruction(const uint8_t* code, size_t available)
{
    Instruction out;
    const size_t limit = available < max_length ? available : max_length;
    size_t at = 0;
    bool address_size = false;
    uint16_t flags = 0;
    uint8_t op = 0;
    for (;;) {
        if (at >= limit)
            return {};
        op = code[at++];
        flags = one_byte_map[op];
        if (!(flags & prefix))
            break;
        out.operand_size |= op == 0x66;
        address_size |= op == 0x67;
        ++out.prefix_count;
    }
    if (flags & escape) {
        if (at >= limit)
            return {};
        op = code[at++];
        out.two_byte = true;
        if (op == 0x38 || op == 0x3A) {  // three-byte maps: ModRM always, 3A adds an imm8
            if (at >= limit)
                return {};
            ++at;
            flags = op == 0x3A ? modrm | imm8 : modrm;
        } else {
            flags = two_byte_map[op];
        }
    }
    if (flags & bad)
        return {};
    out.opcode = op;

    uint8_t m = 0;
    if (flags & modrm) {
        if (at >= limit)
            return {};
        m = code[at++];
        if (!out.two_byte && is_refused_form(op, m))
            return {};
        if ((flags & test_group) && ((m >> 3) & 7) > 1)
            flags &= ~(imm8 | imm_z);
        bool ok = true;
        at += modrm_operand_size(m, code, at, limit, address_size, ok);
        if (!ok)
            return {};
    }

    if (flags & imm8)
        at += 1;
    if (flags & imm16)
        at += 2;
    if (flags & imm_z)
        at += out.operand_size ? 2 : 4;
    if (flags & moffs)
        at += address_size ? 2 : 4;
    if (flags & (rel8 | rel_z)) {
        // Under 66 a branch truncates EIP to 16 bits: nothing real does that.
        if (out.operand_size)
            return {};
        out.relative_size = (flags & rel8) ? 1 : 4;
        at += out.relative_size;
    }
    if (at > limit)
        return {};

    if (out.relative_size == 1) {
        out.displacement = static_cast<int8_t>(code[at - 1]);
    } else if (out.relative_size == 4) {
        std::memcpy(&out.displacement, code + at - 4, 4);
    }
    out.flow = flow_of(out, m);
    out.length = static_cast<uint8_t>(at);
    return out;
}

}  // namespace hookengine
