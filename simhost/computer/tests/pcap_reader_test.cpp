// The capture reader: the four classic headers, and files that are cut short or lie about their
// lengths are refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "computer/pcap_reader.h"

namespace {

std::vector<BYTE> Frame(size_t size, BYTE seed) {
    std::vector<BYTE> frame(size);
    for (size_t i = 0; i < size; ++i) {
        frame[i] = static_cast<BYTE>(seed + i);
    }
    return frame;
}

// Rewrites a little-endian microsecond file in the given byte order and timestamp unit.
std::vector<BYTE> Variant(std::vector<BYTE> file, bool bigEndian, bool nano) {
    auto swap32 = [&](size_t at) { std::reverse(file.begin() + at, file.begin() + at + 4); };
    auto swap16 = [&](size_t at) { std::reverse(file.begin() + at, file.begin() + at + 2); };
    if (nano) {
        file[0] = 0x4D;
        file[1] = 0x3C;
    }
    if (!bigEndian) {
        return file;
    }
    swap32(0);
    swap16(4);
    swap16(6);
    for (size_t at : {8, 12, 16, 20}) {
        swap32(at);
    }
    for (size_t offset = 24; offset < file.size();) {
        ULONG captured = 0;
        std::memcpy(&captured, &file[offset + 8], 4);
        for (size_t at = 0; at < 16; at += 4) {
            swap32(offset + at);
        }
        offset += 16 + captured;
    }
    return file;
}

void Put32(std::vector<BYTE>& file, size_t at, ULONG value) {
    std::memcpy(&file[at], &value, 4);
}

TEST(PcapReader, ReadsBothByteOrdersAndBothTimestampUnits) {
    const std::vector<std::vector<BYTE>> frames{Frame(60, 1), Frame(1514, 2)};
    for (bool bigEndian : {false, true}) {
        for (bool nano : {false, true}) {
            SCOPED_TRACE(std::string(bigEndian ? "big" : "little") + (nano ? " ns" : " us"));
            std::vector<BYTE> file = Variant(WritePcap(frames), bigEndian, nano);
            const PcapReadResult read = ReadPcap(file);
            ASSERT_TRUE(read) << read.error;
            ASSERT_EQ(read.records.size(), 2u);
            EXPECT_EQ(read.records[0].data, frames[0]);
            EXPECT_EQ(read.records[1].data, frames[1]);
            EXPECT_EQ(read.records[1].originalLength, 1514u);
            EXPECT_EQ(read.records[1].timestampNs, 1'000'000'000u);
        }
    }
}

TEST(PcapReader, RefusesBrokenAndHostileFiles) {
    const std::vector<BYTE> good = WritePcap({Frame(60, 1), Frame(100, 2)});
    struct Case {
        const char* what;
        std::function<void(std::vector<BYTE>&)> spoil;
        const char* message;
    };
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }, "shorter than its 24-byte header"},
        {"bad magic", [](auto& f) { f[0] = 0; }, "unknown magic number"},
        {"version 1", [](auto& f) { f[4] = 1; }, "unsupported pcap version 1.4"},
        {"not Ethernet", [](auto& f) { Put32(f, 20, 105); }, "link type 105 is not Ethernet"},
        {"cut in a header", [](auto& f) { f.resize(24 + 16 + 60 + 8); }, "truncated header"},
        {"cut in the data", [](auto& f) { f.resize(f.size() - 1); }, "truncated data"},
        {"over the snapshot length", [](auto& f) { Put32(f, 20 + 4 + 8, 65536); },
         "exceeds the snapshot length"},
        {"more captured than sent", [](auto& f) { Put32(f, 24 + 12, 59); },
         "exceeds the original length"},
        {"length past the end",
         [](auto& f) {
             Put32(f, 24 + 8, 0x7FFFFFFF);
             Put32(f, 16, 0);
         },
         "exceeds the snapshot length"},
        {"bad microseconds", [](auto& f) { Put32(f, 24 + 4, 1'000'000); }, "bad timestamp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<BYTE> file = good;
        c.spoil(file);
        const PcapReadResult read = ReadPcap(file);
        EXPECT_FALSE(read);
        EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
        EXPECT_TRUE(read.records.empty());
    }
}

TEST(PcapReader, AFileWithoutRecordsIsEmptyAndAMissingFileIsNamed) {
    const std::vector<BYTE> header = WritePcap({});
    const PcapReadResult read = ReadPcap(header);
    EXPECT_TRUE(read);
    EXPECT_TRUE(read.records.empty());
    const PcapReadResult missing = ReadPcapFile("/nonexistent/capture.pcap");
    EXPECT_FALSE(missing);
    EXPECT_NE(missing.error.find("/nonexistent/capture.pcap"), std::string::npos);
}

}  // namespace
