// The classic pcap file format (microsecond time stamps, Ethernet), as tcpdump -r and
// Wireshark read it, written through libpcap.
#pragma once

#include <pcap/pcap.h>

#include <cstdint>
#include <span>
#include <string>

namespace fxcap {

class PcapWriter {
  public:
    PcapWriter() = default;
    ~PcapWriter();
    PcapWriter(const PcapWriter&) = delete;
    PcapWriter& operator=(const PcapWriter&) = delete;

    // Creates (or truncates) `path` and writes the file header. False with a message.
    bool Open(const std::string& path, std::uint32_t snapLength, std::string* error);
    // One record: the time, the bytes captured and the frame's length on the wire.
    bool Write(std::uint64_t unixMicroseconds, std::span<const std::uint8_t> bytes,
               std::uint32_t wireLength);
    // Flushes and closes; false when something could not be written.
    bool Close();

  private:
    pcap_t* dead = nullptr;  // the link type and snap length the file header gets
    pcap_dumper_t* dumper = nullptr;
    bool failed = false;
};

// The system time of a capture header (100-nanosecond units since 1 January 1601) in
// microseconds since 1 January 1970; 0 for a time before that.
std::uint64_t UnixMicroseconds(std::uint64_t systemTime);

}  // namespace fxcap
