// The simulated computer's paths that every driver test leans on: one OID query through NDIS to
// a simulated adapter and back (answered at once), and frames indicated by the adapter's thread
// to a bound protocol's receive handler (64-byte frames fit the 256-byte look-ahead; 1514-byte
// ones take NdisTransferData). Real clock, so the adapter thread runs freely.
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "computer/sim_computer.h"
#include "ddk/ndis.h"
#include "win32/ndis_oids.h"

namespace {

// A protocol that binds to the one adapter and counts what it receives.
struct BenchProtocol {
    NDIS_HANDLE handle = nullptr;
    NDIS_HANDLE binding = nullptr;
    NDIS_HANDLE packetPool = nullptr;
    NDIS_HANDLE bufferPool = nullptr;
    // Room for the largest frame tried. Each transfer writes from the start, over the frame before
    // it; only the count is used, not the bytes.
    BYTE area[1514];
    std::mutex mutex;
    std::condition_variable arrived;
    // Running total, raised under the mutex and not reset between batches.
    std::uint64_t received = 0;
};

// The receive and bind handlers reach their state through this pointer, so only one BenchComputer
// may exist at a time.
BenchProtocol* protocol = nullptr;

// Called once per frame by both receive paths. One notify is enough because only the benchmark's
// own thread waits.
void Count() {
    std::lock_guard lock(protocol->mutex);
    ++protocol->received;
    protocol->arrived.notify_one();
}

void OpenComplete(NDIS_HANDLE, NDIS_STATUS, NDIS_STATUS) {}
void CloseComplete(NDIS_HANDLE, NDIS_STATUS) {}
void SendComplete(NDIS_HANDLE, PNDIS_PACKET, NDIS_STATUS) {}
void ResetComplete(NDIS_HANDLE, NDIS_STATUS) {}
void RequestComplete(NDIS_HANDLE, PNDIS_REQUEST, NDIS_STATUS) {}
void ReceiveComplete(NDIS_HANDLE) {}
void Status(NDIS_HANDLE, NDIS_STATUS, PVOID, UINT) {}
void StatusComplete(NDIS_HANDLE) {}
NDIS_STATUS PnP(NDIS_HANDLE, PNET_PNP_EVENT) {
    return NDIS_STATUS_SUCCESS;
}

// Reached in two ways: from NDIS when a transfer was pending, and directly from Receive when it
// was not. The buffer descriptor is unchained and freed first, since freeing the packet does not
// free what is chained to it.
void TransferComplete(NDIS_HANDLE, PNDIS_PACKET packet, NDIS_STATUS, UINT) {
    PNDIS_BUFFER buffer = nullptr;
    NdisUnchainBufferAtFront(packet, &buffer);
    NdisFreeBuffer(buffer);
    NdisFreePacket(packet);
    Count();
}

// The sizes leave out the 14-byte Ethernet header. A 64-byte frame has 50 bytes of data, all in
// the look-ahead, and is counted here; a 1514-byte one has 1500, more than the 256 offered, and
// goes on to the transfer.
NDIS_STATUS Receive(NDIS_HANDLE, NDIS_HANDLE context, PVOID, UINT, PVOID, UINT lookaheadSize,
                    UINT packetSize) {
    if (lookaheadSize >= packetSize) {
        Count();
        return NDIS_STATUS_SUCCESS;
    }
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    PNDIS_PACKET packet = nullptr;
    NdisAllocatePacket(&status, &packet, protocol->packetPool);
    PNDIS_BUFFER buffer = nullptr;
    NdisAllocateBuffer(&status, &buffer, protocol->bufferPool, protocol->area, packetSize);
    NdisChainBufferAtFront(packet, buffer);
    UINT transferred = 0;
    NdisTransferData(&status, protocol->binding, context, 0, packetSize, packet, &transferred);
    // NDIS calls the completion handler only for a pending transfer. Without this call a transfer
    // finished at once would keep its packet and buffer out of their pools and go uncounted, and
    // the benchmark would wait for it without end.
    if (status != NDIS_STATUS_PENDING) {
        TransferComplete(nullptr, packet, status, transferred);
    }
    return NDIS_STATUS_SUCCESS;
}

// Opens the adapter NDIS names and leaves the binding handle in the shared state, where Receive,
// Unbind and the benchmarks take it from. The open's status is also the answer to the bind.
void Bind(PNDIS_STATUS status, NDIS_HANDLE, PNDIS_STRING name, PVOID, PVOID) {
    NDIS_MEDIUM media[] = {NdisMedium802_3};
    UINT index = 0;
    NDIS_STATUS openError = NDIS_STATUS_SUCCESS;
    NdisOpenAdapter(status, &openError, &protocol->binding, &index, media, 1, protocol->handle,
                    protocol, name, 0, nullptr);
}

void Unbind(PNDIS_STATUS status, NDIS_HANDLE, NDIS_HANDLE) {
    NdisCloseAdapter(status, protocol->binding);
}

// The default computer in a private state directory, with the protocol bound to its AX10.
class BenchComputer {
  public:
    BenchComputer() {
        // An array and not a literal, because mkdtemp writes the name it chose over the X's.
        char pattern[] = "/tmp/computer_bench.XXXXXX";
        dir = mkdtemp(pattern) ? pattern : "/tmp/computer_bench";
        ComputerOptions options;
        options.stateDirectory = dir;
        options.paceInjection = false;  // the indication path itself, not the link's rate
        computer = SimComputer::Create(DefaultScenario(), options).computer;
        // Must come before the protocol is registered, because Bind uses the pointer.
        protocol = &state;
        KernelScope scope(computer->GetKernel());
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisAllocatePacketPool(&status, &state.packetPool, 64, 16);
        NdisAllocateBufferPool(&status, &state.bufferPool, 64);
        // Zeroed first, so handlers not named below stay null. With no packet receive handler
        // among them, frames come through Receive and its look-ahead.
        NDIS_PROTOCOL_CHARACTERISTICS c{};
        c.MajorNdisVersion = 5;
        c.OpenAdapterCompleteHandler = OpenComplete;
        c.CloseAdapterCompleteHandler = CloseComplete;
        c.SendCompleteHandler = SendComplete;
        c.TransferDataCompleteHandler = TransferComplete;
        c.ResetCompleteHandler = ResetComplete;
        c.RequestCompleteHandler = RequestComplete;
        c.ReceiveHandler = Receive;
        c.ReceiveCompleteHandler = ReceiveComplete;
        c.StatusHandler = Status;
        c.StatusCompleteHandler = StatusComplete;
        c.BindAdapterHandler = Bind;
        c.UnbindAdapterHandler = Unbind;
        c.PnPEventHandler = PnP;
        RtlInitUnicodeString(&c.Name, u"Bench");
        NdisRegisterProtocol(&status, &state.handle, &c, sizeof(NDIS50_PROTOCOL_CHARACTERISTICS));
    }
    ~BenchComputer() {
        {
            // The inner block ends this scope before the computer that owns the kernel is
            // destroyed. The protocol is deregistered before its pools are freed, as Receive
            // allocates from them.
            KernelScope scope(computer->GetKernel());
            NDIS_STATUS status = NDIS_STATUS_FAILURE;
            NdisDeregisterProtocol(&status, state.handle);
            NdisFreePacketPool(state.packetPool);
            NdisFreeBufferPool(state.bufferPool);
        }
        // The computer goes while the protocol pointer is still set, and its state directory is
        // removed only after it.
        computer.reset();
        protocol = nullptr;
        std::filesystem::remove_all(dir);
    }

    std::string dir;
    BenchProtocol state;
    std::unique_ptr<SimComputer> computer;
};

void BM_OidQueryThroughNdis(benchmark::State& state) {
    BenchComputer bench;
    ULONG value = 0;
    NDIS_REQUEST request{};
    for (auto _ : state) {
        // Filled in again on each pass, so every query starts from the same fields; these few
        // stores are part of the time measured.
        request.RequestType = NdisRequestQueryInformation;
        request.DATA.QUERY_INFORMATION.Oid = OID_GEN_MAXIMUM_LOOKAHEAD;
        request.DATA.QUERY_INFORMATION.InformationBuffer = &value;
        request.DATA.QUERY_INFORMATION.InformationBufferLength = sizeof(value);
        NDIS_STATUS status = NDIS_STATUS_FAILURE;
        NdisRequest(&status, bench.state.binding, &request);
        benchmark::DoNotOptimize(status);
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_OidQueryThroughNdis);

void BM_FramesIndicatedToAProtocol(benchmark::State& state) {
    BenchComputer bench;
    SimMiniport* adapter = bench.computer->Adapters().front();
    const size_t size = static_cast<size_t>(state.range(0));
    constexpr size_t kBatch = 256;
    // The destination address is therefore 5A:5A:5A:5A:5A:5A, a unicast address because the low
    // bit of its first byte is clear.
    std::vector<BYTE> frame(size, 0x5A);
    // Promiscuous: the frames go to another station's address.
    ULONG filter = 0x20;
    NDIS_REQUEST request{};
    request.RequestType = NdisRequestSetInformation;
    request.DATA.SET_INFORMATION.Oid = OID_GEN_CURRENT_PACKET_FILTER;
    request.DATA.SET_INFORMATION.InformationBuffer = &filter;
    request.DATA.SET_INFORMATION.InformationBufferLength = sizeof(filter);
    NDIS_STATUS status = NDIS_STATUS_FAILURE;
    {
        KernelScope scope(bench.computer->GetKernel());
        NdisRequest(&status, bench.state.binding, &request);
    }
    for (auto _ : state) {
        state.PauseTiming();
        // The batch is moved into the adapter, so each pass needs a new one. It is built with the
        // timer paused to keep 256 frame copies out of the result.
        std::vector<std::vector<BYTE>> batch(kBatch, frame);
        // From the total so far: the first pass, starting at 0, waits for 256, and the next for
        // 512.
        const std::uint64_t target = bench.state.received + kBatch;
        state.ResumeTiming();
        adapter->QueueFrames(std::move(batch));
        std::unique_lock lock(bench.state.mutex);
        // The total is checked before sleeping, so frames counted before the lock was taken are
        // not missed. There is no time limit: every frame of the batch has to be counted for the
        // loop to go on.
        bench.state.arrived.wait(lock, [&] { return bench.state.received >= target; });
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kBatch));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kBatch * size));
}
// The frames are handled on the adapter's thread while this one sleeps, so the rates are taken
// from wall time.
BENCHMARK(BM_FramesIndicatedToAProtocol)->Arg(64)->Arg(1514)->UseRealTime();

}  // namespace
