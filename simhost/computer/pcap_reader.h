// Capture files, for replaying frames into a simulated adapter, read with libpcap: classic pcap
// in both byte orders with microsecond or nanosecond time stamps, and pcapng (what tcpdump and
// Wireshark save); Ethernet link type only. The bytes come from outside: libpcap checks each
// length against the file and the link type's bounds, and what it lets through that a frame
// cannot be is refused here too.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "win32/types.h"

struct PcapRecord {
    ULONGLONG timestampNs = 0;
    ULONG originalLength = 0;  // the frame's length on the wire; more than data.size() when cut
    std::vector<BYTE> data;    // the captured bytes
};

struct PcapReadResult {
    std::vector<PcapRecord> records;
    std::string error;  // empty on success

    explicit operator bool() const { return error.empty(); }
};

// Files larger than this are refused before they are read.
inline constexpr size_t kMaxPcapFileSize = 64u << 20;
// No record may claim more than this, whatever the file's snapshot length says.
inline constexpr ULONG kMaxPcapRecordLength = 262144;

PcapReadResult ReadPcap(std::span<const BYTE> bytes);
PcapReadResult ReadPcapFile(const std::string& path);

// Writes a classic microsecond pcap file of Ethernet frames, one a second (for tests and tools).
std::vector<BYTE> WritePcap(const std::vector<std::vector<BYTE>>& frames);
