// One poll cycle of an open slot without its 200 sleeps: an associated AX10 of a simulated
// computer in this process (Ferrox5 and the adapter behind the in-process transport, the same
// session code as over the socket), on the real clock so the adapter runs freely. Reports the
// requests the cycle makes and its time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "adapter_slots.h"
#include "computer/computer_services.h"
#include "driver/ferrox5_interface.h"
#include "ferrox.h"
#include "iowindow/io_window.h"
#include "kestrin_ids.h"
#include "ndis_requests.h"
#include "registry/registry.h"
#include "simhost/daemon/computer_endpoint.h"
#include "simhost/daemon/in_process.h"
#include "simhost/daemon/io_manager_endpoint.h"
#include "win32/file_channel.h"
#include "win32/ndis_oids.h"

namespace {

constexpr const char* kDevice = "{00000000-0000-0000-0000-0000000BE001}";
const char* const kScenario = R"({"os": {"name": "xp", "servicePack": 2},
  "adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 7, "zeroConfig": false,
                "deviceName": "{00000000-0000-0000-0000-0000000BE001}"}],
  "networks": [{"ssid": "Lobby", "bssid": "02:10:00:00:00:01", "channel": 6, "rssi": -52}]})";

struct Computer {
    Computer() {
        char pattern[] = "/tmp/poll-cycle-bench-XXXXXX";
        directory = ::mkdtemp(pattern);
        ParsedScenario parsed = ParseScenario(kScenario);
        ComputerOptions options;
        options.stateDirectory = directory;
        computer = std::move(SimComputer::Create(*parsed.scenario, options).computer);
        services = std::move(
            ComputerServices::Create(*computer, directory, {{"Ferrox5", &Ferrox5DriverEntry}})
                .services);
        kernel = std::make_unique<simhost::IoManagerEndpoint>(computer->GetKernel());
        system = std::make_shared<simhost::ComputerEndpoint>(*services, directory);
        connection = simhost::ConnectInProcess(
            *kernel, iowindow::IoWindow::ForProcess()->shared_from_this(), 0, {}, nullptr, system);
        channel = std::make_unique<win32::DeviceChannelScope>(connection);
    }
    ~Computer() {
        if (connection) {
            connection->Close();  // before the computer goes
        }
        channel.reset();
        connection.reset();
        system.reset();
        kernel.reset();
        services.reset();
        computer.reset();
        RegistrySetDatabasePath(nullptr);
        std::error_code ignored;
        std::filesystem::remove_all(directory, ignored);
    }

    std::string directory;
    std::unique_ptr<SimComputer> computer;
    std::unique_ptr<ComputerServices> services;
    std::unique_ptr<simhost::IoManagerEndpoint> kernel;
    std::shared_ptr<simhost::ComputerEndpoint> system;
    std::shared_ptr<simclient::Connection> connection;
    std::unique_ptr<win32::DeviceChannelScope> channel;
};

ULONGLONG TraceLength(SimComputer& computer) {
    const TraceSnapshot all = computer.TraceSnapshotOf();
    return all.entries.empty() ? 0 : all.entries.back().sequence;
}

// The slot as OpenSlot leaves an AX10, without a poll thread of its own: the benchmark's loop is
// the only one polling.
void BM_PollCycleAssociatedAx10(benchmark::State& state) {
    Computer computer;
    InitializeAdapterSlots();
    AdapterSlot& slot = AdapterSlots[0];
    const W32N_HANDLE adapter = W32N_OpenAdapterA((std::string("\\Device\\") + kDevice).c_str());
    {
        SlotLock hold(slot);
        slot.state.open = 1;
        slot.state.handle = adapter;
        slot.state.adapterId = AdapterIdAX10;
        slot.state.radioSwitch = 0;
        slot.state.radioOff = 0;
    }
    // Association takes the adapter's scan and attempt (under 2 s of real time).
    BYTE bssid[6];
    for (int wait = 0; wait < 1000 && NdisQueryBuffer(adapter, OID_802_11_BSSID, bssid, 6) != 0;
         ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    PollAdapterOnce(slot);
    if (slot.Copy().associated != 1) {
        state.SkipWithError("the adapter did not associate");
    }

    const ULONGLONG before = TraceLength(*computer.computer);
    for (auto _ : state) {
        PollAdapterOnce(slot);
    }
    const double requests = static_cast<double>(TraceLength(*computer.computer) - before);
    state.counters["requests_per_cycle"] =
        benchmark::Counter(requests / static_cast<double>(state.iterations()));
    state.counters["associated"] = slot.Copy().associated;

    W32N_CloseAdapter(adapter);
    DeleteAdapterSlotLocks();
}
BENCHMARK(BM_PollCycleAssociatedAx10)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace
