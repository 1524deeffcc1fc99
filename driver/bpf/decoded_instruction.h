// The form a filter program runs in once decoded: one dense operation number per instruction
// (so the interpreter's switch is a single jump table), jump targets as byte distances from the
// jumping instruction, and the checks that do not depend on the frame already done. Private to
// driver/bpf.
#pragma once

#include "bpf/filter_instruction.h"
#include "win32/types.h"

enum class FilterOp : USHORT {
    RetK,
    RetA,
    LdAbsW,
    LdAbsH,
    LdAbsB,
    LdIndW,
    LdIndH,
    LdIndB,
    LdLen,
    LdImm,
    LdMem,
    LdxImm,
    LdxMem,
    LdxLen,
    LdxMsh,
    St,
    Stx,
    AddK,
    SubK,
    MulK,
    DivK,  // k is never 0: a division by constant 0 decodes as RetK 0
    OrK,
    AndK,
    LshK,  // k is below 32: a wider constant shift decodes as LdImm 0
    RshK,
    AddX,
    SubX,
    MulX,
    DivX,
    OrX,
    AndX,
    LshX,
    RshX,
    Neg,
    Ja,
    JeqK,
    JgtK,
    JgeK,
    JsetK,
    JeqX,
    JgtX,
    JgeX,
    JsetX,
    Tax,
    Txa,
    // A packet load followed by a conditional jump on a constant, the pair compiled filters
    // are made of, run as one step: k is the load's offset, k2 the jump's constant, jt and jf
    // the jump's targets. The jump itself stays in place after it, as other jumps may land on
    // it.
    LdAbsWJeq,
    LdAbsWJgt,
    LdAbsWJge,
    LdAbsWJset,
    LdAbsHJeq,
    LdAbsHJgt,
    LdAbsHJge,
    LdAbsHJset,
    LdAbsBJeq,
    LdAbsBJgt,
    LdAbsBJge,
    LdAbsBJset,
    LdIndWJeq,
    LdIndWJgt,
    LdIndWJge,
    LdIndWJset,
    LdIndHJeq,
    LdIndHJgt,
    LdIndHJge,
    LdIndHJset,
    LdIndBJeq,
    LdIndBJgt,
    LdIndBJge,
    LdIndBJset,
    // Two equality tests on A, the second where the first one fails (a chain of protocol
    // numbers, say): k and k2 are the constants, jt and jt2 the targets when each holds, jf the
    // target when neither does. The second test stays in place after it.
    JeqKJeqK,
};

struct DecodedInstruction {
    FilterOp op;
    USHORT jt;   // bytes forward to Ja's target, or to the target when the condition holds
    USHORT jf;   // bytes forward to the target when it does not
    USHORT jt2;  // JeqKJeqK: bytes forward to the target when the second test holds
    ULONG k;
    ULONG k2;  // the jump constant of a fused load and jump
};
static_assert(sizeof(DecodedInstruction) == 16);
// Byte distances spare the interpreter a multiplication per jump and a register for the
// program's start; the longest jump of the longest program still fits 16 bits.
static_assert((FILTER_PROGRAM_MAX_INSTRUCTIONS - 1) * sizeof(DecodedInstruction) <= 0xFFFF);

// Distances that no real jump has (every target lies at least one instruction ahead): a
// conditional jump whose target is a return of 0, or of the program's accept value, returns at
// once instead of taking one more step to the return.
inline constexpr USHORT JUMP_RETURNS_ZERO = 0;
inline constexpr USHORT JUMP_RETURNS_ACCEPT = 1;

// The distance of a forward jump from instruction `from` to instruction `to`.
inline USHORT JumpDistance(ULONGLONG from, ULONGLONG to) {
    return static_cast<USHORT>((to - from) * sizeof(DecodedInstruction));
}
