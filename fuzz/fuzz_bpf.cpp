// Filter programs from outside: any program bytes, any frame, any split of it into header and
// look-ahead. A program the driver accepts must run without reading outside the two buffers
// (the sanitizers watch), and must give libpcap's answer over the joined frame whenever libpcap
// accepts the program too.
//
// Input: a control byte (bit 7: take the program bytes as they are, or shape them into
// programs that pass the checks, so the interpreter gets exercised), the instruction count, the
// header length, the look-ahead length, then the program, then the frame.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "bpf/filter_instruction.h"
#include "bpf/filter_program.h"
#include "bpf/testing/accepted_codes.h"
#include "bpf/testing/pcap_reference.h"
#include "win32/ntstatus.h"

namespace {

FilterInstruction ReadInstruction(const uint8_t* p) {
    FilterInstruction in;
    in.code = static_cast<USHORT>(p[0] | p[1] << 8);
    in.jt = p[2];
    in.jf = p[3];
    std::memcpy(&in.k, p + 4, 4);
    return in;
}

// Turns raw bytes into a program the checks accept: known codes, jumps that land inside,
// memory indexes in range, a return at the end.
void Shape(std::vector<FilterInstruction>* program) {
    const std::size_t n = program->size();
    for (std::size_t i = 0; i < n; ++i) {
        FilterInstruction& in = (*program)[i];
        in.code = bpf_testing::kAcceptedCodes[in.code % std::size(bpf_testing::kAcceptedCodes)];
        const ULONG room = static_cast<ULONG>(n - i - 1);  // instructions after this one
        if ((in.code & 0x07) == BPF_JMP) {
            if (room == 0) {
                in.code = BPF_RET | BPF_A;
            } else if (in.code == (BPF_JMP | BPF_JA)) {
                in.k %= room;
            } else {
                in.jt = static_cast<UCHAR>(in.jt % std::min<ULONG>(room, 256));
                in.jf = static_cast<UCHAR>(in.jf % std::min<ULONG>(room, 256));
            }
        }
        if (in.code == (BPF_LD | BPF_MEM) || in.code == (BPF_LDX | BPF_MEM) || in.code == BPF_ST ||
            in.code == BPF_STX) {
            in.k %= FILTER_MEMORY_WORDS;
        }
        // Small offsets, so loads land in the frame more often than not.
        if ((in.code & 0x07) <= BPF_LDX && (in.code & 0xe0) != BPF_IMM && in.k > 0xffff) {
            in.k &= 0x7f;
        }
    }
    if ((program->back().code & 0x07) != BPF_RET) {
        program->back().code = BPF_RET | BPF_A;
    }
}

bool HasDivisionByConstantZero(const std::vector<FilterInstruction>& program) {
    return std::any_of(program.begin(), program.end(), [](const FilterInstruction& in) {
        return in.code == (BPF_ALU | BPF_DIV | BPF_K) && in.k == 0;
    });
}

// libpcap shifts by a constant of 32 or more with the processor's count modulo 32, where we
// give 0; such programs are not compared.
bool HasWideConstantShift(const std::vector<FilterInstruction>& program) {
    return std::any_of(program.begin(), program.end(), [](const FilterInstruction& in) {
        return (in.code == (BPF_ALU | BPF_LSH | BPF_K) || in.code == (BPF_ALU | BPF_RSH | BPF_K)) &&
               in.k >= 32;
    });
}

// libpcap leaves its scratch memory uninitialised; ours starts at 0. Clearing it first makes
// the two comparable without moving any jump.
std::vector<FilterInstruction> WithClearedMemory(const std::vector<FilterInstruction>& program) {
    std::vector<FilterInstruction> cleared = {FilterStatement(BPF_LD | BPF_IMM, 0)};
    for (ULONG i = 0; i < FILTER_MEMORY_WORDS; ++i) {
        cleared.push_back(FilterStatement(BPF_ST, i));
    }
    cleared.insert(cleared.end(), program.begin(), program.end());
    return cleared;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 4) {
        return 0;
    }
    const bool shaped = (data[0] & 0x80) == 0;
    const std::size_t count = 1 + data[1] % 64;
    const std::size_t headerChoice = data[2];
    const std::size_t lookaheadChoice = data[3];
    data += 4;
    size -= 4;
    if (size < count * FILTER_INSTRUCTION_SIZE) {
        return 0;
    }
    std::vector<FilterInstruction> program;
    for (std::size_t i = 0; i < count; ++i) {
        program.push_back(ReadInstruction(data + i * FILTER_INSTRUCTION_SIZE));
    }
    if (shaped) {
        Shape(&program);
    }
    data += count * FILTER_INSTRUCTION_SIZE;
    size -= count * FILTER_INSTRUCTION_SIZE;

    const std::vector<UCHAR> frame(data, data + size);
    const ULONG headerLength = static_cast<ULONG>(std::min(headerChoice, frame.size()));
    const ULONG lookaheadLength = static_cast<ULONG>(std::min(
        lookaheadChoice == 255 ? frame.size() : lookaheadChoice, frame.size() - headerLength));

    const std::vector<BYTE> bytes = bpf_testing::ProgramBytes(program);
    FilterProgram decoded;
    if (ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &decoded) !=
        STATUS_SUCCESS) {
        return 0;
    }
    // Exactly sized copies of each piece, so a read past either is caught.
    std::vector<UCHAR> header(frame.begin(), frame.begin() + headerLength);
    std::vector<UCHAR> lookahead(frame.begin() + headerLength,
                                 frame.begin() + headerLength + lookaheadLength);
    const ULONG ours = decoded.Run(header.data(), headerLength, lookahead.data(), lookaheadLength,
                                   static_cast<ULONG>(frame.size()));

    // What we accept libpcap accepts too, but for a division by constant 0, which libpcap
    // refuses and we run as a program that ends with 0 there.
    const bool libpcapAccepts = bpf_testing::LibpcapValidates(program);
    if (!libpcapAccepts && !HasDivisionByConstantZero(program)) {
        __builtin_trap();
    }
    if (libpcapAccepts && !HasWideConstantShift(program)) {
        const ULONG theirs = bpf_testing::RunLibpcap(WithClearedMemory(program), frame.data(),
                                                     static_cast<ULONG>(frame.size()),
                                                     headerLength + lookaheadLength);
        if (ours != theirs) {
            __builtin_trap();
        }
    }
    return 0;
}
