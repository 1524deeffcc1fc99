// fxcap's filter program: a tcpdump expression compiled by libpcap for Ethernet frames, or a
// raw classic BPF program from a file; the bytes Ferrox5 takes, and a listing for -d.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fxcap {

struct Instruction {
    std::uint16_t code;
    std::uint8_t jt;
    std::uint8_t jf;
    std::uint32_t k;
};

// Compiles `expression` with libpcap (optimised, on a dead Ethernet handle with `snapLength`,
// so accepting instructions return the snap length). False with libpcap's message on error.
bool CompileExpression(const std::string& expression, std::uint32_t snapLength,
                       std::vector<Instruction>* program, std::string* error);

// Reads a program in the form `tcpdump -ddd` prints: the instruction count, then one line
// "code jt jf k" (decimal) per instruction.
bool ParseRawProgram(const std::string& text, std::vector<Instruction>* program,
                     std::string* error);

// The program as the filter-program control request takes it (8 bytes per instruction).
std::vector<std::uint8_t> ProgramBytes(const std::vector<Instruction>& program);

// One line per instruction, as tcpdump -d shows them.
std::string ProgramListing(const std::vector<Instruction>& program);

}  // namespace fxcap
