#include "computer/pcap_reader.h"

#include <pcap/pcap.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

constexpr ULONGLONG kNanosecondsPerSecond = 1'000'000'000ull;

PcapReadResult Failure(std::string message) {
    PcapReadResult result;
    result.error = std::move(message);
    return result;
}

// libpcap's reason for refusing a file's header, as ours.
std::string NotACapture(const char* said) {
    return std::string("not a pcap or pcapng file: ") + said;
}

// Reads every record of an open capture, closing it. libpcap reads both byte orders, both time
// stamp units and pcapng, and refuses what is cut short or claims more than it may hold; what
// it lets through that a frame cannot be (a time past its second, more bytes than the wire
// carried) is refused here.
PcapReadResult ReadAll(pcap_t* capture) {
    struct Closer {
        pcap_t* capture;
        ~Closer() { pcap_close(capture); }
    } closer{capture};
    if (const int linkType = pcap_datalink(capture); linkType != DLT_EN10MB) {
        return Failure("link type " + std::to_string(linkType) + " is not Ethernet (1)");
    }
    PcapReadResult result;
    pcap_pkthdr* header = nullptr;
    const u_char* data = nullptr;
    int read = 0;
    while ((read = pcap_next_ex(capture, &header, &data)) == 1) {
        const std::string record = "record " + std::to_string(result.records.size()) + ": ";
        // Asked for nanoseconds, libpcap puts them where the microseconds usually are.
        const auto fraction = static_cast<ULONGLONG>(header->ts.tv_usec);
        if (fraction >= kNanosecondsPerSecond) {
            return Failure(record + "bad timestamp fraction " + std::to_string(fraction));
        }
        if (header->caplen > header->len) {
            return Failure(record + "captured length " + std::to_string(header->caplen) +
                           " exceeds the original length " + std::to_string(header->len));
        }
        if (header->caplen > kMaxPcapRecordLength) {
            return Failure(record + "length " + std::to_string(header->caplen) +
                           " exceeds the largest record taken (" +
                           std::to_string(kMaxPcapRecordLength) + ")");
        }
        PcapRecord entry;
        entry.timestampNs =
            static_cast<ULONGLONG>(header->ts.tv_sec) * kNanosecondsPerSecond + fraction;
        entry.originalLength = header->len;
        entry.data.assign(data, data + header->caplen);
        result.records.push_back(std::move(entry));
    }
    if (read != PCAP_ERROR_BREAK) {
        return Failure("record " + std::to_string(result.records.size()) + ": " +
                       pcap_geterr(capture));
    }
    return result;
}

}  // namespace

PcapReadResult ReadPcap(std::span<const BYTE> bytes) {
    if (bytes.size() > kMaxPcapFileSize) {
        return Failure("the file is larger than " + std::to_string(kMaxPcapFileSize) + " bytes");
    }
    if (bytes.empty()) {
        return Failure("not a capture file: it is empty");
    }
    // libpcap reads from a stream; the bytes are only read through it.
    std::FILE* stream = fmemopen(const_cast<BYTE*>(bytes.data()), bytes.size(), "rb");
    if (stream == nullptr) {
        return Failure(std::string("cannot read: ") + std::strerror(errno));
    }
    char message[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture =
        pcap_fopen_offline_with_tstamp_precision(stream, PCAP_TSTAMP_PRECISION_NANO, message);
    if (capture == nullptr) {
        std::fclose(stream);  // libpcap leaves a stream it refused to its caller
        return Failure(NotACapture(message));
    }
    return ReadAll(capture);
}

PcapReadResult ReadPcapFile(const std::string& path) {
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) {
        return Failure(path + ": cannot open: " + std::strerror(errno));
    }
    if (S_ISDIR(status.st_mode)) {
        return Failure(path + ": a directory, not a capture file");
    }
    if (!S_ISREG(status.st_mode)) {
        return Failure(path + ": not a regular file");
    }
    if (static_cast<unsigned long long>(status.st_size) > kMaxPcapFileSize) {
        return Failure(path + ": the file is larger than " + std::to_string(kMaxPcapFileSize) +
                       " bytes");
    }
    if (status.st_size == 0) {
        return Failure(path + ": not a capture file: it is empty");
    }
    char message[PCAP_ERRBUF_SIZE] = {};
    pcap_t* capture =
        pcap_open_offline_with_tstamp_precision(path.c_str(), PCAP_TSTAMP_PRECISION_NANO, message);
    if (capture == nullptr) {
        return Failure(path + ": " + NotACapture(message));
    }
    PcapReadResult result = ReadAll(capture);
    if (!result) {
        result.error = path + ": " + result.error;
    }
    return result;
}

std::vector<BYTE> WritePcap(const std::vector<std::vector<BYTE>>& frames) {
    char* buffer = nullptr;
    size_t size = 0;
    std::FILE* stream = open_memstream(&buffer, &size);
    pcap_t* dead = pcap_open_dead(DLT_EN10MB, static_cast<int>(kMaxPcapRecordLength));
    pcap_dumper_t* dumper =
        stream != nullptr && dead != nullptr ? pcap_dump_fopen(dead, stream) : nullptr;
    if (dumper == nullptr && stream != nullptr) {
        std::fclose(stream);
    }
    if (dumper != nullptr) {
        ULONG second = 0;
        for (const std::vector<BYTE>& frame : frames) {
            pcap_pkthdr header{};
            header.ts.tv_sec = second++;
            header.caplen = static_cast<bpf_u_int32>(frame.size());
            header.len = static_cast<bpf_u_int32>(frame.size());
            pcap_dump(reinterpret_cast<u_char*>(dumper), &header, frame.data());
        }
        pcap_dump_close(dumper);  // closes the stream, which sets buffer and size
    }
    if (dead != nullptr) {
        pcap_close(dead);
    }
    std::vector<BYTE> bytes(buffer, buffer + (buffer != nullptr ? size : 0));
    std::free(buffer);
    return bytes;
}
