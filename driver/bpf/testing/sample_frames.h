// A fixed mix of Ethernet frames for the filter programs' comparisons and benchmark: the
// protocols the common expressions ask about (IPv4 and IPv6 with TCP, UDP and ICMP, ARP, VLAN,
// one station's address), the cases that trip filters (IP options, fragments, runts, frames
// cut short, 802.3 length frames) and a few pseudo-random frames from a fixed seed.
#pragma once

#include <string>
#include <vector>

#include "win32/types.h"

namespace bpf_testing {

struct SampleFrame {
    std::string name;
    std::vector<UCHAR> bytes;
};

const std::vector<SampleFrame>& SampleEthernetFrames();

}  // namespace bpf_testing
