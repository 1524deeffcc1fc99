#include "pcap_file.h"

#include <cerrno>
#include <cstring>

namespace fxcap {
namespace {

constexpr std::uint32_t kMagicMicroseconds = 0xA1B2C3D4;
constexpr std::uint32_t kLinkTypeEthernet = 1;
constexpr std::uint64_t kUnixEpochAsSystemTime = 116444736000000000ULL;

void Put32(std::uint8_t* out, std::uint32_t value) {
    std::memcpy(out, &value, 4);  // the file is little-endian; its magic says so to readers
}

}  // namespace

PcapWriter::~PcapWriter() {
    Close();
}

bool PcapWriter::Open(const std::string& path, std::uint32_t snapLength, std::string* error) {
    file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) {
        *error = path + ": " + std::strerror(errno);
        return false;
    }
    std::uint8_t header[24] = {};
    Put32(header, kMagicMicroseconds);
    const std::uint16_t major = 2, minor = 4;
    std::memcpy(header + 4, &major, 2);
    std::memcpy(header + 6, &minor, 2);
    Put32(header + 16, snapLength);
    Put32(header + 20, kLinkTypeEthernet);
    if (std::fwrite(header, sizeof(header), 1, file) != 1 || std::fflush(file) != 0) {
        *error = path + ": " + std::strerror(errno);
        failed = true;
        return false;
    }
    return true;
}

bool PcapWriter::Write(std::uint64_t unixMicroseconds, std::span<const std::uint8_t> bytes,
                       std::uint32_t wireLength) {
    if (file == nullptr || failed) {
        return false;
    }
    std::uint8_t record[16];
    Put32(record, static_cast<std::uint32_t>(unixMicroseconds / 1000000));
    Put32(record + 4, static_cast<std::uint32_t>(unixMicroseconds % 1000000));
    Put32(record + 8, static_cast<std::uint32_t>(bytes.size()));
    Put32(record + 12, wireLength);
    if (std::fwrite(record, sizeof(record), 1, file) != 1 ||
        (!bytes.empty() && std::fwrite(bytes.data(), bytes.size(), 1, file) != 1)) {
        failed = true;
    }
    return !failed;
}

bool PcapWriter::Close() {
    if (file == nullptr) {
        return !failed;
    }
    if (std::fclose(file) != 0) {
        failed = true;
    }
    file = nullptr;
    return !failed;
}

std::uint64_t UnixMicroseconds(std::uint64_t systemTime) {
    return systemTime < kUnixEpochAsSystemTime ? 0 : (systemTime - kUnixEpochAsSystemTime) / 10;
}

}  // namespace fxcap
