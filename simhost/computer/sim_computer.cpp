/*
 * Builds a computer from a scenario, finds its adapters by name and takes it down again. Create
 * claims the process's registry file, constructs the object and runs Build, which seeds the
 * registry, fills the air, makes the adapters and then plugs them. The destructor goes the other
 * way and gives the claim back last. The claim is shared by all computers in the process; within
 * one computer, the adapter list runs parallel to the scenario's, and lookups rely on that.
 */
#include "computer/sim_computer.h"

#include <mutex>

#include "computer/registry_seed.h"
#include "computer/scenario_convert.h"
#include "ddk/io_manager.h"
#include "ddk/ndis_system.h"
#include "registry/registry.h"
#include "scenario/scenario_values.h"
#include "win32/clock.h"

namespace {

// The registry file is chosen for the whole process. Two computers alive at once on different
// files would each read the other's adapter keys, so the second one is refused instead.
struct RegistryClaims {
    std::mutex mutex;
    // Means something only while the count below is above zero; after the last release the old
    // path stays here but binds nobody.
    std::string path;
    int computers = 0;
};

RegistryClaims& Claims() {
    static RegistryClaims claims;
    return claims;
}

// Checking and counting happen under one lock, so two threads cannot both claim different files.
// Paths are compared as text: "a/registry.db" and "./a/registry.db" count as different. `error` is
// written only on refusal.
bool ClaimRegistry(const std::string& path, std::string* error) {
    RegistryClaims& claims = Claims();
    std::lock_guard lock(claims.mutex);
    if (claims.computers > 0 && claims.path != path) {
        *error = "another simulated computer in this process uses the registry " + claims.path +
                 "; computers alive at the same time share one registry file";
        return false;
    }
    claims.path = path;
    ++claims.computers;
    return true;
}

// Must run exactly once for each successful claim, or the count no longer tells when another file
// may be chosen.
void ReleaseRegistry() {
    RegistryClaims& claims = Claims();
    std::lock_guard lock(claims.mutex);
    --claims.computers;
}

// Folds ASCII letters only, independent of the locale; other bytes stay as they are.
char Lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) {
        return false;
    }
    for (size_t i = 0; i < a.size(); ++i) {
        if (Lower(a[i]) != Lower(b[i])) {
            return false;
        }
    }
    return true;
}

}  // namespace

CreatedComputer SimComputer::Create(const Scenario& scenario, ComputerOptions options) {
    CreatedComputer created;
    std::string path = options.stateDirectory.empty() ? RegistryGetDatabasePath()
                                                      : options.stateDirectory + "/registry.db";
    if (!ClaimRegistry(path, &created.error)) {
        return created;
    }
    if (!options.stateDirectory.empty()) {
        const LONG rc = RegistrySetDatabasePath(path.c_str());
        if (rc != ERROR_SUCCESS) {
            // No computer exists yet whose destructor would release the claim, so it is released
            // by hand.
            ReleaseRegistry();
            created.error =
                path + ": cannot use as the registry (error " + std::to_string(rc) + ")";
            return created;
        }
    }
    // From here the computer owns the claim and gives it back when it is destroyed.
    std::unique_ptr<SimComputer> computer(new SimComputer(scenario, options, std::move(path)));
    // When Build fails, the half-built computer is destroyed on return, and its destructor shuts
    // down what was made and releases the claim.
    created.error = computer->Build();
    if (created.error.empty()) {
        created.computer = std::move(computer);
    }
    return created;
}

SimComputer::SimComputer(const Scenario& scenario, const ComputerOptions& options,
                         std::string registryPath)
    : scenario(scenario),
      options(options),
      registryPath(std::move(registryPath)),
      kernel(std::make_unique<Kernel>(ToKernelSettings(scenario.os))),
      trace(options.traceCapacity) {
    NdisSystem::Of(*kernel).SetRefuseNdis50(scenario.os.ndisRefuses50);
}

// The registry comes first because plugging an adapter reads its stored parameters from there. The
// first failure ends the build, and its message carries the zero-based index: "networks[2]" is the
// third network.
std::string SimComputer::Build() {
    std::string error = SeedRegistry(scenario);
    if (!error.empty()) {
        return registryPath + ": " + error;
    }
    for (size_t i = 0; i < scenario.networks.size(); ++i) {
        if (!world.AddNetwork(ToNetworkConfig(scenario.networks[i]))) {
            return "networks[" + std::to_string(i) + "]: the air cannot carry this network";
        }
    }
    // Every adapter is made, plugged or not, so that adapters[i] belongs to scenario.adapters[i]
    // and an unplugged one can still be found by name later.
    for (const ScenarioAdapter& adapter : scenario.adapters) {
        adapters.push_back(std::make_shared<SimMiniport>(*kernel, world, trace,
                                                         ToAdapterConfig(adapter),
                                                         options.pendDelay, options.paceInjection));
    }
    for (size_t i = 0; i < scenario.adapters.size(); ++i) {
        if (!scenario.adapters[i].plugged) {
            continue;
        }
        ControlResult plugged = Plug(scenario.adapters[i].deviceName);
        if (!plugged) {
            return "adapters[" + std::to_string(i) + "]: " + plugged.message;
        }
    }
    return {};
}

SimComputer::~SimComputer() {
    {
        // The adapters hold on to this kernel, so all are shut down and dropped before it goes.
        // Doing it here rather than leaving it to the members' destructors keeps the teardown
        // inside the scope.
        KernelScope scope(*kernel);
        for (const auto& adapter : adapters) {
            adapter->Shutdown();
        }
        adapters.clear();
        kernel.reset();
    }
    // Released only after adapters and kernel are gone, so no other computer can switch the
    // registry file while they are still ending.
    ReleaseRegistry();
}

NTSTATUS SimComputer::LoadDriver(std::u16string_view serviceName, PDRIVER_INITIALIZE driverEntry,
                                 PDRIVER_OBJECT* driverObject) {
    KernelScope scope(*kernel);
    return kernel->Io().LoadDriver(serviceName, driverEntry, driverObject);
}

bool SimComputer::Advance(SimTime duration) {
    // Null on the real clock, which gives false. The local shared pointer keeps the clock alive
    // during the call.
    std::shared_ptr<win32::ManualClock> clock = win32::CurrentManualClock();
    return clock && clock->Advance(duration);
}

bool SimComputer::RunUntilIdle() {
    std::shared_ptr<win32::ManualClock> clock = win32::CurrentManualClock();
    return clock && clock->RunUntilIdle();
}

SimMiniport* SimComputer::FindAdapterConst(std::string_view name) const {
    // A name that parses as a MAC address is looked up only as one; without a match it is not
    // tried as a device name.
    if (std::optional<MacAddress> mac = scenario_file::ParseMacAddress(name)) {
        for (const auto& adapter : adapters) {
            if (adapter->Config().mac == *mac) {
                return adapter.get();
            }
        }
        return nullptr;
    }
    constexpr std::string_view kDevicePrefix = "\\Device\\";
    // The name must be longer than the prefix, so a bare "\Device\" is not cut down to an empty
    // name. "\device\{ABC}" becomes "{ABC}".
    if (name.size() > kDevicePrefix.size() &&
        EqualNoCase(name.substr(0, kDevicePrefix.size()), kDevicePrefix)) {
        name.remove_prefix(kDevicePrefix.size());
    }
    for (const auto& adapter : adapters) {
        if (EqualNoCase(adapter->Config().deviceName, name)) {
            return adapter.get();
        }
    }
    return nullptr;
}

SimMiniport* SimComputer::FindAdapter(std::string_view adapter) {
    return FindAdapterConst(adapter);
}

// The pointers are borrowed: the computer keeps ownership, and they come in the scenario's order.
std::vector<SimMiniport*> SimComputer::Adapters() {
    std::vector<SimMiniport*> result;
    for (const auto& adapter : adapters) {
        result.push_back(adapter.get());
    }
    return result;
}

const ScenarioAdapter& SimComputer::ScenarioOf(const SimMiniport& adapter) const {
    // Matches by address, then uses the same index in the scenario; reordering or erasing entries
    // of `adapters` would pair a miniport with the wrong description.
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (adapters[i].get() == &adapter) {
            return scenario.adapters[i];
        }
    }
    return scenario.adapters.front();  // every miniport was made from one of them
}

TraceSnapshot SimComputer::TraceSnapshotOf(TraceFilter filter) const {
    // The filter is a copy, so rewriting a MAC address or prefixed name to the configured device
    // name does not touch the caller's. A name that matches no adapter goes on unchanged.
    if (filter.adapter) {
        if (const SimMiniport* adapter = FindAdapterConst(*filter.adapter)) {
            filter.adapter = adapter->Config().deviceName;
        }
    }
    return trace.Snapshot(filter);
}
