// A whole simulated computer in one object: its kernel (I/O manager and NDIS, with the
// scenario's NDIS and WDM versions), the radio world with the scenario's networks, the request
// trace, one miniport per adapter, and the registry those adapters' drivers read. Tests of every
// later layer build one from a scenario and drive it here; the daemon serves one and offers the
// same controls on its command line.
//
// Every thread of the computer follows the current clock: build it under the manual clock a
// test advances (and end it before that clock's scope ends). Destruction unplugs every adapter
// (protocols are unbound), ends the adapter threads and then the kernel (drivers unloaded).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "computer/computer_status.h"
#include "computer/sim_miniport.h"
#include "ddk/io_types.h"
#include "ddk/kernel.h"
#include "scenario/scenario.h"
#include "trace/request_trace.h"
#include "world/radio_world.h"

struct ComputerOptions {
    // The computer's state directory; the registry is its "registry.db". Empty: the registry
    // file the process already uses (the daemon chose it). The registry is one file per process,
    // so computers alive at the same time in one process must share it.
    std::string stateDirectory;
    // How long the requests of a "pend" adapter and every send wait on the clock before the
    // adapter thread completes them (pended opens and closes never wait: NDIS waits for them on
    // the plugging thread). 0: as soon as the thread runs, so a caller that waits for a
    // completion never needs the clock to move.
    SimTime pendDelay{0};
    size_t traceCapacity = kDefaultTraceCapacity;
    // Injected frames go no faster than the adapter's link carries them. false: as fast as the
    // adapter thread indicates them, for benchmarks of the indication path itself.
    bool paceInjection = true;
};

// The outcome of a control operation: a message for the person at the command line either way.
struct ControlResult {
    bool ok = false;
    std::string message;

    explicit operator bool() const { return ok; }
    static ControlResult Done(std::string message = {}) { return {true, std::move(message)}; }
    static ControlResult Failed(std::string message) { return {false, std::move(message)}; }
};

class SimComputer;

struct CreatedComputer {
    std::unique_ptr<SimComputer> computer;
    std::string error;  // why it could not be built

    explicit operator bool() const { return computer != nullptr; }
};

class SimComputer {
  public:
    // Seeds the registry (only what is absent), builds the kernel, the air and the adapters,
    // and plugs the adapters the scenario has plugged, each reading its stored parameters.
    static CreatedComputer Create(const Scenario& scenario, ComputerOptions options = {});
    ~SimComputer();
    SimComputer(const SimComputer&) = delete;
    SimComputer& operator=(const SimComputer&) = delete;

    const Scenario& GetScenario() const { return scenario; }
    Kernel& GetKernel() { return *kernel; }
    RadioWorld& World() { return world; }
    RequestTrace& Trace() { return trace; }
    const std::string& RegistryPath() const { return registryPath; }

    // Moves the manual clock the computer runs on (the current one), letting every adapter
    // thread do what falls due; RunUntilIdle lets them finish what they have without moving it.
    // False on the real clock, or when the clock's watchdog found a thread that never idles.
    bool Advance(SimTime duration);
    bool RunUntilIdle();

    // Loads a driver into this computer's kernel and calls its DriverEntry, as the service
    // manager does when the driver's service starts.
    NTSTATUS LoadDriver(std::u16string_view serviceName, PDRIVER_INITIALIZE driverEntry,
                        PDRIVER_OBJECT* driverObject = nullptr);

    // Adapters are named by their device name ("{GUID}", also with "\Device\" before it, any
    // letter case) or by their MAC address ("00:0A:1B:2C:3D:4E" or with '-').
    SimMiniport* FindAdapter(std::string_view adapter);
    std::vector<SimMiniport*> Adapters();

    // Plugging reads the adapter's stored parameters from its registry key, as its driver does
    // when it starts (also when it is enabled again through the device manager).
    ControlResult Plug(std::string_view adapter);
    ControlResult Unplug(std::string_view adapter);

    // The scenario's networks in the air, told apart by BSSID.
    ControlResult AddNetwork(const ScenarioNetwork& network);
    ControlResult RemoveNetwork(std::string_view bssid);
    ControlResult SetNetwork(const ScenarioNetwork& network);
    // The signal of a network, named by its BSSID or by an adapter associated with it.
    ControlResult SetSignal(std::string_view adapterOrBssid, LONG rssiDbm);
    // Moves the switch on the adapter's case (only an adapter that has one).
    ControlResult SetHardwareRadioOff(std::string_view adapter, bool off);
    // Replays the Ethernet frames of a classic pcap file into the adapter, in order. Records
    // that are not a whole frame of 14 to 1514 bytes are skipped and counted in the message.
    // The file's frames go no faster than the adapter's link carries them; with `timestamps`
    // also no sooner than the file's spacing says.
    ControlResult Inject(std::string_view adapter, const std::string& pcapPath,
                         bool timestamps = false);

    // The trace; the filter's adapter may be given in any of the forms above.
    TraceSnapshot TraceSnapshotOf(TraceFilter filter = {}) const;
    void ClearTrace() { trace.Clear(); }

    ComputerStatus Status();

  private:
    SimComputer(const Scenario& scenario, const ComputerOptions& options, std::string registryPath);
    std::string Build();
    const ScenarioAdapter& ScenarioOf(const SimMiniport& adapter) const;
    SimMiniport* FindAdapterConst(std::string_view adapter) const;

    const Scenario scenario;
    const ComputerOptions options;
    const std::string registryPath;
    std::unique_ptr<Kernel> kernel;
    RadioWorld world;
    RequestTrace trace;
    // In the scenario's order, one per scenario adapter.
    std::vector<std::shared_ptr<SimMiniport>> adapters;
};
