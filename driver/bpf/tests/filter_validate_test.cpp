// What ValidateFilterProgram accepts and refuses when a program is set.
#include <gtest/gtest.h>

#include <vector>

#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"
#include "bpf/testing/accepted_codes.h"
#include "bpf/testing/pcap_reference.h"
#include "win32/ntstatus.h"

namespace {

using Program = std::vector<FilterInstruction>;
using bpf_testing::ProgramBytes;

// Passes the length in bytes, not in instructions. Without `out` the result goes to a local and
// only the status counts. `bytes` is gone when this returns, yet tests run the program afterwards,
// so a FilterProgram has to hold its own copy of the instructions.
NTSTATUS Validate(const Program& program, FilterProgram* out = nullptr) {
    FilterProgram local;
    const std::vector<BYTE> bytes = ProgramBytes(program);
    return ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()),
                                 out ? out : &local);
}

// Ends most programs here, so that a refusal comes from the instruction under test and not from a
// missing return.
constexpr FilterInstruction RET_1 = FilterStatement(BPF_RET | BPF_K, 1);

TEST(FilterValidate, AcceptsEveryCodeOfTheClassicSet) {
    for (USHORT code : bpf_testing::kAcceptedCodes) {
        // k = 0 is in range for memory and a jump of 0 lands on the return that follows.
        EXPECT_EQ(Validate({FilterStatement(code, 0), RET_1}), STATUS_SUCCESS)
            << "code 0x" << std::hex << code;
    }
}

TEST(FilterValidate, RefusesCodesOutsideTheSet) {
    // Sizes and modes are checked as a combination: an immediate load exists for words but not for
    // BPF_H. The last entry has the low byte of a valid return, 0x06, so it is refused only if all
    // 16 bits of the code are compared.
    const USHORT refused[] = {
        BPF_LD | BPF_H | BPF_IMM,
        BPF_LD | BPF_B | BPF_LEN,
        BPF_LD | BPF_H | BPF_MEM,
        BPF_LD | BPF_W | BPF_MSH,
        BPF_LD | BPF_W | 0xe0,
        BPF_LDX | BPF_W | BPF_ABS,
        BPF_LDX | BPF_B | BPF_IND,
        BPF_LDX | BPF_H | BPF_IMM,
        BPF_LDX | BPF_W | BPF_MSH,
        BPF_ST | BPF_B,
        BPF_STX | BPF_X,
        BPF_ALU | 0x90 /* MOD */,
        BPF_ALU | 0xa0 | BPF_X /* XOR */,
        BPF_ALU | 0xb0,
        BPF_ALU | BPF_NEG | BPF_X,
        BPF_JMP | BPF_JA | BPF_X,
        BPF_JMP | 0x50,
        BPF_JMP | 0xf0 | BPF_X,
        BPF_RET | 0x08,
        BPF_RET | 0x18,
        BPF_MISC | 0x08,
        BPF_MISC | 0x40,
        0x0106 /* a return with a high byte */,
    };
    // Same shape and k = 0 as in the accepting test, which leaves the code as the only ground for
    // refusal.
    for (USHORT code : refused) {
        EXPECT_EQ(Validate({FilterStatement(code, 0), RET_1}), STATUS_INVALID_PARAMETER)
            << "code 0x" << std::hex << code;
    }
}

TEST(FilterValidate, RefusesLengthsThatAreNotWholeProgramsOrTooLong) {
    FilterProgram program;
    // Two instructions make 16 bytes, so lengths 7 and 9 both lie inside the buffer and are
    // refused for not being multiples of 8.
    const std::vector<BYTE> one = ProgramBytes({RET_1, RET_1});
    EXPECT_EQ(ValidateFilterProgram(one.data(), 0, &program), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ValidateFilterProgram(one.data(), 7, &program), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ValidateFilterProgram(one.data(), 9, &program), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ValidateFilterProgram(nullptr, 8, &program), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(ValidateFilterProgram(one.data(), 8, nullptr), STATUS_INVALID_PARAMETER);
    // The control for the calls above: the same buffer passes once the length is whole and both
    // pointers are set.
    EXPECT_EQ(ValidateFilterProgram(one.data(), 8, &program), STATUS_SUCCESS);

    // The accumulator starts at 0 and each add puts 1 on it, so returning it gives the number of
    // adds, one less than the maximum, and shows that the whole program ran.
    Program longest(FILTER_PROGRAM_MAX_INSTRUCTIONS, FilterStatement(BPF_ALU | BPF_ADD, 1));
    longest.back() = FilterStatement(BPF_RET | BPF_A, 0);
    ASSERT_EQ(Validate(longest, &program), STATUS_SUCCESS);
    EXPECT_EQ(program.Run(nullptr, 0, nullptr, 0, 0), FILTER_PROGRAM_MAX_INSTRUCTIONS - 1);
    // Still ends in a return, so only the length is wrong now.
    longest.insert(longest.begin(), FilterStatement(BPF_ALU | BPF_ADD, 1));
    EXPECT_EQ(Validate(longest), STATUS_INVALID_PARAMETER);
}

TEST(FilterValidate, RefusesJumpsToOrPastTheEnd) {
    // Jumps count from the next instruction; in a program of n the last target is n - 1.
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JA, 1, 0, 0), RET_1, RET_1}), STATUS_SUCCESS);
    // The target is 0 + 1 + 2 = 3, one past the last index of three instructions.
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JA, 2, 0, 0), RET_1, RET_1}),
              STATUS_INVALID_PARAMETER);
    // In 32 bits 0 + 1 + 0xffffffff wraps to 0, which would look like a valid target and loop
    // forever, so the range check must not overflow.
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JA, 0xffffffff, 0, 0), RET_1}),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JEQ, 0, 1, 0), RET_1, RET_1}), STATUS_SUCCESS);
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JEQ, 0, 2, 0), RET_1, RET_1}),
              STATUS_INVALID_PARAMETER);
    // The true branch is in range here; the false one alone leads to index 3, so both offsets need
    // checking.
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JGT | BPF_X, 0, 0, 2), RET_1, RET_1}),
              STATUS_INVALID_PARAMETER);
    EXPECT_EQ(Validate({FilterJump(BPF_JMP | BPF_JSET, 0, 255, 0), RET_1}),
              STATUS_INVALID_PARAMETER);
}

TEST(FilterValidate, RefusesProgramsThatCanRunOffTheirEnd) {
    EXPECT_EQ(Validate({FilterStatement(BPF_LD | BPF_IMM, 1)}), STATUS_INVALID_PARAMETER);
    // The return comes first and the last instruction is never reached, but the program is refused
    // all the same: its last instruction has to be a return.
    EXPECT_EQ(Validate({RET_1, FilterStatement(BPF_MISC | BPF_TAX, 0)}), STATUS_INVALID_PARAMETER);
    // A jump as the last instruction has nowhere to go.
    EXPECT_EQ(Validate({RET_1, FilterJump(BPF_JMP | BPF_JEQ, 0, 0, 0)}), STATUS_INVALID_PARAMETER);
}

TEST(FilterValidate, RefusesScratchMemoryIndexesPastTheSixteenWords) {
    const USHORT codes[] = {BPF_LD | BPF_MEM, BPF_LDX | BPF_MEM, BPF_ST, BPF_STX};
    for (USHORT code : codes) {
        EXPECT_EQ(Validate({FilterStatement(code, 15), RET_1}), STATUS_SUCCESS) << code;
        EXPECT_EQ(Validate({FilterStatement(code, 16), RET_1}), STATUS_INVALID_PARAMETER) << code;
        // Read as signed this index would be -1 and pass a plain "less than 16" test.
        EXPECT_EQ(Validate({FilterStatement(code, 0xffffffff), RET_1}), STATUS_INVALID_PARAMETER)
            << code;
    }
}

TEST(FilterValidate, ARefusedProgramLeavesTheOldOneInPlace) {
    FilterProgram program;
    ASSERT_EQ(Validate({FilterStatement(BPF_RET | BPF_K, 64)}, &program), STATUS_SUCCESS);
    // The refused program has two instructions, so a partial overwrite would show in the count or
    // in the result of 64 below.
    EXPECT_EQ(Validate({FilterStatement(BPF_ST, 16), RET_1}, &program), STATUS_INVALID_PARAMETER);
    EXPECT_EQ(program.InstructionCount(), 1u);
    EXPECT_EQ(program.Run(nullptr, 0, nullptr, 0, 0), 64u);
}

TEST(FilterValidate, ReadsProgramsAtAnyAlignment) {
    std::vector<BYTE> bytes = ProgramBytes({FilterStatement(BPF_RET | BPF_K, 0x01020304)});
    // One byte in front shifts the instruction to an odd address, and the four different bytes of
    // k would expose a misplaced read.
    bytes.insert(bytes.begin(), 0);
    FilterProgram program;
    ASSERT_EQ(ValidateFilterProgram(bytes.data() + 1, 8, &program), STATUS_SUCCESS);
    EXPECT_EQ(program.Run(nullptr, 0, nullptr, 0, 0), 0x01020304u);
}

TEST(FilterValidate, AnEmptyProgramPassesEveryFrameWhole) {
    FilterProgram none;
    EXPECT_TRUE(none.Empty());
    // The result is the largest 32-bit value, not the 60 passed in, so it is an upper limit and
    // not a frame length. This state comes from default construction, since validation refuses a
    // length of 0.
    EXPECT_EQ(none.Run(nullptr, 0, nullptr, 0, 60), 0xFFFFFFFFu);
}

}  // namespace
