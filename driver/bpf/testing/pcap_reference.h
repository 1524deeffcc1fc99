// libpcap as the reference for our filter programs: its compiler turns tcpdump expressions into
// classic BPF programs, and its interpreter gives the answers ours must match.
#pragma once

#include <string>
#include <vector>

#include "bpf/filter_instruction.h"

namespace bpf_testing {

// Compiles a tcpdump expression for Ethernet frames (snap length 65535, optimised). False when
// libpcap refuses the expression; its message is in *error.
bool CompileWithLibpcap(const std::string& expression, std::vector<FilterInstruction>* program,
                        std::string* error = nullptr);

// libpcap's own check of a program (bpf_validate).
bool LibpcapValidates(const std::vector<FilterInstruction>& program);

// libpcap's interpreter (bpf_filter) over one contiguous frame: `bufferLength` bytes present of
// a frame `wireLength` bytes long.
ULONG RunLibpcap(const std::vector<FilterInstruction>& program, const UCHAR* frame,
                 ULONG wireLength, ULONG bufferLength);

// The program as bytes, the way IOCTL_SET_FILTER_PROGRAM receives it.
std::vector<BYTE> ProgramBytes(const std::vector<FilterInstruction>& program);

}  // namespace bpf_testing
