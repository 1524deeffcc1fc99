// Running a decoded filter program over one received frame. The receive handler runs it for
// every frame and every open instance with a program, under the binding's open lock, so it is
// a plain loop over a switch: no allocation, no check that decoding already made, and loads
// that read straight from one buffer when their bytes lie wholly in it (nearly always).
#include <cstdint>
#include <cstring>

#include "bpf/decoded_instruction.h"
#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"

namespace {

// The frame as the program sees it: the header buffer followed by the look-ahead buffer.
// Offsets are 64-bit, so an offset plus X plus a load's size never wraps.
struct SplitFrame {
    // May be null when headerLength is 0: no load then finds a byte below headerLength, so it is
    // not read through.
    const UCHAR* header;
    ULONGLONG headerLength;
    // The look-ahead's address less the header length, as an integer: a frame offset at or past
    // the header added to it gives the byte's address in the look-ahead at once.
    std::uintptr_t lookaheadBase;
    // Header plus look-ahead bytes, the bound of every load; the frame length that Run is passed
    // plays no part in it.
    ULONGLONG totalLength;
};

// Reads through memcpy because a filter may load from any offset, aligned or not. The swap turns
// the little-endian read into network order: bytes 08 00 are read as 0x0008 and become 0x0800.
template <unsigned Size>
ULONG BigEndian(const UCHAR* p) {
    if constexpr (Size == 1) {
        return p[0];
    } else if constexpr (Size == 2) {
        USHORT v;
        std::memcpy(&v, p, 2);
        return __builtin_bswap16(v);
    } else {
        ULONG v;
        std::memcpy(&v, p, 4);
        return __builtin_bswap32(v);
    }
}

// A load whose bytes span both buffers, or lie partly or wholly past their end: the value, or
// LOAD_FAILED. Out of line, cold and given its arguments in registers, so the hot loop keeps
// its own.
constexpr ULONGLONG LOAD_FAILED = ~0ull;

// Assembles the value byte by byte, choosing the buffer for each one. With a 14-byte header, a
// word at offset 12 takes bytes 12 and 13 from the header and bytes 0 and 1 of the look-ahead.
template <unsigned Size>
[[gnu::noinline, gnu::cold]] ULONGLONG LoadSlow(const UCHAR* header, ULONGLONG headerLength,
                                                std::uintptr_t lookaheadBase, ULONGLONG totalLength,
                                                ULONGLONG offset) {
    // Checked for the whole load before the first byte is read, so a load that is only partly
    // inside the frame fails as a whole.
    if (offset + Size > totalLength) {
        return LOAD_FAILED;
    }
    ULONG v = 0;
    for (ULONGLONG i = offset; i < offset + Size; ++i) {
        const UCHAR byte =
            i < headerLength ? header[i] : *reinterpret_cast<const UCHAR*>(lookaheadBase + i);
        // The first byte ends up highest: 08 then 06 gives 0x0806, the same value BigEndian gives
        // for adjacent bytes.
        v = (v << 8) | byte;
    }
    // A loaded value has at most 32 bits, so it can never equal the 64-bit LOAD_FAILED.
    return v;
}

// Loads Size bytes at `offset` in network order; false when any of them is past the frame.
template <unsigned Size>
[[gnu::always_inline]] inline bool Load(const SplitFrame& frame, ULONGLONG offset, ULONG* value) {
    // The end is exclusive. With a 14-byte header, a halfword at 12 ends at 14 and is read from
    // the header, a word at 14 is read from the look-ahead, and a word at 12 spans both and goes
    // to LoadSlow.
    const ULONGLONG end = offset + Size;
    if (end <= frame.headerLength) {
        *value = BigEndian<Size>(frame.header + offset);
        return true;
    }
    // Both tests are needed: the first keeps out loads that begin in the header and run over its
    // end, the second those that run past the look-ahead.
    if (offset >= frame.headerLength && end <= frame.totalLength) {
        *value = BigEndian<Size>(reinterpret_cast<const UCHAR*>(frame.lookaheadBase + offset));
        return true;
    }
    // Reached by spanning loads and by loads past the end alike; LoadSlow tells them apart.
    const ULONGLONG slow = LoadSlow<Size>(frame.header, frame.headerLength, frame.lookaheadBase,
                                          frame.totalLength, offset);
    *value = static_cast<ULONG>(slow);
    // On failure *value has already been overwritten with the truncated marker, so a caller must
    // not use it; Run returns 0 at once.
    return slow != LOAD_FAILED;
}

// The instruction `distance` bytes after pc.
inline const DecodedInstruction* Forward(const DecodedInstruction* pc, USHORT distance) {
    // Distances are in bytes, hence the cast before the addition: 32 leads two 16-byte
    // instructions ahead.
    return reinterpret_cast<const DecodedInstruction*>(reinterpret_cast<const BYTE*>(pc) +
                                                       distance);
}

// Takes a conditional jump: a distance below one instruction is a return that decoding put in
// the jump's place (JUMP_RETURNS_ZERO or JUMP_RETURNS_ACCEPT), anything else the next step.
#define FILTER_JUMP(distance)                                          \
    do {                                                               \
        const USHORT jump_ = (distance);                               \
        if (jump_ < sizeof(DecodedInstruction)) {                      \
            return jump_ == JUMP_RETURNS_ZERO ? 0 : accept;            \
        }                                                              \
        pc = Forward(pc, jump_);                                       \
    } while (0)
// A macro, as a jump may have to return from Run itself. The condition is evaluated before pc
// moves. Afterwards pc is already at the target, so a case using it must end in continue; a break
// would skip one instruction.
#define FILTER_BRANCH(condition) FILTER_JUMP((condition) ? pc->jt : pc->jf)

}  // namespace

// Steps through the decoded instructions until one returns. Plain operations leave the switch by
// break and move on by one, jumps set pc themselves and continue. The registers and scratch memory
// are locals and the program is only read, which is what lets runs overlap.
ULONG FilterProgram::Run(const UCHAR* header, ULONG headerLength, const UCHAR* lookahead,
                         ULONG lookaheadLength, ULONG frameLength) const noexcept {
    // Without a program code_ holds no instructions, so this test must come before pc is read
    // through.
    if (count_ == 0) {
        return 0xFFFFFFFF;
    }
    // The base may wrap below zero, which is harmless in unsigned arithmetic: a look-ahead at
    // 0x1000 after a 14-byte header gives 0xFF2, and offset 14 leads back to 0x1000. The header
    // length is widened before the addition so that the total cannot wrap at 32 bits.
    const SplitFrame frame{header, headerLength,
                           reinterpret_cast<std::uintptr_t>(lookahead) - headerLength,
                           ULONGLONG{headerLength} + lookaheadLength};
    const DecodedInstruction* pc = code_.get();
    // FILTER_JUMP refers to this local and to pc by name, so renaming either means changing the
    // macro.
    const ULONG accept = accept_;
    // Both registers start at 0, so a program that uses one before loading it gets the same result
    // on each run.
    ULONG A = 0;
    ULONG X = 0;
    ULONG memory[FILTER_MEMORY_WORDS];
    // Set only for programs that load from scratch memory. Those read 0 from a word they have not
    // stored; programs that only store never see the contents, so they skip the clearing.
    if (usesMemory_) {
        std::memset(memory, 0, sizeof(memory));
    }
    // Decoding made every index of `memory` and every jump target valid, and put a return at
    // the end of every path.
    for (;;) {
        switch (pc->op) {
            case FilterOp::RetK:
                return pc->k;
            case FilterOp::RetA:
                // The accumulator itself is the snap length, so a computed 0 rejects the frame.
                return A;
            case FilterOp::LdAbsW:
                // A failed load ends the program here, before any later instruction could see the
                // value left in A.
                if (!Load<4>(frame, pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdAbsH:
                if (!Load<2>(frame, pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdAbsB:
                if (!Load<1>(frame, pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdIndW:
                // X is widened before k is added: X = 0xFFFFFFFF with k = 2 gives 0x100000001,
                // which fails as out of range, where a 32-bit sum would wrap to offset 1 and read
                // a wrong byte.
                if (!Load<4>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdIndH:
                if (!Load<2>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdIndB:
                if (!Load<1>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                break;
            case FilterOp::LdLen:
                // The length the caller reports, not the bytes at hand: a program may see 1514
                // here while a load at offset 1000 still fails.
                A = frameLength;
                break;
            case FilterOp::LdImm:
                A = pc->k;
                break;
            case FilterOp::LdMem:
                A = memory[pc->k];
                break;
            case FilterOp::LdxImm:
                X = pc->k;
                break;
            case FilterOp::LdxMem:
                X = memory[pc->k];
                break;
            case FilterOp::LdxLen:
                X = frameLength;
                break;
            case FilterOp::LdxMsh:
                // Computes an IPv4 header's length from its first byte: 0x45 has 5 in the low four
                // bits, and 5 * 4 gives 20. Only X changes; A keeps its value.
                if (!Load<1>(frame, pc->k, &X)) {
                    return 0;
                }
                X = (X & 0xf) << 2;
                break;
            case FilterOp::St:
                // DecodeOne has refused indexes of 16 and above, for stores as well as loads, so
                // none is checked here.
                memory[pc->k] = A;
                break;
            case FilterOp::Stx:
                memory[pc->k] = X;
                break;
            case FilterOp::AddK:
                // Arithmetic is unsigned and wraps at 32 bits: 0xFFFFFFFF plus 1 gives 0, and 0
                // minus 1 gives 0xFFFFFFFF.
                A += pc->k;
                break;
            case FilterOp::SubK:
                A -= pc->k;
                break;
            case FilterOp::MulK:
                A *= pc->k;
                break;
            case FilterOp::DivK:
                A /= pc->k;
                break;
            case FilterOp::OrK:
                A |= pc->k;
                break;
            case FilterOp::AndK:
                A &= pc->k;
                break;
            case FilterOp::LshK:
                A <<= pc->k;
                break;
            case FilterOp::RshK:
                A >>= pc->k;
                break;
            case FilterOp::AddX:
                A += X;
                break;
            case FilterOp::SubX:
                A -= X;
                break;
            case FilterOp::MulX:
                A *= X;
                break;
            case FilterOp::DivX:
                // Unlike a constant divisor, X is known only while running, so decoding cannot
                // settle this case.
                if (X == 0) {
                    return 0;
                }
                A /= X;
                break;
            case FilterOp::OrX:
                A |= X;
                break;
            case FilterOp::AndX:
                A &= X;
                break;
            case FilterOp::LshX:
                // C++ leaves a 32-bit shift by 32 or more undefined, so those counts are answered
                // with 0 explicitly, in agreement with what decoding does for constant shifts.
                A = X < 32 ? A << X : 0;
                break;
            case FilterOp::RshX:
                A = X < 32 ? A >> X : 0;
                break;
            case FilterOp::Neg:
                // Two's complement negation in unsigned arithmetic: 1 becomes 0xFFFFFFFF and 0
                // stays 0.
                A = 0u - A;
                break;
            case FilterOp::Ja:
                // Goes straight to Forward: ShortenJumpsToReturns leaves unconditional jumps
                // alone, so this distance is always a real one and never a return marker.
                pc = Forward(pc, pc->jt);
                continue;
            case FilterOp::JeqK:
                FILTER_BRANCH(A == pc->k);
                continue;
            case FilterOp::JgtK:
                // Comparisons are unsigned: 0x80000000 is greater than 1.
                FILTER_BRANCH(A > pc->k);
                continue;
            case FilterOp::JgeK:
                FILTER_BRANCH(A >= pc->k);
                continue;
            case FilterOp::JsetK:
                // Holds when at least one bit of the constant is set in A, not only when all are.
                FILTER_BRANCH((A & pc->k) != 0);
                continue;
            case FilterOp::JeqX:
                FILTER_BRANCH(A == X);
                continue;
            case FilterOp::JgtX:
                FILTER_BRANCH(A > X);
                continue;
            case FilterOp::JgeX:
                FILTER_BRANCH(A >= X);
                continue;
            case FilterOp::JsetX:
                FILTER_BRANCH((A & X) != 0);
                continue;
            case FilterOp::Tax:
                X = A;
                break;
            case FilterOp::Txa:
                A = X;
                break;
            case FilterOp::LdAbsWJeq:
                // The load still leaves its value in A, so instructions after the jump find the
                // same state as if both steps had run. Both distances were lengthened by one
                // instruction when fused: a jump that led 16 bytes past itself is stored as 32
                // here, measured from the load.
                if (!Load<4>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdAbsWJgt:
                if (!Load<4>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdAbsWJge:
                if (!Load<4>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdAbsWJset:
                if (!Load<4>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::LdAbsHJeq:
                // With k = 12 and k2 = 0x0800, a frame holding 08 00 at offset 12 follows jt; one
                // holding 08 06 gives 0x0806 and follows jf.
                if (!Load<2>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdAbsHJgt:
                if (!Load<2>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdAbsHJge:
                if (!Load<2>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdAbsHJset:
                // With k2 = 0x1fff, the bytes 40 00 give 0x4000, which shares no bit with the
                // constant, so jf is taken; 00 10 shares one and takes jt.
                if (!Load<2>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::LdAbsBJeq:
                if (!Load<1>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdAbsBJgt:
                if (!Load<1>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdAbsBJge:
                if (!Load<1>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdAbsBJset:
                if (!Load<1>(frame, pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::LdIndWJeq:
                // The indexed forms differ from the absolute ones only in the offset, with the
                // same 64-bit sum as the plain indexed loads.
                if (!Load<4>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdIndWJgt:
                if (!Load<4>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdIndWJge:
                if (!Load<4>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdIndWJset:
                if (!Load<4>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::LdIndHJeq:
                // With X = 20 from LdxMsh and k = 16, the halfword at offset 36 is compared; X
                // itself is unchanged and can serve further loads.
                if (!Load<2>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdIndHJgt:
                if (!Load<2>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdIndHJge:
                if (!Load<2>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdIndHJset:
                if (!Load<2>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::LdIndBJeq:
                if (!Load<1>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A == pc->k2);
                continue;
            case FilterOp::LdIndBJgt:
                if (!Load<1>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A > pc->k2);
                continue;
            case FilterOp::LdIndBJge:
                if (!Load<1>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH(A >= pc->k2);
                continue;
            case FilterOp::LdIndBJset:
                if (!Load<1>(frame, ULONGLONG{X} + pc->k, &A)) {
                    return 0;
                }
                FILTER_BRANCH((A & pc->k2) != 0);
                continue;
            case FilterOp::JeqKJeqK:
                // With k = 6 and k2 = 17, A = 6 takes jt, A = 17 takes jt2 and A = 1 takes jf. The
                // first test wins if both constants are equal, as it would unfused. In a longer
                // chain the instruction at jf may be such a pair too, so two tests go by per step.
                FILTER_JUMP(A == pc->k ? pc->jt : A == pc->k2 ? pc->jt2 : pc->jf);
                continue;
            // Reaching this is undefined behaviour, so a new FilterOp needs its case above before
            // decoding may produce it.
            default:
                // Decoding makes no other operation; saying so spares the switch a range check.
                __builtin_unreachable();
        }
        // Reached only by operations that break. It cannot step past the program, because the last
        // instruction is a return.
        ++pc;
    }
}

#undef FILTER_BRANCH
#undef FILTER_JUMP
