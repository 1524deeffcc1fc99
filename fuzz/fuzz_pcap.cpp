// Capture files come from outside: whatever bytes they hold, the reader answers with records or
// a message, and what it accepts it can write back and read again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "computer/pcap_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PcapReadResult read = ReadPcap(std::span<const BYTE>(data, size));
    if (!read) {
        return 0;
    }
    std::vector<std::vector<BYTE>> frames;
    for (const PcapRecord& record : read.records) {
        if (record.data.size() > record.originalLength) {
            std::abort();  // never more captured than was on the wire
        }
        frames.push_back(record.data);
    }
    const std::vector<BYTE> written = WritePcap(frames);
    PcapReadResult reread = ReadPcap(written);
    if (!reread || reread.records.size() != frames.size()) {
        std::abort();
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        if (reread.records[i].data != frames[i]) {
            std::abort();
        }
    }
    return 0;
}
