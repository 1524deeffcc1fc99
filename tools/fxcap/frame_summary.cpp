/*
 * Turns one captured Ethernet frame into a line of text in the style of tcpdump. FrameSummary
 * writes the time, addresses, VLAN tags and EtherType, then hands an IPv4 payload to Ipv4Summary
 * for addresses, ports and flags. A capture may hold only the start of a frame, so sizes are
 * checked against the bytes at hand, while the printed length is the one on the wire.
 */
#include "frame_summary.h"

#include <cstdio>
#include <ctime>

namespace fxcap {
namespace {

std::string Mac(const std::uint8_t* p) {
    char text[18];
    std::snprintf(text, sizeof(text), "%02x:%02x:%02x:%02x:%02x:%02x", p[0], p[1], p[2], p[3], p[4],
                  p[5]);
    return text;
}

std::string Ipv4(const std::uint8_t* p) {
    char text[16];
    std::snprintf(text, sizeof(text), "%u.%u.%u.%u", p[0], p[1], p[2], p[3]);
    return text;
}

unsigned Be16(const std::uint8_t* p) {
    return static_cast<unsigned>(p[0] << 8 | p[1]);
}

std::string Ipv4Summary(std::span<const std::uint8_t> ip) {
    if (ip.size() < 20 || (ip[0] >> 4) != 4) {
        return "IPv4, truncated";
    }
    // The low four bits count 32-bit words: 0x45 gives 5 * 4 = 20 bytes.
    const std::size_t headerLength = static_cast<std::size_t>(ip[0] & 0x0F) * 4;
    std::string src = Ipv4(&ip[12]);
    std::string dst = Ipv4(&ip[16]);
    const std::uint8_t protocol = ip[9];
    // The low 13 bits are the fragment offset. Later fragments carry no TCP or UDP header, so
    // their first bytes must not be read as ports.
    const bool firstFragment = (Be16(&ip[6]) & 0x1FFF) == 0;
    // When the capture ends inside the options the payload is empty, and ports and flags are left
    // out.
    std::span<const std::uint8_t> payload =
        headerLength <= ip.size() ? ip.subspan(headerLength) : std::span<const std::uint8_t>{};
    if ((protocol == 6 || protocol == 17) && firstFragment && payload.size() >= 4) {
        src += "." + std::to_string(Be16(&payload[0]));
        dst += "." + std::to_string(Be16(&payload[2]));
    }
    std::string line = "IP " + src + " > " + dst + ": ";
    switch (protocol) {
        case 1:
            line += payload.empty() ? "ICMP" : "ICMP type " + std::to_string(payload[0]);
            break;
        case 6: {
            line += "TCP";
            // The flags are in byte 13 of the TCP header, so 14 bytes are needed. Letters go from
            // the lowest bit up: 0x12 has bits 1 and 4 set and prints "[SA]"; none of the six set
            // prints "[.]".
            if (payload.size() >= 14 && firstFragment) {
                const std::uint8_t flags = payload[13];
                std::string names;
                const char* letters = "FSRPAU";
                for (int bit = 0; bit < 6; ++bit) {
                    if (flags & (1 << bit)) {
                        names += letters[bit];
                    }
                }
                line += " [" + (names.empty() ? std::string(".") : names) + "]";
            }
            break;
        }
        case 17:
            line += "UDP";
            break;
        default:
            line += "protocol " + std::to_string(protocol);
    }
    return line;
}

}  // namespace

std::string FrameSummary(std::uint64_t unixMicroseconds, std::span<const std::uint8_t> bytes,
                         std::uint32_t wireLength) {
    char when[32];
    const std::time_t seconds = static_cast<std::time_t>(unixMicroseconds / 1000000);
    std::tm utc{};
    // The time is shown in UTC, whatever the computer's time zone.
    gmtime_r(&seconds, &utc);
    std::snprintf(when, sizeof(when), "%02d:%02d:%02d.%06u", utc.tm_hour, utc.tm_min, utc.tm_sec,
                  static_cast<unsigned>(unixMicroseconds % 1000000));
    std::string line = when;
    if (bytes.size() < 14) {
        return line + " truncated Ethernet header, length " + std::to_string(wireLength);
    }
    line += " " + Mac(&bytes[6]) + " > " + Mac(&bytes[0]);
    // Offset of the current EtherType; it moves on by four for each VLAN tag.
    std::size_t at = 12;
    unsigned type = Be16(&bytes[at]);
    // Needs the tag's two bytes and the next type's two, hence at + 6. With one tag, at goes from
    // 12 to 16 and the payload starts at 18. A tag cut off by the capture ends the loop, and its
    // own type is printed as the EtherType.
    while ((type == 0x8100 || type == 0x88A8) && bytes.size() >= at + 6) {
        // The low 12 bits are the VLAN number; the upper four hold priority bits: 0x2064 prints
        // 100.
        line += ", vlan " + std::to_string(Be16(&bytes[at + 2]) & 0x0FFF);
        at += 4;
        type = Be16(&bytes[at]);
    }
    char ethertype[24];
    std::snprintf(ethertype, sizeof(ethertype), ", ethertype 0x%04x", type);
    line += ethertype;
    line += ", length " + std::to_string(wireLength) + ": ";
    const std::span<const std::uint8_t> payload = bytes.subspan(std::min(at + 2, bytes.size()));
    switch (type) {
        case 0x0800:
            line += Ipv4Summary(payload);
            break;
        case 0x0806:
            // An ARP message for Ethernet and IPv4 takes 28 bytes: operation at 6, sender's IP
            // address at 14, target's at 24. A shorter one prints just "ARP".
            line += payload.size() >= 28 && Be16(&payload[6]) == 1
                        ? "ARP who-has " + Ipv4(&payload[24]) + " tell " + Ipv4(&payload[14])
                    : payload.size() >= 28 ? "ARP reply " + Ipv4(&payload[14])
                                           : std::string("ARP");
            break;
        case 0x86DD:
            line += "IPv6";
            break;
        default:
            line += "Ethernet";
    }
    return line;
}

}  // namespace fxcap
