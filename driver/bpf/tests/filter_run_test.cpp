// Running filter programs: each instruction class over a frame split into header and
// look-ahead, loads at the buffers' edges, the ends of a program with 0, and the fused load
// and jump steps against the same steps kept apart.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"
#include "bpf/testing/pcap_reference.h"
#include "win32/ntstatus.h"

namespace {

using Program = std::vector<FilterInstruction>;

constexpr FilterInstruction Stmt(USHORT code, ULONG k = 0) {
    return FilterStatement(code, k);
}
constexpr FilterInstruction Jump(USHORT code, ULONG k, UCHAR jt, UCHAR jf) {
    return FilterJump(code, k, jt, jf);
}
constexpr FilterInstruction RET_A = FilterStatement(BPF_RET | BPF_A, 0);

// A 32-byte frame whose byte i is i, split into a header of `headerLength` bytes and a
// look-ahead of `lookaheadLength`. Each piece sits in a buffer of exactly its size, so a read
// past either is caught by the address sanitizer.
struct Split {
    ULONG headerLength = 14;
    ULONG lookaheadLength = 18;
    ULONG frameLength = 0;  // 0: header + look-ahead
};

ULONG RunOver(const Program& program, Split split = {}) {
    FilterProgram decoded;
    const std::vector<BYTE> bytes = bpf_testing::ProgramBytes(program);
    EXPECT_EQ(ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &decoded),
              STATUS_SUCCESS);
    auto header = std::make_unique<UCHAR[]>(split.headerLength);
    auto lookahead = std::make_unique<UCHAR[]>(split.lookaheadLength);
    for (ULONG i = 0; i < split.headerLength; ++i) {
        header[i] = static_cast<UCHAR>(i);
    }
    for (ULONG i = 0; i < split.lookaheadLength; ++i) {
        lookahead[i] = static_cast<UCHAR>(split.headerLength + i);
    }
    const ULONG frameLength =
        split.frameLength ? split.frameLength : split.headerLength + split.lookaheadLength;
    return decoded.Run(header.get(), split.headerLength, lookahead.get(), split.lookaheadLength,
                       frameLength);
}

struct Case {
    const char* name;
    Program program;
    ULONG expected;
    Split split = {};
};

void ExpectCases(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
        EXPECT_EQ(RunOver(c.program, c.split), c.expected) << c.name;
    }
}

TEST(FilterRun, AbsoluteLoadsSeeHeaderThenLookahead) {
    const USHORT W = BPF_LD | BPF_W | BPF_ABS, H = BPF_LD | BPF_H | BPF_ABS,
                 B = BPF_LD | BPF_B | BPF_ABS;
    ExpectCases({
        {"word in the header", {Stmt(W, 0), RET_A}, 0x00010203},
        {"half-word ending the header", {Stmt(H, 12), RET_A}, 0x0c0d},
        {"word across both buffers", {Stmt(W, 12), RET_A}, 0x0c0d0e0f},
        {"half-word across both buffers", {Stmt(H, 13), RET_A}, 0x0d0e},
        {"first look-ahead byte", {Stmt(B, 14), RET_A}, 0x0e},
        {"word ending the frame", {Stmt(W, 28), RET_A}, 0x1c1d1e1f},
        {"word one byte past the end", {Stmt(W, 29), RET_A}, 0},
        {"half-word one byte past the end", {Stmt(H, 31), RET_A}, 0},
        {"last byte", {Stmt(B, 31), RET_A}, 0x1f},
        {"byte past the end", {Stmt(B, 32), RET_A}, 0},
        {"offset that would wrap", {Stmt(W, 0xfffffffe), RET_A}, 0},
        {"header only, last header byte", {Stmt(B, 13), RET_A}, 0x0d, {14, 0}},
        {"header only, past it", {Stmt(B, 14), RET_A}, 0, {14, 0}},
        {"no header, word from the look-ahead", {Stmt(W, 1), RET_A}, 0x01020304, {0, 32}},
        {"word across a short header", {Stmt(W, 0), RET_A}, 0x00010203, {1, 31}},
        // The look-ahead may hold less than the packet: loads stop at what is there.
        {"past a short look-ahead", {Stmt(B, 20), RET_A}, 0, {14, 6, 1514}},
    });
}

TEST(FilterRun, IndexedLoadsAddXWithoutWrapping) {
    const USHORT LDX = BPF_LDX | BPF_W | BPF_IMM;
    ExpectCases({
        {"word across both buffers",
         {Stmt(LDX, 10), Stmt(BPF_LD | BPF_W | BPF_IND, 2), RET_A},
         0x0c0d0e0f},
        {"half-word in the look-ahead",
         {Stmt(LDX, 20), Stmt(BPF_LD | BPF_H | BPF_IND, 10), RET_A},
         0x1e1f},
        {"byte just past the end", {Stmt(LDX, 30), Stmt(BPF_LD | BPF_B | BPF_IND, 2), RET_A}, 0},
        {"X + k wraps to 0", {Stmt(LDX, 0xffffffff), Stmt(BPF_LD | BPF_B | BPF_IND, 1), RET_A}, 0},
        {"X + k wraps to 2",
         {Stmt(LDX, 0xfffffff0), Stmt(BPF_LD | BPF_W | BPF_IND, 0x12), RET_A},
         0},
    });
}

TEST(FilterRun, LengthImmediateAndMemoryLoads) {
    const USHORT TXA = BPF_MISC | BPF_TXA;
    ExpectCases({
        {"length is header plus packet", {Stmt(BPF_LD | BPF_LEN), RET_A}, 1514, {14, 6, 1514}},
        {"X length", {Stmt(BPF_LDX | BPF_LEN), Stmt(TXA), RET_A}, 60, {14, 46}},
        {"immediate", {Stmt(BPF_LD | BPF_IMM, 0xdeadbeef), RET_A}, 0xdeadbeef},
        {"X immediate", {Stmt(BPF_LDX | BPF_IMM, 7), Stmt(TXA), RET_A}, 7},
        {"memory starts at 0", {Stmt(BPF_LD | BPF_IMM, 9), Stmt(BPF_LD | BPF_MEM, 5), RET_A}, 0},
        {"A stored and loaded",
         {Stmt(BPF_LD | BPF_IMM, 9), Stmt(BPF_ST, 15), Stmt(BPF_LD | BPF_IMM, 1),
          Stmt(BPF_LD | BPF_MEM, 15), RET_A},
         9},
        {"X stored and loaded",
         {Stmt(BPF_LDX | BPF_IMM, 4), Stmt(BPF_STX, 0), Stmt(BPF_LDX | BPF_MEM, 0), Stmt(TXA),
          RET_A},
         4},
    });
}

TEST(FilterRun, HeaderLengthLoadTakesTheLowNibbleTimesFour) {
    const FilterInstruction TXA = Stmt(BPF_MISC | BPF_TXA);
    const USHORT MSH = BPF_LDX | BPF_B | BPF_MSH;
    ExpectCases({
        {"from the header", {Stmt(MSH, 5), TXA, RET_A}, 20},
        {"from the look-ahead", {Stmt(MSH, 0x1f), TXA, RET_A}, 60},
        {"past the end ends the program", {Stmt(MSH, 32), TXA, RET_A}, 0},
    });
}

TEST(FilterRun, ArithmeticWithConstantsAndX) {
    auto withK = [](ULONG a, USHORT op, ULONG k) {
        return Program{Stmt(BPF_LD | BPF_IMM, a), Stmt(BPF_ALU | op | BPF_K, k), RET_A};
    };
    auto withX = [](ULONG a, USHORT op, ULONG x) {
        return Program{Stmt(BPF_LD | BPF_IMM, a), Stmt(BPF_LDX | BPF_IMM, x),
                       Stmt(BPF_ALU | op | BPF_X), RET_A};
    };
    ExpectCases({
        {"add wraps", withK(0xffffffff, BPF_ADD, 2), 1},
        {"sub wraps", withX(1, BPF_SUB, 2), 0xffffffff},
        {"mul wraps", withK(0x80000001, BPF_MUL, 2), 2},
        {"div rounds down", withX(7, BPF_DIV, 2), 3},
        {"or", withK(0xf0, BPF_OR, 0x0f), 0xff},
        {"and", withX(0xf0, BPF_AND, 0x3c), 0x30},
        {"left shift", withK(0x81, BPF_LSH, 31), 0x80000000},
        {"right shift", withX(0x80000000, BPF_RSH, 31), 1},
        // A 32-bit value shifted by 32 or more is 0, not shifted by the count modulo 32.
        {"left shift by 32", withK(1, BPF_LSH, 32), 0},
        {"right shift by X 33", withX(0xffffffff, BPF_RSH, 33), 0},
        {"left shift by X 0xffffffff", withX(1, BPF_LSH, 0xffffffff), 0},
        {"negation", {Stmt(BPF_LD | BPF_IMM, 1), Stmt(BPF_ALU | BPF_NEG), RET_A}, 0xffffffff},
        {"negation of 0", {Stmt(BPF_ALU | BPF_NEG), RET_A}, 0},
    });
}

TEST(FilterRun, DivisionByZeroEndsTheProgramWithZero) {
    const FilterInstruction RET_9 = Stmt(BPF_RET | BPF_K, 9);
    ExpectCases({
        {"by constant 0",
         {Stmt(BPF_LD | BPF_IMM, 5), Stmt(BPF_ALU | BPF_DIV | BPF_K, 0), RET_9},
         0},
        {"by X = 0", {Stmt(BPF_LD | BPF_IMM, 5), Stmt(BPF_ALU | BPF_DIV | BPF_X), RET_9}, 0},
        {"by X = 1 goes on",
         {Stmt(BPF_LDX | BPF_IMM, 1), Stmt(BPF_ALU | BPF_DIV | BPF_X), RET_9},
         9},
    });
}

TEST(FilterRun, JumpsCompareUnsignedAndCountFromTheNextInstruction) {
    const FilterInstruction RET_1 = Stmt(BPF_RET | BPF_K, 1), RET_2 = Stmt(BPF_RET | BPF_K, 2);
    auto onK = [&](ULONG a, USHORT op, ULONG k) {
        return Program{Stmt(BPF_LD | BPF_IMM, a), Jump(BPF_JMP | op | BPF_K, k, 0, 1), RET_1,
                       RET_2};
    };
    auto onX = [&](ULONG a, USHORT op, ULONG x) {
        return Program{Stmt(BPF_LD | BPF_IMM, a), Stmt(BPF_LDX | BPF_IMM, x),
                       Jump(BPF_JMP | op | BPF_X, 0, 0, 1), RET_1, RET_2};
    };
    ExpectCases({
        {"ja skips", {Jump(BPF_JMP | BPF_JA, 1, 0, 0), RET_1, RET_2}, 2},
        {"jeq k true", onK(5, BPF_JEQ, 5), 1},
        {"jeq k false", onK(5, BPF_JEQ, 6), 2},
        {"jgt k unsigned", onK(0xffffffff, BPF_JGT, 1), 1},
        {"jgt k equal", onK(3, BPF_JGT, 3), 2},
        {"jge k equal", onK(3, BPF_JGE, 3), 1},
        {"jge k below", onK(2, BPF_JGE, 3), 2},
        {"jset k", onK(0x10, BPF_JSET, 0x30), 1},
        {"jset k none", onK(0x10, BPF_JSET, 0x0f), 2},
        {"jeq x", onX(7, BPF_JEQ, 7), 1},
        {"jgt x unsigned", onX(0x80000000, BPF_JGT, 1), 1},
        {"jge x below", onX(0, BPF_JGE, 1), 2},
        {"jset x", onX(6, BPF_JSET, 4), 1},
        {"registers start at 0", {Jump(BPF_JMP | BPF_JEQ | BPF_X, 0, 0, 1), RET_1, RET_2}, 1},
    });
}

TEST(FilterRun, ReturnsGiveTheSnapLength) {
    ExpectCases({
        {"constant", {Stmt(BPF_RET | BPF_K, 64)}, 64},
        {"reject", {Stmt(BPF_RET | BPF_K, 0)}, 0},
        {"accumulator", {Stmt(BPF_LD | BPF_IMM, 96), RET_A}, 96},
        {"tax then txa",
         {Stmt(BPF_LD | BPF_IMM, 3), Stmt(BPF_MISC | BPF_TAX), Stmt(BPF_LD | BPF_IMM, 0),
          Stmt(BPF_MISC | BPF_TXA), RET_A},
         3},
    });
}

// Jumps may land on a conditional jump that the decoder runs together with the load before it:
// the jump must still run on its own there, with the A that came with the jump.
TEST(FilterRun, AJumpMayLandBetweenALoadAndItsTest) {
    const Program program = {
        Stmt(BPF_LD | BPF_IMM, 0),                 // patched below
        Jump(BPF_JMP | BPF_JEQ | BPF_K, 1, 1, 0),  // A == 1: straight to the test
        Stmt(BPF_LD | BPF_H | BPF_ABS, 12),        // 0x0c0d
        Jump(BPF_JMP | BPF_JEQ | BPF_K, 1, 0, 1),
        Stmt(BPF_RET | BPF_K, 100),
        Stmt(BPF_RET | BPF_K, 200),
    };
    Program jumpedIn = program;
    jumpedIn[0].k = 1;
    EXPECT_EQ(RunOver(jumpedIn), 100u);
    EXPECT_EQ(RunOver(program), 200u);
}

// Two equality tests in a row, the second where the first fails, run as one step; a jump may
// still land on the second alone.
TEST(FilterRun, EqualityChainsRunTogetherOrFromTheSecondTest) {
    auto chain = [](ULONG a, ULONG skipFirst) {
        return Program{Stmt(BPF_LD | BPF_IMM, a),
                       Jump(BPF_JMP | BPF_JA, skipFirst, 0, 0),
                       Jump(BPF_JMP | BPF_JEQ | BPF_K, 1, 3, 0),
                       Jump(BPF_JMP | BPF_JEQ | BPF_K, 5, 0, 1),
                       Stmt(BPF_RET | BPF_K, 20),
                       Stmt(BPF_RET | BPF_K, 30),
                       Stmt(BPF_RET | BPF_K, 10)};
    };
    ExpectCases({
        {"first holds", chain(1, 0), 10},
        {"second holds", chain(5, 0), 20},
        {"neither holds", chain(9, 0), 30},
        {"from the second, first would hold", chain(1, 1), 30},
        {"from the second, it holds", chain(5, 1), 20},
    });
}

// The decoder runs a packet load and the conditional jump on a constant after it as one step:
// every load, test and position, with constants around the loaded value, against the answer
// worked out here from the frame whose byte i is i.
TEST(FilterRun, FusedLoadsAndTestsGiveTheAnswersOfTheStepsApart) {
    struct Load {
        USHORT mode;
        ULONG size;
        ULONG x;  // added to the offset by the indexed loads
    };
    const Load loads[] = {{BPF_W | BPF_ABS, 4, 0}, {BPF_H | BPF_ABS, 2, 0},
                          {BPF_B | BPF_ABS, 1, 0}, {BPF_W | BPF_IND, 4, 3},
                          {BPF_H | BPF_IND, 2, 3}, {BPF_B | BPF_IND, 1, 3}};
    const USHORT tests[] = {BPF_JEQ, BPF_JGT, BPF_JGE, BPF_JSET};
    for (const Load& load : loads) {
        for (ULONG offset : {0u, 11u, 13u, 14u, 25u, 28u, 31u, 40u}) {
            const ULONG at = load.x + offset;
            const bool inFrame = at + load.size <= 32;
            ULONG value = 0;
            for (ULONG i = 0; inFrame && i < load.size; ++i) {
                value = (value << 8) | (at + i);
            }
            for (USHORT test : tests) {
                for (ULONG constant : {0u, value - 1, value, value + 1, 0xffffffffu}) {
                    bool holds = false;
                    switch (test) {
                        case BPF_JEQ:
                            holds = value == constant;
                            break;
                        case BPF_JGT:
                            holds = value > constant;
                            break;
                        case BPF_JGE:
                            holds = value >= constant;
                            break;
                        default:
                            holds = (value & constant) != 0;
                            break;
                    }
                    const Program program = {Stmt(BPF_LDX | BPF_IMM, load.x),
                                             Stmt(BPF_LD | load.mode, offset),
                                             Jump(BPF_JMP | test | BPF_K, constant, 0, 1),
                                             Stmt(BPF_RET | BPF_K, 1), Stmt(BPF_RET | BPF_K, 2)};
                    EXPECT_EQ(RunOver(program), inFrame ? (holds ? 1u : 2u) : 0u)
                        << "load 0x" << std::hex << load.mode << " test 0x" << test << " offset "
                        << std::dec << offset << " constant " << constant;
                }
            }
        }
    }
}

}  // namespace

// Jumps that lead straight to a return end the program at once: each must still give its own
// return's value, whether 0, the first nonzero value the decoder meets, or another one.
TEST(FilterRun, JumpsToReturnsGiveTheirOwnValues) {
    auto program = [](ULONG a) {
        return Program{Stmt(BPF_LD | BPF_IMM, a),
                       Jump(BPF_JMP | BPF_JEQ | BPF_K, 1, 3, 0),  // A == 1: ret 0
                       Jump(BPF_JMP | BPF_JEQ | BPF_K, 2, 3, 0),  // chained with the next
                       Jump(BPF_JMP | BPF_JEQ | BPF_K, 3, 2, 0),
                       Jump(BPF_JMP | BPF_JGT | BPF_K, 9, 1, 2),  // A > 9: ret 77, else ret 55
                       Stmt(BPF_RET | BPF_K, 0),
                       Stmt(BPF_RET | BPF_K, 77),
                       Stmt(BPF_RET | BPF_K, 55)};
    };
    ExpectCases({
        {"to the return of 0", program(1), 0},
        {"first of a chain to the first nonzero return", program(2), 77},
        {"second of a chain", program(3), 77},
        {"to another nonzero return", program(4), 55},
        {"to the accept value", program(10), 77},
    });
    // A fused load and test whose targets are both returns.
    const Program fused = {Stmt(BPF_LD | BPF_B | BPF_ABS, 5),
                           Jump(BPF_JMP | BPF_JEQ | BPF_K, 5, 0, 1), Stmt(BPF_RET | BPF_K, 300),
                           Stmt(BPF_RET | BPF_K, 0)};
    EXPECT_EQ(RunOver(fused), 300u);
    Program missed = fused;
    missed[1].k = 6;
    EXPECT_EQ(RunOver(missed), 0u);
}
