/*
 * Makes a classic BPF program from an expression or from raw text, and turns it into the driver's
 * bytes or a readable listing. CompileExpression and ParseRawProgram both fill the same
 * Instruction vector, so the later steps need not know the source. Both report failure by
 * returning false with a message in error, and the vector is for use only after true.
 */
#include "filter.h"

#include <pcap/pcap.h>

#include <cstring>
#include <sstream>

namespace fxcap {

bool CompileExpression(const std::string& expression, std::uint32_t snapLength,
                       std::vector<Instruction>* program, std::string* error) {
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, static_cast<int>(snapLength));
    if (dead == nullptr) {
        *error = "libpcap cannot make a handle to compile with";
        return false;
    }
    bpf_program compiled{};
    const bool ok = pcap_compile(dead, &compiled, expression.c_str(), 1, PCAP_NETMASK_UNKNOWN) == 0;
    // The message is held by the handle, so it is copied before pcap_close. On this path program
    // keeps its old content.
    if (!ok) {
        *error = pcap_geterr(dead);
    } else {
        program->clear();
        for (u_int i = 0; i < compiled.bf_len; ++i) {
            const bpf_insn& in = compiled.bf_insns[i];
            program->push_back({in.code, in.jt, in.jf, in.k});
        }
        // The instructions were copied one by one above, so libpcap's own array can go.
        pcap_freecode(&compiled);
    }
    pcap_close(dead);
    return ok;
}

bool ParseRawProgram(const std::string& text, std::vector<Instruction>* program,
                     std::string* error) {
    std::istringstream in(text);
    long long count = -1;
    if (!(in >> count) || count <= 0 || count > 4096) {
        *error = "the program must start with its instruction count (1 to 4096)";
        return false;
    }
    program->clear();
    for (long long i = 0; i < count; ++i) {
        long long code = 0, jt = 0, jf = 0, k = 0;
        if (!(in >> code >> jt >> jf >> k)) {
            *error = "instruction " + std::to_string(i + 1) + " of " + std::to_string(count) +
                     " is missing or not four numbers";
            return false;
        }
        // k may be written signed or unsigned: -1 and 4294967295 both end up as 0xFFFFFFFF.
        if (code < 0 || code > 0xFFFF || jt < 0 || jt > 0xFF || jf < 0 || jf > 0xFF ||
            k < -0x80000000LL || k > 0xFFFFFFFFLL) {
            *error = "instruction " + std::to_string(i + 1) + " has a field out of range";
            return false;
        }
        program->push_back({static_cast<std::uint16_t>(code), static_cast<std::uint8_t>(jt),
                            static_cast<std::uint8_t>(jf), static_cast<std::uint32_t>(k)});
    }
    // Anything but white space after the last counted instruction is an error, so a wrong count
    // does not silently cut the program short.
    std::string rest;
    if (in >> rest) {
        *error = "more instructions than the count says";
        return false;
    }
    return true;
}

// Lays each instruction out as code at offset 0, jt at 2, jf at 3 and k at 4, with code and k in
// the machine's byte order. On a little-endian machine {6, 0, 0, 255} gives 06 00 00 00 FF 00 00
// 00.
std::vector<std::uint8_t> ProgramBytes(const std::vector<Instruction>& program) {
    std::vector<std::uint8_t> bytes(program.size() * 8);
    for (std::size_t i = 0; i < program.size(); ++i) {
        std::uint8_t* out = bytes.data() + i * 8;
        std::memcpy(out, &program[i].code, 2);
        out[2] = program[i].jt;
        out[3] = program[i].jf;
        std::memcpy(out + 4, &program[i].k, 4);
    }
    return bytes;
}

std::string ProgramListing(const std::vector<Instruction>& program) {
    std::string listing;
    for (std::size_t i = 0; i < program.size(); ++i) {
        bpf_insn in{program[i].code, program[i].jt, program[i].jf, program[i].k};
        // bpf_image returns a static buffer that the next call overwrites, so the text is appended
        // at once. The index lets it print jump targets as instruction numbers.
        listing += bpf_image(&in, static_cast<int>(i));
        listing += '\n';
    }
    return listing;
}

}  // namespace fxcap
