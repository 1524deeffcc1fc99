/*
 * Builds the frames byte by byte, from the inside out: a transport builder returns its segment,
 * and a frame builder puts the Ethernet and IP headers in front, taking the IP length field from
 * the segment's size. Broken frames start as whole ones and are then cut, so their headers still
 * claim the full length. The list is built once, on first use, and shared by its callers.
 */
#include "bpf/testing/sample_frames.h"

#include <cstdint>
#include <initializer_list>
#include <random>

namespace bpf_testing {
namespace {

using Bytes = std::vector<UCHAR>;

// The low bit of the first byte marks a group address: it is clear in the three hosts and set in
// BROADCAST, so a test of that bit tells them apart.
constexpr UCHAR STATION[6] = {0x00, 0x11, 0x22, 0x33, 0x44, 0x55};
constexpr UCHAR HOST_A[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0a};
constexpr UCHAR HOST_B[6] = {0x02, 0x00, 0x00, 0x00, 0x00, 0x0b};
constexpr UCHAR BROADCAST[6] = {0xff, 0xff, 0xff, 0xff, 0xff, 0xff};

// High byte first, the network order that BPF loads expect; bits above the low 16 are dropped.
void Put16(Bytes* b, unsigned v) {
    b->push_back(static_cast<UCHAR>(v >> 8));
    b->push_back(static_cast<UCHAR>(v));
}
void Put32(Bytes* b, std::uint32_t v) {
    Put16(b, v >> 16);
    Put16(b, v & 0xffff);
}
// Appends byte by byte: g++ 12 at -O3 warns falsely about bounds on vector range inserts.
void Append(Bytes* b, const UCHAR* bytes, std::size_t n) {
    for (std::size_t i = 0; i < n; ++i) {
        b->push_back(bytes[i]);
    }
}
void Append(Bytes* b, std::initializer_list<UCHAR> bytes) {
    Append(b, bytes.begin(), bytes.size());
}
void Append(Bytes* b, const Bytes& bytes) {
    Append(b, bytes.data(), bytes.size());
}
void Fill(Bytes* b, std::size_t n, UCHAR value) {
    for (std::size_t i = 0; i < n; ++i) {
        b->push_back(value);
    }
}

Bytes Ethernet(const UCHAR* dst, const UCHAR* src, unsigned type) {
    Bytes b;
    Append(&b, dst, 6);
    Append(&b, src, 6);
    Put16(&b, type);
    return b;
}

// Frames are described by position, as in Ip4{6, 3}, so reordering these fields would silently
// change them.
struct Ip4 {
    unsigned protocol = 6;
    unsigned optionWords = 0;    // header length above 20 bytes, in 32-bit words
    unsigned fragment = 0x4000;  // flags and fragment offset: don't fragment, first fragment
};

// The first byte holds version 4 and the header length in words: no options give 0x45, 3 option
// words give 32 bytes and 0x48. The nibble ends at 15, so optionWords must not exceed 10.
void AppendIp4(Bytes* b, const Ip4& ip, std::size_t payloadLength) {
    const unsigned headerLength = 20 + 4 * ip.optionWords;
    b->push_back(static_cast<UCHAR>(0x40 | (headerLength / 4)));
    b->push_back(0);
    Put16(b, static_cast<unsigned>(headerLength + payloadLength));
    Put16(b, 0x1234);
    Put16(b, ip.fragment);
    b->push_back(64);
    b->push_back(static_cast<UCHAR>(ip.protocol));
    Put16(b, 0);  // checksum: no filter reads it
    Put32(b, 0xc0a80001);
    Put32(b, 0xc0a80002);
    Fill(b, 4 * ip.optionWords, 0x01);  // no-operation options
}

// Unlike IPv4's total length, this length field leaves out the 40-byte header itself.
void AppendIp6(Bytes* b, unsigned nextHeader, std::size_t payloadLength) {
    Put32(b, 0x60000000);
    Put16(b, static_cast<unsigned>(payloadLength));
    b->push_back(static_cast<UCHAR>(nextHeader));
    b->push_back(64);
    Append(b, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0a});
    Append(b, {0xfe, 0x80, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x0b});
}

constexpr unsigned TCP_SYN = 0x02;
constexpr unsigned TCP_ACK = 0x10;
constexpr unsigned TCP_PSH = 0x08;

Bytes Tcp(unsigned sport, unsigned dport, unsigned flags, std::size_t payload) {
    Bytes t;
    Put16(&t, sport);
    Put16(&t, dport);
    Put32(&t, 1000);
    Put32(&t, flags & TCP_ACK ? 2000 : 0);
    // The high nibble is the TCP header length in words: 5, so 20 bytes and no options. The
    // payload starts right after.
    t.push_back(0x50);
    t.push_back(static_cast<UCHAR>(flags));
    Put16(&t, 65535);
    Put32(&t, 0);
    Fill(&t, payload, 0xab);
    return t;
}

Bytes Udp(unsigned sport, unsigned dport, std::size_t payload) {
    Bytes u;
    Put16(&u, sport);
    Put16(&u, dport);
    // The UDP length counts its own 8-byte header: 40 bytes of payload give 48.
    Put16(&u, static_cast<unsigned>(8 + payload));
    Put16(&u, 0);
    Fill(&u, payload, 0xcd);
    return u;
}

Bytes IcmpEcho(std::size_t payload) {
    Bytes i;
    Append(&i, {8, 0, 0, 0, 0, 1, 0, 1});
    Fill(&i, payload, 0x5a);
    return i;
}

Bytes Ip4Frame(const UCHAR* dst, const UCHAR* src, const Ip4& ip, const Bytes& payload) {
    Bytes b = Ethernet(dst, src, 0x0800);
    AppendIp4(&b, ip, payload.size());
    Append(&b, payload);
    return b;
}

Bytes Ip6Frame(const UCHAR* dst, const UCHAR* src, unsigned nextHeader, const Bytes& payload) {
    Bytes b = Ethernet(dst, src, 0x86dd);
    AppendIp6(&b, nextHeader, payload.size());
    Append(&b, payload);
    return b;
}

Bytes ArpRequest() {
    Bytes b = Ethernet(BROADCAST, HOST_A, 0x0806);
    Append(&b, {0x00, 0x01, 0x08, 0x00, 6, 4, 0x00, 0x01});
    Append(&b, HOST_A, 6);
    Put32(&b, 0xc0a80001);
    Fill(&b, 6, 0);
    Put32(&b, 0xc0a80002);
    Fill(&b, 18, 0);  // padding to the 60-byte minimum
    return b;
}

// The tag pushes the IPv4 header from offset 14 to 18, so a filter must shift its later loads to
// find the ports.
Bytes VlanTcp(unsigned dport) {
    Bytes b = Ethernet(HOST_B, HOST_A, 0x8100);
    Put16(&b, 0x0064);  // VLAN 100
    Put16(&b, 0x0800);
    Bytes tcp = Tcp(40000, dport, TCP_SYN, 0);
    AppendIp4(&b, Ip4{}, tcp.size());
    Append(&b, tcp);
    return b;
}

Bytes Llc() {
    // Values this small are lengths: 38 is the 3 LLC bytes plus the 35 zeros below.
    Bytes b = Ethernet(HOST_B, HOST_A, 38);  // an 802.3 length, not a type
    Append(&b, {0x42, 0x42, 0x03});
    Fill(&b, 35, 0);
    return b;
}

// Takes its own copy, so the caller's frame stays whole. A length beyond the frame's end would pad
// it with zeros.
Bytes Cut(Bytes b, std::size_t length) {
    b.resize(length);
    return b;
}

// Frames of random bytes behind a plausible Ethernet type, so filters get past the first test.
void AppendRandomFrames(std::vector<SampleFrame>* frames) {
    // The raw generator output is used, not a distribution, because the standard fixes its
    // sequence and the frames are then the same on every platform. Adding or moving a call changes
    // the frames after it.
    std::mt19937 random(20240517);
    const unsigned types[] = {0x0800, 0x86dd, 0x0806, 0x8100};
    for (int i = 0; i < 12; ++i) {
        // From 14 to 133 bytes, so the type bytes at 12 and 13 are always there.
        const std::size_t length = 14 + random() % 120;
        Bytes b(length);
        for (UCHAR& byte : b) {
            byte = static_cast<UCHAR>(random());
        }
        const unsigned type = types[i % 4];
        b[12] = static_cast<UCHAR>(type >> 8);
        b[13] = static_cast<UCHAR>(type);
        // The protocol byte at 23 is the furthest one patched, so shorter frames stay random after
        // the type.
        if (type == 0x0800 && length > 23) {
            // Version 4 with a header of 5 to 7 words, so the ports move between frames.
            b[14] = static_cast<UCHAR>(0x40 | (5 + random() % 3));
            b[20] &= 0xa0;  // mostly first fragments
            // IPv4 comes up at i = 0, 4 and 8, which gives TCP, UDP and ICMP once each.
            b[23] = static_cast<UCHAR>(i % 3 == 0 ? 6 : i % 3 == 1 ? 17 : 1);
        }
        frames->push_back({"random " + std::to_string(i), b});
    }
}

std::vector<SampleFrame> BuildFrames() {
    std::vector<SampleFrame> f;
    f.push_back({"ip4 tcp syn to 80", Ip4Frame(HOST_B, HOST_A, Ip4{}, Tcp(40000, 80, TCP_SYN, 0))});
    // 1460 bytes of data plus 20 of TCP, 20 of IP and 14 of Ethernet make 1514, the largest
    // untagged frame at the usual MTU.
    f.push_back({"ip4 tcp 80 full-size data",
                 Ip4Frame(HOST_A, HOST_B, Ip4{}, Tcp(80, 40000, TCP_ACK | TCP_PSH, 1460))});
    f.push_back(
        {"ip4 tcp 443 ack", Ip4Frame(HOST_B, HOST_A, Ip4{}, Tcp(40001, 443, TCP_ACK, 100))});
    // The 32-byte IP header puts the ports at offset 46 instead of 34, so a filter that ignores
    // the header length misses them.
    f.push_back({"ip4 tcp 80 with options",
                 Ip4Frame(HOST_B, HOST_A, Ip4{6, 3}, Tcp(40002, 80, TCP_SYN | TCP_ACK, 0))});
    // Offset 0x00b9 is 185 units of 8 bytes, or 1480. The bytes after the IP header look like port
    // 80, but a port filter must reject them, as only a first fragment carries ports.
    f.push_back({"ip4 tcp 80 later fragment",
                 Ip4Frame(HOST_B, HOST_A, Ip4{6, 0, 0x00b9}, Tcp(40003, 80, TCP_SYN, 0))});
    f.push_back({"ip4 udp to 53", Ip4Frame(HOST_B, HOST_A, Ip4{17}, Udp(50000, 53, 40))});
    f.push_back({"ip4 udp 5353", Ip4Frame(HOST_B, HOST_A, Ip4{17}, Udp(5353, 5353, 60))});
    f.push_back({"ip4 icmp echo", Ip4Frame(HOST_B, HOST_A, Ip4{1}, IcmpEcho(56))});
    f.push_back({"arp request", ArpRequest()});
    f.push_back({"ip6 tcp syn to 80", Ip6Frame(HOST_B, HOST_A, 6, Tcp(40004, 80, TCP_SYN, 0))});
    f.push_back({"ip6 udp to 53", Ip6Frame(HOST_B, HOST_A, 17, Udp(50001, 53, 30))});
    f.push_back({"ip6 icmp6", Ip6Frame(HOST_B, HOST_A, 58, IcmpEcho(32))});
    f.push_back({"vlan ip4 tcp 80", VlanTcp(80)});
    // The station is the source here and the destination in the next frame, so a host filter has
    // to check both addresses.
    f.push_back({"station sends udp", Ip4Frame(HOST_B, STATION, Ip4{17}, Udp(1000, 2000, 20))});
    f.push_back({"station receives ip6", Ip6Frame(STATION, HOST_A, 17, Udp(53, 3000, 20))});
    f.push_back({"ip4 tcp 8080 long ip header",
                 Ip4Frame(HOST_B, HOST_A, Ip4{6, 10}, Tcp(40005, 8080, TCP_SYN, 0))});
    // Ends just before the type field, so a load of the type fails.
    f.push_back({"runt without type", Cut(Ip4Frame(HOST_B, HOST_A, Ip4{}, {}), 12)});
    // Keeps 6 bytes of the IP header and stops short of the protocol at offset 23.
    f.push_back({"ip4 cut in its header",
                 Cut(Ip4Frame(HOST_B, HOST_A, Ip4{}, Tcp(1, 80, TCP_SYN, 0)), 20)});
    // The headers end at 34, so one byte of the source port is left and a half-word load there
    // must fail.
    f.push_back({"ip4 tcp cut before ports",
                 Cut(Ip4Frame(HOST_B, HOST_A, Ip4{}, Tcp(1, 80, TCP_SYN, 0)), 35)});
    f.push_back({"802.3 llc", Llc()});
    AppendRandomFrames(&f);
    return f;
}

}  // namespace

// The static is initialised once, even with several threads calling, and the reference stays valid
// until the program exits.
const std::vector<SampleFrame>& SampleEthernetFrames() {
    static const std::vector<SampleFrame> frames = BuildFrames();
    return frames;
}

}  // namespace bpf_testing
