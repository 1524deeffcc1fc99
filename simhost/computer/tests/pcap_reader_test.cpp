// The capture reader: the four classic headers and pcapng, and files that are cut short or lie
// about their lengths are refused with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>

#include "computer/pcap_reader.h"

namespace {

// Feeds the capture reader bytes built in memory and checks the records or the error that come
// back. The classic cases start from what WritePcap makes and then change bytes in place, either
// into another valid form or into a broken one; the pcapng file is put together field by field.
// The fixed offsets rest on the classic layout: a 24-byte file header, then for each record a
// 16-byte header and its data. A refused file must give a message and no records.
std::vector<BYTE> Frame(size_t size, BYTE seed) {
    std::vector<BYTE> frame(size);
    for (size_t i = 0; i < size; ++i) {
        // The value wraps at 256, so with seed 2 the byte at index 254 is 0. Different seeds keep
        // two frames apart even where their sizes agree.
        frame[i] = static_cast<BYTE>(seed + i);
    }
    return frame;
}

// Rewrites a little-endian microsecond file in the given byte order and timestamp unit.
std::vector<BYTE> Variant(std::vector<BYTE> file, bool bigEndian, bool nano) {
    auto swap32 = [&](size_t at) { std::reverse(file.begin() + at, file.begin() + at + 4); };
    auto swap16 = [&](size_t at) { std::reverse(file.begin() + at, file.begin() + at + 2); };
    // Only the two low bytes of the magic number differ between the units, and in a little-endian
    // file they come first. This must precede the swap, which moves them to the end. The time
    // stamp fractions are left as they were.
    if (nano) {
        file[0] = 0x4D;
        file[1] = 0x3C;
    }
    if (!bigEndian) {
        return file;
    }
    // The magic number is one 32-bit field, the version two 16-bit ones, and the rest of the file
    // header four more 32-bit fields.
    swap32(0);
    swap16(4);
    swap16(6);
    for (size_t at : {8, 12, 16, 20}) {
        swap32(at);
    }
    for (size_t offset = 24; offset < file.size();) {
        ULONG captured = 0;
        // The captured length is read before the swap below reverses it, since it gives the way to
        // the next record: from 24, a 60-byte frame leads to 24 + 16 + 60 = 100. Packet data is
        // plain bytes and is not swapped.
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
            // Times come back in nanoseconds whatever the file's unit. The second record is
            // stamped at one whole second with a zero fraction, so the same value holds for both
            // units.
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
    // Records are counted from 0 in the messages. The header cut keeps 24 + 16 + 60 bytes, which
    // is all of record 0, and 8 of the next 16. In the last row 1,000,000 microseconds make a full
    // second, which the message gives in nanoseconds.
    const Case cases[] = {
        {"empty", [](auto& f) { f.clear(); }, "not a capture file: it is empty"},
        {"bad magic", [](auto& f) { f[0] = 0; }, "unknown file format"},
        {"version 1", [](auto& f) { f[4] = 1; }, "archaic pcap savefile format"},
        {"not Ethernet", [](auto& f) { Put32(f, 20, 105); }, "link type 105 is not Ethernet"},
        {"cut in a header", [](auto& f) { f.resize(24 + 16 + 60 + 8); },
         "record 1: truncated dump file; tried to read 16 header bytes, only got 8"},
        {"cut in the data", [](auto& f) { f.resize(f.size() - 1); },
         "record 1: truncated dump file; tried to read 100 captured bytes, only got 99"},
        {"more captured than sent", [](auto& f) { Put32(f, 24 + 12, 59); },
         "record 0: captured length 60 exceeds the original length 59"},
        {"length past the end",
         [](auto& f) {
             Put32(f, 24 + 8, 0x7FFFFFFF);
             // With the header's snap length at 0, the huge captured length has to be refused for
             // itself and not for exceeding a limit the file states.
             Put32(f, 16, 0);
         },
         "record 0: invalid packet capture length 2147483647"},
        {"bad microseconds", [](auto& f) { Put32(f, 24 + 4, 1'000'000); },
         "record 0: bad timestamp fraction 1000000000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case spoils a fresh copy, so damage from one does not carry over to the next.
        std::vector<BYTE> file = good;
        c.spoil(file);
        const PcapReadResult read = ReadPcap(file);
        EXPECT_FALSE(read);
        EXPECT_NE(read.error.find(c.message), std::string::npos) << read.error;
        // This holds even where record 0 was whole and only record 1 is cut: a file is read
        // entirely or not at all.
        EXPECT_TRUE(read.records.empty());
    }
}

TEST(PcapReader, AFileWithoutRecordsIsEmptyAndWhatIsNoCaptureFileIsNamed) {
    // With no frames only the file header is left, which is a valid capture.
    const std::vector<BYTE> header = WritePcap({});
    const PcapReadResult read = ReadPcap(header);
    EXPECT_TRUE(read);
    EXPECT_TRUE(read.records.empty());
    const std::string directory = ::testing::TempDir();
    for (const auto& [path, message] :
         {std::pair<std::string, std::string>{"/nonexistent/capture.pcap",
                                              "/nonexistent/capture.pcap: cannot open"},
          {directory, directory + ": a directory, not a capture file"}}) {
        const PcapReadResult refused = ReadPcapFile(path);
        EXPECT_FALSE(refused);
        EXPECT_NE(refused.error.find(message), std::string::npos) << refused.error;
    }
}

// What Wireshark saves: a pcapng section with one Ethernet interface and an enhanced packet.
TEST(PcapReader, ReadsPcapng) {
    std::vector<BYTE> file;
    const auto put32 = [&](ULONG value) {
        // The low byte goes first, so the file is little-endian on any host.
        for (int i = 0; i < 4; ++i) {
            file.push_back(static_cast<BYTE>(value >> (8 * i)));
        }
    };
    const auto put16 = [&](USHORT value) {
        file.push_back(static_cast<BYTE>(value));
        file.push_back(static_cast<BYTE>(value >> 8));
    };
    // Section header: type, length, byte-order magic, version 1.0, section length unknown.
    put32(0x0A0D0D0A);
    // A block's length counts the whole block, including the length repeated at its end: 4 + 4 + 4
    // + 2 + 2 + 8 + 4 = 28.
    put32(28);
    put32(0x1A2B3C4D);
    put16(1);
    put16(0);
    put32(0xFFFFFFFF);
    put32(0xFFFFFFFF);
    put32(28);
    // Interface description: Ethernet, no snap length limit; its time stamps are microseconds.
    put32(1);
    put32(20);
    put16(1);
    put16(0);
    put32(0);
    put32(20);
    // Enhanced packet: interface 0, time 2 s + 5 us, 60 bytes of 64 on the wire.
    const std::vector<BYTE> frame = Frame(60, 7);
    put32(6);
    // Eight 32-bit fields around the data make 32. The 60 data bytes are a multiple of 4, so no
    // padding is needed before the closing length.
    put32(32 + 60);
    put32(0);
    // The time stamp is one 64-bit count split in two, high half first; 2,000,005 fits in the low
    // half.
    put32(0);
    put32(2'000'005);
    put32(60);
    put32(64);
    file.insert(file.end(), frame.begin(), frame.end());
    put32(32 + 60);

    const PcapReadResult read = ReadPcap(file);
    ASSERT_TRUE(read) << read.error;
    ASSERT_EQ(read.records.size(), 1u);
    EXPECT_EQ(read.records[0].data, frame);
    // Fewer bytes captured than sent is a normal shortened packet: the data has 60 bytes and the
    // wire length stays 64.
    EXPECT_EQ(read.records[0].originalLength, 64u);
    EXPECT_EQ(read.records[0].timestampNs, 2'000'005'000u);
}

}  // namespace
