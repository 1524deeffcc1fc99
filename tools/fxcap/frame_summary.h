// One line per captured frame: time, MAC addresses, and what the frame carries as far as the
// captured bytes show it (ARP, IPv4 with TCP, UDP or ICMP ports and types, IPv6, VLAN tags).
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace fxcap {

std::string FrameSummary(std::uint64_t unixMicroseconds, std::span<const std::uint8_t> bytes,
                         std::uint32_t wireLength);

}  // namespace fxcap
