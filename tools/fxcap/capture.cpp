#include "capture.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <memory>

#include "adapters.h"
#include "capture_reader.h"
#include "driver/ferrox5_interface.h"
#include "ferrox.h"
#include "frame_summary.h"
#include "pcap_file.h"
#include "win32/errors.h"
#include "win32/ndis_oids.h"

namespace fxcap {
namespace {

// NDIS packet filter bits.
constexpr ULONG kDirected = 0x01;
constexpr ULONG kMulticast = 0x02;
constexpr ULONG kBroadcast = 0x08;
constexpr ULONG kPromiscuous = 0x20;

// Reads kept queued in the driver: as many as 16 MiB of the process's I/O window holds at the
// snap length (255 at the default, more for a shorter one), at least 32 and at most 1024. A
// capture on a busy computer must ride out moments when it does not run at all: 32 reads
// last 3 ms of a replay at the link's rate, 255 about 25 ms.
ULONG QueuedReads(std::uint32_t snapLength) {
    constexpr std::uint64_t kBudget = 16u << 20;
    const std::uint64_t each = std::uint64_t{snapLength} + sizeof(CaptureHeader);
    return static_cast<ULONG>(std::clamp<std::uint64_t>(kBudget / each, 32, 1024));
}

std::atomic<bool> interrupted{false};

void OnSignal(int) {
    interrupted = true;
}

std::string OpenFailure(ULONG error) {
    switch (error) {
        case ERROR_FILE_NOT_FOUND:
            return "the protocol driver Ferrox5 is not running, or does not know the adapter";
        case ERROR_DEVICE_NOT_CONNECTED:
            return "the simulated computer cannot be reached";
        default:
            return "error " + std::to_string(error);
    }
}

struct Counts {
    std::uint64_t captured = 0;
    std::uint64_t lostToReader = 0;  // gaps in the sequence numbers
    std::uint64_t failedTransfers = 0;
    std::uint64_t lastSequence = 0;
};

}  // namespace

int ListAdaptersCommand() {
    const std::vector<ListedAdapter> adapters = ListComputerAdapters();
    if (adapters.empty()) {
        std::fprintf(stderr, "fxcap: this computer has no network adapters installed\n");
        return kExitFailed;
    }
    int number = 1;
    for (const ListedAdapter& adapter : adapters) {
        std::printf("%d. %s %s %s%s\n", number++, adapter.deviceName.c_str(),
                    adapter.mac ? MacText(*adapter.mac).c_str() : "--:--:--:--:--:--",
                    adapter.title.c_str(), adapter.present ? "" : " (not present)");
    }
    return kExitOk;
}

int CaptureCommand(const Options& options, const std::vector<Instruction>& program) {
    const std::vector<ListedAdapter> adapters = ListComputerAdapters();
    const ListedAdapter* adapter = FindAdapter(adapters, options.adapter);
    if (adapter == nullptr) {
        std::fprintf(stderr, "fxcap: no adapter \"%s\" on this computer (fxcap -D lists them)\n",
                     options.adapter.c_str());
        return kExitFailed;
    }
    if (!adapter->present) {
        std::fprintf(stderr, "fxcap: the adapter %s is not present\n", adapter->deviceName.c_str());
        return kExitFailed;
    }
    const W32N_HANDLE handle = W32N_OpenAdapterA(adapter->openName.c_str());
    if (handle == W32N_INVALID_HANDLE) {
        std::fprintf(stderr, "fxcap: cannot open %s: %s\n", adapter->deviceName.c_str(),
                     OpenFailure(W32N_GetLastError()).c_str());
        return kExitFailed;
    }
    struct Closer {
        W32N_HANDLE handle;
        ~Closer() { W32N_CloseAdapter(handle); }
    } closer{handle};

    const std::vector<std::uint8_t> bytes = ProgramBytes(program);
    if (FxSetFilterProgram(handle, bytes.data(), static_cast<ULONG>(bytes.size())) != 0) {
        std::fprintf(stderr, "fxcap: the driver refused the filter program\n");
        return kExitUsage;
    }
    PcapWriter writer;
    std::string error;
    if (!options.writeFile.empty() && !writer.Open(options.writeFile, options.snapLength, &error)) {
        std::fprintf(stderr, "fxcap: %s\n", error.c_str());
        return kExitFailed;
    }
    // The reads are queued before the packet filter opens the flow, so no frame is accepted
    // without one waiting for it at the start.
    std::unique_ptr<ferrox::CaptureReader> reader =
        ferrox::CaptureReader::Start(handle, QueuedReads(options.snapLength), options.snapLength);
    if (!reader) {
        std::fprintf(stderr, "fxcap: cannot queue reads: error %u\n", W32N_GetLastError());
        return kExitFailed;
    }
    ULONG noReadBefore = 0;
    FxQueryDriverUlong(handle, OID_DRV_RCV_NO_READ, &noReadBefore);
    const ULONG packetFilter =
        options.promiscuous ? kPromiscuous : (kDirected | kMulticast | kBroadcast);
    if (const ULONG status = FxSetPacketFilter(handle, packetFilter); status != 0) {
        std::fprintf(stderr, "fxcap: the adapter refused the packet filter: status 0x%08X\n",
                     status);
        return kExitFailed;
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::fprintf(stderr,
                 "fxcap: listening on %s (%s), link-type EN10MB (Ethernet), snapshot length %u "
                 "bytes\n",
                 adapter->deviceName.c_str(), adapter->description.c_str(), options.snapLength);
    std::fflush(stderr);

    const bool printLines = options.summary || options.writeFile.empty();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(options.seconds);
    Counts counts;
    bool adapterGone = false;
    bool writeFailed = false;
    while (!interrupted && (options.count == 0 || counts.captured < options.count) &&
           (options.seconds == 0 || std::chrono::steady_clock::now() < deadline)) {
        ferrox::CapturedFrame frame;
        const ferrox::ReadOutcome outcome = reader->Next(100, &frame);
        if (outcome == ferrox::ReadOutcome::TimedOut) {
            continue;
        }
        if (outcome != ferrox::ReadOutcome::Frame) {
            // Reads end, or cannot be queued again, only when the instance is gone with its
            // adapter: Stop is never called here.
            adapterGone = true;
            break;
        }
        const std::uint64_t sequence = frame.header.sequenceNumber;
        if (sequence > counts.lastSequence + 1) {
            counts.lostToReader += sequence - counts.lastSequence - 1;
        }
        counts.lastSequence = std::max(counts.lastSequence, sequence);
        if (frame.header.status != 0) {
            counts.failedTransfers++;
            continue;
        }
        counts.captured++;
        const std::uint64_t when = UnixMicroseconds(frame.header.timeStamp);
        if (!options.writeFile.empty() &&
            !writer.Write(when, frame.bytes, frame.header.frameLength)) {
            writeFailed = true;
            break;
        }
        if (printLines) {
            std::printf("%s\n", FrameSummary(when, frame.bytes, frame.header.frameLength).c_str());
            std::fflush(stdout);
        }
    }
    // Counted while the reads are still queued, so frames that come after the end are not
    // taken for frames lost during the capture; then the flow is closed before the reads go.
    ULONG noReadAfter = noReadBefore;
    FxQueryDriverUlong(handle, OID_DRV_RCV_NO_READ, &noReadAfter);
    FxSetPacketFilter(handle, 0);
    reader.reset();
    if (!writer.Close() || writeFailed) {
        std::fprintf(stderr, "fxcap: %s: could not write every frame\n", options.writeFile.c_str());
        return kExitFailed;
    }

    std::fprintf(stderr, "%llu frames captured\n",
                 static_cast<unsigned long long>(counts.captured));
    std::fprintf(stderr, "%llu frames lost to fxcap (gaps in the sequence numbers)\n",
                 static_cast<unsigned long long>(counts.lostToReader));
    std::fprintf(stderr, "%u frames the driver had no read for (receive-no-read)\n",
                 noReadAfter - noReadBefore);
    if (counts.failedTransfers > 0) {
        std::fprintf(stderr, "%llu frames whose transfer failed\n",
                     static_cast<unsigned long long>(counts.failedTransfers));
    }
    if (adapterGone) {
        std::fprintf(stderr, "fxcap: the adapter went away\n");
        return kExitFailed;
    }
    return kExitOk;
}

}  // namespace fxcap
