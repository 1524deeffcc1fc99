// Running a decoded filter program over one received frame. The receive handler runs it for
// every frame and every open instance with a program, under the binding's open lock, so it is
// a plain loop over a switch: no allocation, no check that decoding already made, and loads
// that read straight from one buffer when their bytes lie wholly in it (nearly always).
#include <cstring>

#include "bpf/decoded_instruction.h"
#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"

namespace {

// The frame as the program sees it: the header buffer followed by the look-ahead buffer.
// Offsets are 64-bit, so an offset plus X plus a load's size never wraps.
struct SplitFrame {
    const UCHAR* header;
    ULONGLONG headerLength;
    const UCHAR* lookahead;
    ULONGLONG lookaheadLength;

    UCHAR ByteAt(ULONGLONG i) const {
        return i < headerLength ? header[i] : lookahead[i - headerLength];
    }
};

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

// A load whose bytes span both buffers, or lie partly or wholly past their end.
template <unsigned Size>
[[gnu::noinline]] bool LoadSlow(const SplitFrame& frame, ULONGLONG offset, ULONG* value) {
    if (offset + Size > frame.headerLength + frame.lookaheadLength) {
        return false;
    }
    ULONG v = 0;
    for (unsigned i = 0; i < Size; ++i) {
        v = (v << 8) | frame.ByteAt(offset + i);
    }
    *value = v;
    return true;
}

// Loads Size bytes at `offset` in network order; false when any of them is past the frame.
template <unsigned Size>
inline bool Load(const SplitFrame& frame, ULONGLONG offset, ULONG* value) {
    if (offset + Size <= frame.headerLength) {
        *value = BigEndian<Size>(frame.header + offset);
        return true;
    }
    const ULONGLONG inLookahead = offset - frame.headerLength;  // wraps when offset < H
    if (offset >= frame.headerLength && inLookahead + Size <= frame.lookaheadLength) {
        *value = BigEndian<Size>(frame.lookahead + inLookahead);
        return true;
    }
    return LoadSlow<Size>(frame, offset, value);
}

}  // namespace

// The load steps: a failed load ends the program with 0, as classic BPF does.
#define FILTER_LOAD(size, offset)              \
    if (!Load<size>(frame, (offset), &loaded)) \
        return 0;                              \
    A = loaded

// A fused load and conditional jump.
#define FILTER_LOAD_JUMP(size, offset, condition) \
    FILTER_LOAD(size, offset);                    \
    pc = code + ((condition) ? pc->jt : pc->jf);  \
    continue

ULONG FilterProgram::Run(const UCHAR* header, ULONG headerLength, const UCHAR* lookahead,
                         ULONG lookaheadLength, ULONG frameLength) const noexcept {
    if (count_ == 0) {
        return 0xFFFFFFFF;
    }
    const SplitFrame frame{header, headerLength, lookahead, lookaheadLength};
    const DecodedInstruction* const code = code_.get();
    const DecodedInstruction* pc = code;
    ULONG A = 0;
    ULONG X = 0;
    ULONG loaded;
    ULONG memory[FILTER_MEMORY_WORDS];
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
                return A;
            case FilterOp::LdAbsW:
                FILTER_LOAD(4, pc->k);
                break;
            case FilterOp::LdAbsH:
                FILTER_LOAD(2, pc->k);
                break;
            case FilterOp::LdAbsB:
                FILTER_LOAD(1, pc->k);
                break;
            case FilterOp::LdIndW:
                FILTER_LOAD(4, ULONGLONG{X} + pc->k);
                break;
            case FilterOp::LdIndH:
                FILTER_LOAD(2, ULONGLONG{X} + pc->k);
                break;
            case FilterOp::LdIndB:
                FILTER_LOAD(1, ULONGLONG{X} + pc->k);
                break;
            case FilterOp::LdLen:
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
                if (!Load<1>(frame, pc->k, &loaded)) {
                    return 0;
                }
                X = (loaded & 0xf) << 2;
                break;
            case FilterOp::St:
                memory[pc->k] = A;
                break;
            case FilterOp::Stx:
                memory[pc->k] = X;
                break;
            case FilterOp::AddK:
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
                A = X < 32 ? A << X : 0;
                break;
            case FilterOp::RshX:
                A = X < 32 ? A >> X : 0;
                break;
            case FilterOp::Neg:
                A = 0u - A;
                break;
            case FilterOp::Ja:
                pc = code + pc->jt;
                continue;
            case FilterOp::JeqK:
                pc = code + (A == pc->k ? pc->jt : pc->jf);
                continue;
            case FilterOp::JgtK:
                pc = code + (A > pc->k ? pc->jt : pc->jf);
                continue;
            case FilterOp::JgeK:
                pc = code + (A >= pc->k ? pc->jt : pc->jf);
                continue;
            case FilterOp::JsetK:
                pc = code + ((A & pc->k) != 0 ? pc->jt : pc->jf);
                continue;
            case FilterOp::JeqX:
                pc = code + (A == X ? pc->jt : pc->jf);
                continue;
            case FilterOp::JgtX:
                pc = code + (A > X ? pc->jt : pc->jf);
                continue;
            case FilterOp::JgeX:
                pc = code + (A >= X ? pc->jt : pc->jf);
                continue;
            case FilterOp::JsetX:
                pc = code + ((A & X) != 0 ? pc->jt : pc->jf);
                continue;
            case FilterOp::Tax:
                X = A;
                break;
            case FilterOp::Txa:
                A = X;
                break;
            case FilterOp::LdAbsWJeq:
                FILTER_LOAD_JUMP(4, pc->k, A == pc->k2);
            case FilterOp::LdAbsWJgt:
                FILTER_LOAD_JUMP(4, pc->k, A > pc->k2);
            case FilterOp::LdAbsWJge:
                FILTER_LOAD_JUMP(4, pc->k, A >= pc->k2);
            case FilterOp::LdAbsWJset:
                FILTER_LOAD_JUMP(4, pc->k, (A & pc->k2) != 0);
            case FilterOp::LdAbsHJeq:
                FILTER_LOAD_JUMP(2, pc->k, A == pc->k2);
            case FilterOp::LdAbsHJgt:
                FILTER_LOAD_JUMP(2, pc->k, A > pc->k2);
            case FilterOp::LdAbsHJge:
                FILTER_LOAD_JUMP(2, pc->k, A >= pc->k2);
            case FilterOp::LdAbsHJset:
                FILTER_LOAD_JUMP(2, pc->k, (A & pc->k2) != 0);
            case FilterOp::LdAbsBJeq:
                FILTER_LOAD_JUMP(1, pc->k, A == pc->k2);
            case FilterOp::LdAbsBJgt:
                FILTER_LOAD_JUMP(1, pc->k, A > pc->k2);
            case FilterOp::LdAbsBJge:
                FILTER_LOAD_JUMP(1, pc->k, A >= pc->k2);
            case FilterOp::LdAbsBJset:
                FILTER_LOAD_JUMP(1, pc->k, (A & pc->k2) != 0);
            case FilterOp::LdIndWJeq:
                FILTER_LOAD_JUMP(4, ULONGLONG{X} + pc->k, A == pc->k2);
            case FilterOp::LdIndWJgt:
                FILTER_LOAD_JUMP(4, ULONGLONG{X} + pc->k, A > pc->k2);
            case FilterOp::LdIndWJge:
                FILTER_LOAD_JUMP(4, ULONGLONG{X} + pc->k, A >= pc->k2);
            case FilterOp::LdIndWJset:
                FILTER_LOAD_JUMP(4, ULONGLONG{X} + pc->k, (A & pc->k2) != 0);
            case FilterOp::LdIndHJeq:
                FILTER_LOAD_JUMP(2, ULONGLONG{X} + pc->k, A == pc->k2);
            case FilterOp::LdIndHJgt:
                FILTER_LOAD_JUMP(2, ULONGLONG{X} + pc->k, A > pc->k2);
            case FilterOp::LdIndHJge:
                FILTER_LOAD_JUMP(2, ULONGLONG{X} + pc->k, A >= pc->k2);
            case FilterOp::LdIndHJset:
                FILTER_LOAD_JUMP(2, ULONGLONG{X} + pc->k, (A & pc->k2) != 0);
            case FilterOp::LdIndBJeq:
                FILTER_LOAD_JUMP(1, ULONGLONG{X} + pc->k, A == pc->k2);
            case FilterOp::LdIndBJgt:
                FILTER_LOAD_JUMP(1, ULONGLONG{X} + pc->k, A > pc->k2);
            case FilterOp::LdIndBJge:
                FILTER_LOAD_JUMP(1, ULONGLONG{X} + pc->k, A >= pc->k2);
            case FilterOp::LdIndBJset:
                FILTER_LOAD_JUMP(1, ULONGLONG{X} + pc->k, (A & pc->k2) != 0);
        }
        ++pc;
    }
}
