#include "computer/pcap_reader.h"

#include <cstring>
#include <fstream>
#include <iterator>

namespace {

constexpr ULONG kMagicMicro = 0xA1B2C3D4;
constexpr ULONG kMagicNano = 0xA1B23C4D;
constexpr ULONG kLinkTypeEthernet = 1;
constexpr size_t kFileHeaderSize = 24;
constexpr size_t kRecordHeaderSize = 16;

ULONG Swap(ULONG value) {
    return ((value & 0xFF) << 24) | ((value & 0xFF00) << 8) | ((value >> 8) & 0xFF00) |
           (value >> 24);
}

class Reader {
  public:
    Reader(std::span<const BYTE> bytes, bool swapped) : bytes(bytes), swapped(swapped) {}

    ULONG U32(size_t offset) const {
        ULONG value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return swapped ? Swap(value) : value;
    }
    USHORT U16(size_t offset) const {
        USHORT value = 0;
        std::memcpy(&value, bytes.data() + offset, sizeof(value));
        return swapped ? static_cast<USHORT>((value >> 8) | (value << 8)) : value;
    }

  private:
    std::span<const BYTE> bytes;
    bool swapped;
};

PcapReadResult Failure(std::string message) {
    PcapReadResult result;
    result.error = std::move(message);
    return result;
}

void PutU32(std::vector<BYTE>& out, ULONG value) {
    for (int i = 0; i < 4; ++i) {
        out.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
}

}  // namespace

PcapReadResult ReadPcap(std::span<const BYTE> bytes) {
    if (bytes.size() > kMaxPcapFileSize) {
        return Failure("the file is larger than " + std::to_string(kMaxPcapFileSize) + " bytes");
    }
    if (bytes.size() < kFileHeaderSize) {
        return Failure("not a pcap file: shorter than its 24-byte header");
    }
    ULONG magic = 0;
    std::memcpy(&magic, bytes.data(), sizeof(magic));
    bool swapped = false;
    bool nano = false;
    if (magic == kMagicMicro || magic == kMagicNano) {
        nano = magic == kMagicNano;
    } else if (Swap(magic) == kMagicMicro || Swap(magic) == kMagicNano) {
        swapped = true;
        nano = Swap(magic) == kMagicNano;
    } else {
        return Failure("not a classic pcap file (unknown magic number)");
    }
    const Reader reader(bytes, swapped);
    if (reader.U16(4) != 2) {
        return Failure("unsupported pcap version " + std::to_string(reader.U16(4)) + "." +
                       std::to_string(reader.U16(6)));
    }
    const ULONG linkType = reader.U32(20) & 0x0FFFFFFF;  // the high bits carry FCS information
    if (linkType != kLinkTypeEthernet) {
        return Failure("link type " + std::to_string(linkType) + " is not Ethernet (1)");
    }
    ULONG snapLength = reader.U32(16);
    if (snapLength == 0 || snapLength > kMaxPcapRecordLength) {
        snapLength = kMaxPcapRecordLength;  // writers put 0 or 0xFFFF... for "no limit"
    }

    PcapReadResult result;
    size_t offset = kFileHeaderSize;
    while (offset < bytes.size()) {
        const size_t index = result.records.size();
        if (bytes.size() - offset < kRecordHeaderSize) {
            return Failure("record " + std::to_string(index) + ": truncated header at byte " +
                           std::to_string(offset));
        }
        const ULONG seconds = reader.U32(offset);
        const ULONG fraction = reader.U32(offset + 4);
        const ULONG captured = reader.U32(offset + 8);
        const ULONG original = reader.U32(offset + 12);
        if (fraction >= (nano ? 1'000'000'000u : 1'000'000u)) {
            return Failure("record " + std::to_string(index) + ": bad timestamp fraction " +
                           std::to_string(fraction));
        }
        if (captured > snapLength) {
            return Failure("record " + std::to_string(index) + ": length " +
                           std::to_string(captured) + " exceeds the snapshot length " +
                           std::to_string(snapLength));
        }
        if (captured > original) {
            return Failure("record " + std::to_string(index) + ": captured length " +
                           std::to_string(captured) + " exceeds the original length " +
                           std::to_string(original));
        }
        offset += kRecordHeaderSize;
        if (bytes.size() - offset < captured) {
            return Failure("record " + std::to_string(index) + ": truncated data (" +
                           std::to_string(captured) + " bytes claimed, " +
                           std::to_string(bytes.size() - offset) + " left)");
        }
        PcapRecord record;
        record.timestampNs = static_cast<ULONGLONG>(seconds) * 1'000'000'000ull +
                             static_cast<ULONGLONG>(fraction) * (nano ? 1u : 1000u);
        record.originalLength = original;
        record.data.assign(bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                           bytes.begin() + static_cast<std::ptrdiff_t>(offset + captured));
        result.records.push_back(std::move(record));
        offset += captured;
    }
    return result;
}

PcapReadResult ReadPcapFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return Failure(path + ": cannot open");
    }
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    if (size < 0) {
        return Failure(path + ": cannot read");
    }
    if (static_cast<unsigned long long>(size) > kMaxPcapFileSize) {
        return Failure(path + ": the file is larger than " + std::to_string(kMaxPcapFileSize) +
                       " bytes");
    }
    file.seekg(0, std::ios::beg);
    std::vector<BYTE> bytes(static_cast<size_t>(size));
    if (size > 0 && !file.read(reinterpret_cast<char*>(bytes.data()), size)) {
        return Failure(path + ": cannot read");
    }
    PcapReadResult result = ReadPcap(bytes);
    if (!result) {
        result.error = path + ": " + result.error;
    }
    return result;
}

std::vector<BYTE> WritePcap(const std::vector<std::vector<BYTE>>& frames) {
    std::vector<BYTE> out;
    PutU32(out, kMagicMicro);
    out.push_back(2);
    out.push_back(0);
    out.push_back(4);
    out.push_back(0);
    PutU32(out, 0);  // time zone
    PutU32(out, 0);  // accuracy
    PutU32(out, 65535);
    PutU32(out, kLinkTypeEthernet);
    ULONG tick = 0;
    for (const auto& frame : frames) {
        PutU32(out, tick);
        PutU32(out, 0);
        PutU32(out, static_cast<ULONG>(frame.size()));
        PutU32(out, static_cast<ULONG>(frame.size()));
        out.insert(out.end(), frame.begin(), frame.end());
        ++tick;
    }
    return out;
}
