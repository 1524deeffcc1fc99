// Frames per second through Ferrox5's receive path to a reader, in-process: a read queued on an
// open instance (IRP_MJ_READ through the I/O manager), a frame indicated by the adapter, the
// receive handler choosing the instance, copying from the look-ahead behind the capture header
// and completing the read. 64-byte and 1514-byte frames; a second variant runs the frames
// through NdisTransferData (a look-ahead shorter than the frame).
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <vector>

#include "ddk/io_manager.h"
#include "ddk/io_window_memory.h"
#include "ddk/kernel.h"
#include "ddk/miniport.h"
#include "ddk/ndis_system.h"
#include "driver/ferrox5_interface.h"
#include "iowindow/io_window.h"
#include "iowindow/io_window_view.h"
#include "win32/ndis_oids.h"
#include "win32/packet_records.h"

namespace {

// The same name in two encodings: this one is what the miniport reports, the ANSI one is what the
// open request carries. They must stay equal for the instance to find the adapter.
const std::u16string kAdapter = u"\\Device\\{BE0C0000-0000-4000-8000-000000000001}";
const char kAdapterAnsi[] = "\\Device\\{BE0C0000-0000-4000-8000-000000000001}";

// An adapter with no hardware or thread behind it: it answers each call at once, on the caller's
// thread. The port it is given at initialisation is kept so that the benchmark can indicate frames
// through it.
class BenchMiniport : public Miniport {
  public:
    std::u16string DeviceName() const override { return kAdapter; }
    void Initialize(std::shared_ptr<MiniportPort> given) override { port = std::move(given); }
    // Accepts any request without acting on it and reports the whole buffer as read. It fills the
    // set-request fields, which suit the filter request Setup sends.
    NDIS_STATUS Request(MiniportOpen, PNDIS_REQUEST request) override {
        request->DATA.SET_INFORMATION.BytesRead =
            request->DATA.SET_INFORMATION.InformationBufferLength;
        return NDIS_STATUS_SUCCESS;
    }
    NDIS_STATUS Send(MiniportOpen, PNDIS_PACKET) override { return NDIS_STATUS_SUCCESS; }
    NDIS_STATUS TransferData(MiniportOpen, NDIS_HANDLE context, UINT offset, UINT count,
                             PNDIS_PACKET packet, PUINT transferred) override {
        // The context is the pointer to the frame vector that ReceiveToReader passed with the
        // indication. Offsets count from the data behind the 14-byte Ethernet header, so offset 0
        // is byte 14 of the frame.
        const auto* frame = static_cast<const std::vector<BYTE>*>(context);
        *transferred = CopyToPacket(packet, 0, frame->data() + 14 + offset, count);
        return NDIS_STATUS_SUCCESS;
    }
    std::shared_ptr<MiniportPort> port;
};

struct Setup {
    // The adapter is added before the driver is loaded, and the instance is opened on it before
    // the filter is set through the same file.
    Setup() : scope(kernel) {
        adapter = std::make_shared<BenchMiniport>();
        NdisSystem::Of(kernel).AddMiniport(adapter);
        kernel.Io().LoadDriver(FERROX5_SERVICE_NAME, Ferrox5DriverEntry);
        window = iowindow::IoWindow::Create(1 << 20);
        // The window is the process's memory. Buffers are filled here through Data(), while the
        // driver is given their UserAddress().
        process = kernel.Io().AttachProcess(
            std::make_shared<IoWindowMemory>(iowindow::IoWindowView(window)));
        kernel.Io().Open(*process, FERROX5_DOS_NAME, &file);
        // sizeof counts the terminating zero, so the name reaches the driver with it.
        iowindow::IoBuffer name = window->Allocate(sizeof(kAdapterAnsi));
        std::memcpy(name.Data(), kAdapterAnsi, sizeof(kAdapterAnsi));
        kernel.Io().DeviceControl(*process, file, IOCTL_OPEN_INSTANCE, name.UserAddress(),
                                  sizeof(kAdapterAnsi), 0, 0, {});
        // A packet filter, so the instance receives.
        iowindow::IoBuffer record = window->Allocate(sizeof(RequestRecord));
        // The filter value needs a buffer of its own in the window, because the record holds only
        // its address and length.
        iowindow::IoBuffer filter = window->Allocate(4);
        const ULONG promiscuous = 0x20;
        std::memcpy(filter.Data(), &promiscuous, 4);
        RequestRecord request{};
        request.requestType = NdisRequestSetInformation;
        request.oid = OID_GEN_CURRENT_PACKET_FILTER;
        request.informationBuffer = filter.UserAddress();
        request.informationBufferLength = 4;
        std::memcpy(record.Data(), &request, sizeof(request));
        // The same record serves as input and output.
        kernel.Io().DeviceControl(*process, file, IOCTL_NDIS_REQUEST, record.UserAddress(),
                                  sizeof(request), record.UserAddress(), sizeof(request), {});
    }
    // Runs before the members are destroyed, so the process and the kernel are still there for the
    // close.
    ~Setup() { kernel.Io().Close(*process, file); }

    // Declared before the scope, which is built on it and so must be destroyed first.
    Kernel kernel;
    KernelScope scope;
    std::shared_ptr<BenchMiniport> adapter;
    std::shared_ptr<iowindow::IoWindow> window;
    std::shared_ptr<IoProcess> process;
    PFILE_OBJECT file = nullptr;
};

void ReceiveToReader(benchmark::State& state, bool transferData) {
    Setup setup;
    const std::size_t frameSize = static_cast<std::size_t>(state.range(0));
    std::vector<BYTE> frame(frameSize, 0xA5);
    const UINT dataSize = static_cast<UINT>(frameSize - 14);
    // 32 is less than the data of either size (50 and 1500 bytes), so even the 64-byte frame has
    // to be transferred. Otherwise the look-ahead holds all the data.
    const UINT lookahead = transferData ? 32 : dataSize;
    iowindow::IoBuffer read = setup.window->Allocate(CAPTURE_HEADER_SIZE + 1514);
    const ULONG capacity = 1514;
    // Tells how much frame data fits behind the header. It is written once, as one buffer serves
    // every read.
    std::memcpy(read.Data() + offsetof(CaptureHeader, capacity), &capacity, 4);
    std::size_t delivered = 0;
    IoCompletion done = [&delivered](const IO_STATUS_BLOCK& io) {
        delivered += io.Status == STATUS_SUCCESS;
    };
    for (auto _ : state) {
        // Queued before the frame is indicated, so the frame finds a read waiting for it. Each
        // pass queues one read and indicates one frame.
        setup.kernel.Io().Read(*setup.process, setup.file, read.UserAddress(),
                               CAPTURE_HEADER_SIZE + 1514, done);
        // The first argument comes back to TransferData as its context. The last two are the bytes
        // offered now and the full data size; when they differ, the rest must be fetched.
        setup.adapter->port->IndicateReceive(&frame, frame.data(), 14, frame.data() + 14, lookahead,
                                             dataSize);
    }
    // Nothing waits for late completions here, so each read must have completed successfully by
    // the end of the loop, one per pass.
    if (delivered != static_cast<std::size_t>(state.iterations())) {
        state.SkipWithError("a frame did not reach the reader");
    }
    state.SetItemsProcessed(state.iterations());
    // Counts whole frames, Ethernet header included, but not the capture header.
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(frameSize));
}

void BM_ReceiveToReader(benchmark::State& state) {
    ReceiveToReader(state, false);
}
void BM_ReceiveToReaderTransferData(benchmark::State& state) {
    ReceiveToReader(state, true);
}

BENCHMARK(BM_ReceiveToReader)->Arg(64)->Arg(1514);
BENCHMARK(BM_ReceiveToReaderTransferData)->Arg(64)->Arg(1514);

}  // namespace
