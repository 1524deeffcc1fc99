// A filter program as user mode hands it to IOCTL_SET_FILTER_PROGRAM: an array of 8-byte
// classic BPF instructions (u16 code, u8 jt, u8 jf, u32 k, little-endian), and the classic
// names of the opcode parts. Only the instruction set the driver accepts is named here.
#pragma once

#include "win32/types.h"

struct FilterInstruction {
    USHORT code;
    UCHAR jt;  // conditional jumps: forward offset when the condition holds
    UCHAR jf;  // ... and when it does not
    ULONG k;
};
static_assert(sizeof(FilterInstruction) == 8);

inline constexpr ULONG FILTER_INSTRUCTION_SIZE = 8;
// The longest program the driver takes: libpcap's own kernel limit (BPF_MAXINSNS), 32 KB.
inline constexpr ULONG FILTER_PROGRAM_MAX_INSTRUCTIONS = 4096;
// The scratch memory: 16 words, M[0] to M[15].
inline constexpr ULONG FILTER_MEMORY_WORDS = 16;

constexpr FilterInstruction FilterStatement(USHORT code, ULONG k) {
    return FilterInstruction{code, 0, 0, k};
}
constexpr FilterInstruction FilterJump(USHORT code, ULONG k, UCHAR jt, UCHAR jf) {
    return FilterInstruction{code, jt, jf, k};
}

// libpcap's <pcap/bpf.h> defines the same names, with the same values, as macros; a file that
// includes both keeps whichever came first.
#ifndef BPF_CLASS
// Instruction classes (bits 0-2).
inline constexpr USHORT BPF_LD = 0x00;
inline constexpr USHORT BPF_LDX = 0x01;
inline constexpr USHORT BPF_ST = 0x02;
inline constexpr USHORT BPF_STX = 0x03;
inline constexpr USHORT BPF_ALU = 0x04;
inline constexpr USHORT BPF_JMP = 0x05;
inline constexpr USHORT BPF_RET = 0x06;
inline constexpr USHORT BPF_MISC = 0x07;
// Load sizes (bits 3-4).
inline constexpr USHORT BPF_W = 0x00;
inline constexpr USHORT BPF_H = 0x08;
inline constexpr USHORT BPF_B = 0x10;
// Load modes (bits 5-7).
inline constexpr USHORT BPF_IMM = 0x00;
inline constexpr USHORT BPF_ABS = 0x20;
inline constexpr USHORT BPF_IND = 0x40;
inline constexpr USHORT BPF_MEM = 0x60;
inline constexpr USHORT BPF_LEN = 0x80;
inline constexpr USHORT BPF_MSH = 0xa0;
// ALU operations (bits 4-7).
inline constexpr USHORT BPF_ADD = 0x00;
inline constexpr USHORT BPF_SUB = 0x10;
inline constexpr USHORT BPF_MUL = 0x20;
inline constexpr USHORT BPF_DIV = 0x30;
inline constexpr USHORT BPF_OR = 0x40;
inline constexpr USHORT BPF_AND = 0x50;
inline constexpr USHORT BPF_LSH = 0x60;
inline constexpr USHORT BPF_RSH = 0x70;
inline constexpr USHORT BPF_NEG = 0x80;
// Jump conditions (bits 4-7).
inline constexpr USHORT BPF_JA = 0x00;
inline constexpr USHORT BPF_JEQ = 0x10;
inline constexpr USHORT BPF_JGT = 0x20;
inline constexpr USHORT BPF_JGE = 0x30;
inline constexpr USHORT BPF_JSET = 0x40;
// Operand source of ALU and jumps (bit 3): the constant k or the register X.
inline constexpr USHORT BPF_K = 0x00;
inline constexpr USHORT BPF_X = 0x08;
// Return value source (bits 3-4): k or the accumulator.
inline constexpr USHORT BPF_A = 0x10;
// Miscellaneous operations (bits 3-7).
inline constexpr USHORT BPF_TAX = 0x00;
inline constexpr USHORT BPF_TXA = 0x80;
#endif
