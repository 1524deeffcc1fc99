// fxcap's command line, in the manner people know from tcpdump.
#pragma once

#include <cstdint>
#include <string>

namespace fxcap {

struct Options {
    bool help = false;
    bool list = false;                 // -D: list the adapters and exit
    bool dumpProgram = false;          // -d: print the compiled program and exit
    std::string adapter;               // -i: device name ("{GUID}", "\Device\{GUID}") or MAC
    std::string writeFile;             // -w: a pcap file
    std::uint64_t count = 0;           // -c: stop after this many frames (0: no limit)
    std::uint32_t snapLength = 65535;  // -s: bytes kept of each frame
    std::uint32_t seconds = 0;         // -G: stop after this many seconds (0: no limit)
    bool promiscuous = true;           // -p clears it
    bool summary = false;              // --summary: one line per frame, also with -w
    std::string programFile;           // --program: a raw classic BPF program
    std::string expression;            // the trailing arguments, joined by spaces
};

struct ParsedOptions {
    Options options;
    std::string help;   // the help text, for --help
    std::string error;  // what is wrong, as fxcap says it; empty when the command line is good

    explicit operator bool() const { return error.empty(); }
};

// Reads the command line (CLI11, the programs' shared convention); says nothing itself.
ParsedOptions ParseOptions(int argc, const char* const* argv);

}  // namespace fxcap
