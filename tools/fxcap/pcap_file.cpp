/*
 * Writes captured frames to a pcap file and converts capture times for it. Open must succeed
 * before Write is of use; a failure in any step sets `failed`, which later writes and Close
 * report.
 */
#include "pcap_file.h"

#include <cstdio>

namespace fxcap {
namespace {

constexpr std::uint64_t kUnixEpochAsSystemTime = 116444736000000000ULL;

}  // namespace

// The result of Close is lost here, so a caller that must know whether the file is complete calls
// Close itself.
PcapWriter::~PcapWriter() {
    Close();
}

bool PcapWriter::Open(const std::string& path, std::uint32_t snapLength, std::string* error) {
    dead = pcap_open_dead(DLT_EN10MB, static_cast<int>(snapLength));
    if (dead == nullptr) {
        *error = path + ": cannot make a capture handle";
        failed = true;
        return false;
    }
    dumper = pcap_dump_open(dead, path.c_str());
    if (dumper == nullptr) {
        *error = pcap_geterr(dead);  // names the path and says why
        failed = true;
        return false;
    }
    return true;
}

bool PcapWriter::Write(std::uint64_t unixMicroseconds, std::span<const std::uint8_t> bytes,
                       std::uint32_t wireLength) {
    if (dumper == nullptr || failed) {
        return false;
    }
    pcap_pkthdr header{};
    header.ts.tv_sec = static_cast<time_t>(unixMicroseconds / 1000000);
    header.ts.tv_usec = static_cast<suseconds_t>(unixMicroseconds % 1000000);
    header.caplen = static_cast<bpf_u_int32>(bytes.size());
    header.len = wireLength;
    pcap_dump(reinterpret_cast<u_char*>(dumper), &header, bytes.data());
    // pcap_dump says nothing of a failed write; the stream remembers it.
    failed = std::ferror(pcap_dump_file(dumper)) != 0;
    return !failed;
}

bool PcapWriter::Close() {
    if (dumper != nullptr) {
        // Buffered records may reach the disk only now, so a full disk can first show at this
        // flush.
        if (pcap_dump_flush(dumper) != 0 || std::ferror(pcap_dump_file(dumper)) != 0) {
            failed = true;
        }
        pcap_dump_close(dumper);
        dumper = nullptr;
    }
    // Clearing both pointers makes a second Close harmless; it returns the same verdict.
    if (dead != nullptr) {
        pcap_close(dead);
        dead = nullptr;
    }
    return !failed;
}

std::uint64_t UnixMicroseconds(std::uint64_t systemTime) {
    // Ten 100-nanosecond units make a microsecond. The comparison comes first because the unsigned
    // subtraction would otherwise wrap to a huge time.
    return systemTime < kUnixEpochAsSystemTime ? 0 : (systemTime - kUnixEpochAsSystemTime) / 10;
}

}  // namespace fxcap
