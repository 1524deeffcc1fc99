/*
 * Hands filter programs to libpcap to compile, check and run, and packs them into bytes for the
 * driver. Instruction arrays are reinterpreted in place, which the layout assertions below make
 * possible. Compiling needs a short-lived capture handle; checking and running need only the
 * program.
 */
#include "bpf/testing/pcap_reference.h"

#include <pcap/pcap.h>

#include <cstddef>
#include <cstring>

#include "win32/le.h"

namespace bpf_testing {

// Our instruction and libpcap's have the same layout, so programs pass between them as they are.
static_assert(sizeof(bpf_insn) == sizeof(FilterInstruction));
static_assert(offsetof(bpf_insn, code) == offsetof(FilterInstruction, code));
static_assert(offsetof(bpf_insn, jt) == offsetof(FilterInstruction, jt));
static_assert(offsetof(bpf_insn, jf) == offsetof(FilterInstruction, jf));
static_assert(offsetof(bpf_insn, k) == offsetof(FilterInstruction, k));

// When libpcap fails, *program keeps its old contents.
bool CompileWithLibpcap(const std::string& expression, std::vector<FilterInstruction>* program,
                        std::string* error) {
    pcap_t* handle = pcap_open_dead(DLT_EN10MB, 65535);
    if (handle == nullptr) {
        if (error) {
            *error = "pcap_open_dead failed";
        }
        return false;
    }
    bpf_program compiled{};
    const bool ok =
        pcap_compile(handle, &compiled, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) == 0;
    if (ok) {
        const auto* first = reinterpret_cast<const FilterInstruction*>(compiled.bf_insns);
        // Copied out because pcap_freecode releases libpcap's array.
        program->assign(first, first + compiled.bf_len);
        pcap_freecode(&compiled);
    } else if (error) {
        *error = pcap_geterr(handle);
    }
    // Closed last, since the text from pcap_geterr lives in the handle and must be copied into
    // *error first.
    pcap_close(handle);
    return ok;
}

bool LibpcapValidates(const std::vector<FilterInstruction>& program) {
    return bpf_validate(reinterpret_cast<const bpf_insn*>(program.data()),
                        static_cast<int>(program.size())) != 0;
}

// bpf_filter does not check the program itself, so pass one that is known to be valid.
ULONG RunLibpcap(const std::vector<FilterInstruction>& program, const UCHAR* frame,
                 ULONG wireLength, ULONG bufferLength) {
    return bpf_filter(reinterpret_cast<const bpf_insn*>(program.data()), frame, wireLength,
                      bufferLength);
}

// Fields are packed one by one: code 0x28 with k 12 and no jumps becomes 28 00 00 00 0c 00 00 00.
std::vector<BYTE> ProgramBytes(const std::vector<FilterInstruction>& program) {
    std::vector<BYTE> bytes(program.size() * FILTER_INSTRUCTION_SIZE);
    for (std::size_t i = 0; i < program.size(); ++i) {
        BYTE* p = bytes.data() + i * FILTER_INSTRUCTION_SIZE;
        le::Store<USHORT>(p, program[i].code);
        p[2] = program[i].jt;
        p[3] = program[i].jf;
        le::Store<ULONG>(p + 4, program[i].k);
    }
    return bytes;
}

}  // namespace bpf_testing
