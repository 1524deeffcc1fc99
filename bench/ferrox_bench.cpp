// Frames per second through Ferrox5's receive path to a reader of the packet library (fxcap's
// path, 32 reads queued), with the process's requests going through the daemon's session code:
// either the in-process transport (the same encoder, session and checks as over the socket,
// without the socket; each completion crosses the transport's delivery thread) or simhost's
// server on its own threads, reached through the real socket, request channel and answer slots
// as `simhost serve` is. The adapter indicates a burst of frames from this thread; the library's
// CaptureReader takes them from its ring of queued reads (queued again without a round trip
// each), with one driver request per burst as a barrier. 64-byte and 1514-byte frames.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

#include "capture_reader.h"
#include "ddk/io_manager.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "ferrox.h"
#include "iowindow/io_window.h"
#include "registry/registry.h"
#include "serving_daemon.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "win32/file_channel.h"

namespace {

const std::u16string kAdapter = u"\\Device\\{BE0C0000-0000-4000-8000-000000000002}";
const char kAdapterAnsi[] = "\\Device\\{BE0C0000-0000-4000-8000-000000000002}";
constexpr ULONG kReads = 32;
constexpr int kBurst = 16;

class BenchMiniport : public Miniport {
  public:
    std::u16string DeviceName() const override { return kAdapter; }
    void Initialize(std::shared_ptr<MiniportPort> given) override { port = std::move(given); }
    NDIS_STATUS Request(MiniportOpen, PNDIS_REQUEST request) override {
        request->DATA.SET_INFORMATION.BytesRead =
            request->DATA.SET_INFORMATION.InformationBufferLength;
        return NDIS_STATUS_SUCCESS;
    }
    NDIS_STATUS Send(MiniportOpen, PNDIS_PACKET) override { return NDIS_STATUS_SUCCESS; }
    // Every frame lies wholly in its look-ahead, so nothing is transferred.
    NDIS_STATUS TransferData(MiniportOpen, NDIS_HANDLE, UINT, UINT, PNDIS_PACKET, PUINT) override {
        return NDIS_STATUS_FAILURE;
    }
    std::shared_ptr<MiniportPort> port;
};

void LoadDriver(Kernel& kernel, std::shared_ptr<BenchMiniport>& adapter) {
    KernelScope scope(kernel);
    adapter = std::make_shared<BenchMiniport>();
    NdisSystem::Of(kernel).AddMiniport(adapter);
    kernel.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry);
}

enum class Transport { InProcess, Socket };

struct Setup {
    explicit Setup(Transport transport) {
        // A registry of its own: the library reads the system's version from it.
        registry = std::filesystem::temp_directory_path() /
                   ("ferrox-bench-" + std::to_string(::getpid()) + ".db");
        RegistrySetDatabasePath(registry.c_str());
        if (transport == Transport::Socket) {
            daemon = std::make_unique<ServingDaemon>(
                [this](Kernel& served) { LoadDriver(served, adapter); });
            connection = daemon->Connect(iowindow::IoWindow::ForProcess());
        } else {
            LoadDriver(ownKernel, adapter);
            connection = simhost::ConnectInProcess(
                endpoint, iowindow::IoWindow::ForProcess()->shared_from_this(), 0);
        }
        channel = std::make_unique<win32::DeviceChannelScope>(connection);
        handle = W32N_OpenAdapterA(kAdapterAnsi);
        FxSetPacketFilter(handle, 0x20);
        reader = ferrox::CaptureReader::Start(handle, kReads, 1514);
        // Its reads are in the driver once a request sent after them has its answer.
        ULONG ignored = 0;
        FxQueryDriverUlong(handle, OID_DRV_RCV_NO_READ, &ignored);
    }
    ~Setup() {
        reader.reset();
        W32N_CloseAdapter(handle);
        if (connection) {
            connection->Close();  // before the computer goes
        }
        channel.reset();
        connection.reset();
        daemon.reset();
        RegistrySetDatabasePath(nullptr);
        std::error_code ignored;
        for (const char* suffix : {"", "-wal", "-shm"}) {
            std::filesystem::remove(registry.string() + suffix, ignored);
        }
    }
    Kernel& KernelOf() { return daemon ? daemon->KernelOf() : ownKernel; }

    std::filesystem::path registry;
    Kernel ownKernel;
    simhost::IoManagerEndpoint endpoint{ownKernel};
    std::unique_ptr<ServingDaemon> daemon;
    std::shared_ptr<BenchMiniport> adapter;
    std::shared_ptr<simclient::Connection> connection;
    std::unique_ptr<win32::DeviceChannelScope> channel;
    W32N_HANDLE handle = W32N_INVALID_HANDLE;
    std::unique_ptr<ferrox::CaptureReader> reader;
};

void ReceiveToLibraryReader(benchmark::State& state, Transport transport) {
    Setup setup(transport);
    if (!setup.reader) {
        state.SkipWithError("the reader could not start");
        return;
    }
    const std::size_t frameSize = static_cast<std::size_t>(state.range(0));
    std::vector<BYTE> frame(frameSize, 0xA5);
    const UINT dataSize = static_cast<UINT>(frameSize - 14);
    ferrox::CapturedFrame captured;
    std::size_t delivered = 0;
    ULONG noRead = 0;
    for (auto _ : state) {
        for (int i = 0; i < kBurst; ++i) {
            KernelScope scope(setup.KernelOf());
            setup.adapter->port->IndicateReceive(&frame, frame.data(), 14, frame.data() + 14,
                                                 dataSize, dataSize);
        }
        for (int i = 0; i < kBurst; ++i) {
            delivered += setup.reader->Next(INFINITE, &captured) == ferrox::ReadOutcome::Frame &&
                         captured.bytes.size() == frameSize;
        }
        // The reads Next queued again are sent without waiting for simhost to take them; a
        // driver request behind them in the channel returns once they are in the driver, so the
        // next burst finds all 32 there (a link does not wait, but it does not burst either).
        FxQueryDriverUlong(setup.handle, OID_DRV_RCV_NO_READ, &noRead);
    }
    if (delivered != static_cast<std::size_t>(state.iterations()) * kBurst || noRead != 0) {
        state.SkipWithError("a frame did not reach the reader");
    }
    state.SetItemsProcessed(state.iterations() * kBurst);
    state.SetBytesProcessed(state.iterations() * kBurst * static_cast<int64_t>(frameSize));
}

void BM_ReceiveToLibraryReader(benchmark::State& state) {
    ReceiveToLibraryReader(state, Transport::InProcess);
}
void BM_ReceiveToLibraryReaderThroughSocket(benchmark::State& state) {
    ReceiveToLibraryReader(state, Transport::Socket);
}

BENCHMARK(BM_ReceiveToLibraryReader)->Arg(64)->Arg(1514)->UseRealTime();
BENCHMARK(BM_ReceiveToLibraryReaderThroughSocket)->Arg(64)->Arg(1514)->UseRealTime();

}  // namespace
