// Our interpreter against libpcap's: the programs libpcap compiles from tcpdump expressions,
// run over a fixed mix of Ethernet frames split into header and look-ahead at several points,
// must give libpcap's answers over the joined frame.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "bpf/filter_program.h"
#include "bpf/testing/pcap_reference.h"
#include "bpf/testing/sample_frames.h"
#include "win32/ntstatus.h"

namespace {

using bpf_testing::SampleEthernetFrames;
using bpf_testing::SampleFrame;

const char* const EXPRESSIONS[] = {
    "tcp port 80",
    "udp port 53 or arp",
    "ip and (tcp[tcpflags] & tcp-syn != 0)",
    "ether host 00:11:22:33:44:55 or vlan",
    "ip6",
    "icmp",
    "ip[0] & 0xf > 5",
    "len > 100",
    "",
    "arp or rarp",
    "ether broadcast",
    "ether src 00:11:22:33:44:55",
    "host 192.168.0.1 and not port 22",
    "net 192.168.0.0/16",
    "portrange 5000-6000",
    "ip[6:2] & 0x1fff = 0",
    "tcp[tcpflags] & (tcp-syn|tcp-ack) == tcp-syn",
    "less 64",
    "greater 1000",
    "not ip",
    "ip6 and tcp port 80",
    "vlan and tcp port 80",
    "ether[0] & 1 != 0",
    "udp[8:4] = 0xcdcdcdcd",
    "icmp6",
    "len / 3 > 20",
    "len * 3 > 300",
    "-len < 0",
    "ip[2:2] - ((ip[0] & 0xf) << 2) - ((tcp[12] & 0xf0) >> 2) != 0",
    "tcp[(tcp[12] >> 4) * 4] = 0xab",
    "ip[0] & 0xf != 5 or tcp dst port 80",
};

struct View {
    ULONG headerLength;
    ULONG lookaheadLength;
};

// The splits a frame of n bytes is seen through: the receive handler's own (a 14-byte header,
// the rest in the look-ahead), headers of other lengths, and look-aheads shorter than the
// packet.
std::vector<View> ViewsOf(ULONG n) {
    std::vector<View> views;
    for (ULONG h : {14u, 0u, 1u, 13u, 15u, 22u, n}) {
        h = std::min(h, n);
        views.push_back({h, n - h});
    }
    const ULONG h = std::min(14u, n);
    for (ULONG l : {0u, 20u, 40u}) {
        if (l < n - h) {
            views.push_back({h, l});
        }
    }
    return views;
}

// Runs `program` over the first headerLength + lookaheadLength bytes of `frame`, each piece in
// a buffer of exactly its size.
ULONG RunSplit(const FilterProgram& program, const std::vector<UCHAR>& frame, View view) {
    auto header = std::make_unique<UCHAR[]>(view.headerLength);
    auto lookahead = std::make_unique<UCHAR[]>(view.lookaheadLength);
    std::copy_n(frame.begin(), view.headerLength, header.get());
    std::copy_n(frame.begin() + view.headerLength, view.lookaheadLength, lookahead.get());
    return program.Run(header.get(), view.headerLength, lookahead.get(), view.lookaheadLength,
                       static_cast<ULONG>(frame.size()));
}

FilterProgram Decode(const std::vector<FilterInstruction>& program) {
    FilterProgram decoded;
    const std::vector<BYTE> bytes = bpf_testing::ProgramBytes(program);
    EXPECT_EQ(ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &decoded),
              STATUS_SUCCESS);
    return decoded;
}

TEST(FilterAgainstLibpcap, CompiledExpressionsGiveLibpcapsAnswers) {
    for (const char* expression : EXPRESSIONS) {
        std::vector<FilterInstruction> compiled;
        std::string error;
        ASSERT_TRUE(bpf_testing::CompileWithLibpcap(expression, &compiled, &error))
            << expression << ": " << error;
        const FilterProgram program = Decode(compiled);
        ASSERT_FALSE(program.Empty()) << expression;
        for (const SampleFrame& frame : SampleEthernetFrames()) {
            const ULONG n = static_cast<ULONG>(frame.bytes.size());
            for (View view : ViewsOf(n)) {
                const ULONG theirs = bpf_testing::RunLibpcap(
                    compiled, frame.bytes.data(), n, view.headerLength + view.lookaheadLength);
                EXPECT_EQ(RunSplit(program, frame.bytes, view), theirs)
                    << "\"" << expression << "\" over \"" << frame.name << "\" as "
                    << view.headerLength << " + " << view.lookaheadLength << " of " << n;
            }
        }
    }
}

// The benchmark's expressions must both pass and reject some of the mix, or it measures one
// path only.
TEST(FilterAgainstLibpcap, TheFrameMixHasFramesEachWayForTheMainExpressions) {
    for (const char* expression :
         {"tcp port 80", "udp port 53 or arp", "ip and (tcp[tcpflags] & tcp-syn != 0)",
          "ether host 00:11:22:33:44:55 or vlan"}) {
        std::vector<FilterInstruction> compiled;
        ASSERT_TRUE(bpf_testing::CompileWithLibpcap(expression, &compiled));
        int passed = 0;
        for (const SampleFrame& frame : SampleEthernetFrames()) {
            const ULONG n = static_cast<ULONG>(frame.bytes.size());
            passed += bpf_testing::RunLibpcap(compiled, frame.bytes.data(), n, n) != 0;
        }
        EXPECT_GT(passed, 0) << expression;
        EXPECT_LT(passed, static_cast<int>(SampleEthernetFrames().size())) << expression;
    }
}

// libpcap compiles some arithmetic to instructions beyond the classic set, and walks IPv6
// extension headers with backward jumps (which could loop); the driver refuses those programs
// rather than run a part of them.
TEST(FilterAgainstLibpcap, ProgramsBeyondTheClassicSetAreRefused) {
    for (const char* expression : {"ip[0] % 2 = 0", "ip[1] ^ 1 = 1", "ip6 protochain 6"}) {
        std::vector<FilterInstruction> compiled;
        ASSERT_TRUE(bpf_testing::CompileWithLibpcap(expression, &compiled)) << expression;
        const std::vector<BYTE> bytes = bpf_testing::ProgramBytes(compiled);
        FilterProgram program;
        EXPECT_EQ(ValidateFilterProgram(bytes.data(), static_cast<ULONG>(bytes.size()), &program),
                  STATUS_INVALID_PARAMETER)
            << expression;
    }
}

}  // namespace
