// The control operations of a simulated computer: plugging, the networks in the air, signals,
// the hardware radio switch, frame injection and the status report.
#include <optional>

#include "computer/pcap_reader.h"
#include "computer/registry_seed.h"
#include "computer/regular_file.h"
#include "computer/scenario_convert.h"
#include "computer/sim_computer.h"
#include "scenario/scenario_values.h"
#include "win32/clock.h"

namespace {

// Inject keeps frames from kMinFrame to kMaxFrame bytes, both included. Its message spells the
// numbers out and has to follow a change here.
constexpr size_t kMinFrame = 14;
constexpr size_t kMaxFrame = 1514;
// The signals a scenario may give a network.
constexpr LONG kMinRssi = -110;
// Both ends are allowed: SetSignal accepts -10 and refuses -9.
constexpr LONG kMaxRssi = -10;

// The time of the win32 layer's current clock, which the adapter models are asked to report
// against.
SimTime Now() {
    return win32::CurrentClock().Now();
}

ControlResult NoSuchAdapter(std::string_view adapter) {
    return ControlResult::Failed("no adapter \"" + std::string(adapter) + "\"");
}

std::string Quoted(const std::string& name) {
    return "\"" + name + "\"";
}

}  // namespace

// Finds the adapter, refuses one already plugged, then starts it with its stored parameters. The
// state is tested first so that a false from the adapter's Plug can be reported as a failed
// registration.
ControlResult SimComputer::Plug(std::string_view name) {
    SimMiniport* adapter = FindAdapter(name);
    if (adapter == nullptr) {
        return NoSuchAdapter(name);
    }
    if (adapter->Plugged()) {
        return ControlResult::Failed("adapter " + Quoted(adapter->Config().deviceName) +
                                     " is already plugged");
    }
    // The driver reads its parameters as it starts, so what the utility wrote takes effect.
    const StoredParameters stored = ReadStoredParameters(scenario.os, ScenarioOf(*adapter));
    if (!adapter->Plug(stored)) {
        return ControlResult::Failed("adapter " + Quoted(adapter->Config().deviceName) +
                                     " could not be registered with NDIS");
    }
    return ControlResult::Done("plugged " + adapter->Config().deviceName);
}

ControlResult SimComputer::Unplug(std::string_view name) {
    SimMiniport* adapter = FindAdapter(name);
    if (adapter == nullptr) {
        return NoSuchAdapter(name);
    }
    // Here the adapter's own result is enough: false is reported as not being plugged, so no test
    // is needed beforehand.
    if (!adapter->Unplug()) {
        return ControlResult::Failed("adapter " + Quoted(adapter->Config().deviceName) +
                                     " is not plugged");
    }
    return ControlResult::Done("unplugged " + adapter->Config().deviceName);
}

// A BSSID identifies a network in the other operations, so it has to be unique among the networks
// and differ from the adapters' addresses. Both tests come before the world is touched, and a
// refusal changes nothing.
ControlResult SimComputer::AddNetwork(const ScenarioNetwork& network) {
    const std::string bssid = scenario_file::FormatMacAddress(network.bssid);
    for (const NetworkConfig& present : world.ScenarioNetworks()) {
        if (present.bssid == network.bssid) {
            return ControlResult::Failed("a network with BSSID " + bssid + " is already there");
        }
    }
    // A station never hears its own address as another's beacon: an access point or cell with
    // an adapter's MAC would make that adapter talk to itself.
    for (const auto& adapter : adapters) {
        // Unplugged adapters are compared too, since one may be plugged in later while the network
        // is still there.
        if (adapter->Config().mac == network.bssid) {
            return ControlResult::Failed("BSSID " + bssid + " is the MAC address of adapter " +
                                         Quoted(adapter->Config().deviceName));
        }
    }
    // The world has the last word on the rest of the configuration.
    if (!world.AddNetwork(ToNetworkConfig(network))) {
        return ControlResult::Failed("network " + bssid + " is not one the air can carry");
    }
    return ControlResult::Done("added " + bssid);
}

ControlResult SimComputer::RemoveNetwork(std::string_view bssidText) {
    std::optional<MacAddress> bssid = scenario_file::ParseMacAddress(bssidText);
    if (!bssid) {
        return ControlResult::Failed("malformed BSSID \"" + std::string(bssidText) + "\"");
    }
    if (!world.RemoveNetwork(*bssid)) {
        // The messages format the parsed address instead of echoing the input, so they show one
        // spelling however it was typed.
        return ControlResult::Failed("no network with BSSID " +
                                     scenario_file::FormatMacAddress(*bssid));
    }
    return ControlResult::Done("removed " + scenario_file::FormatMacAddress(*bssid));
}

// Looks for the network first so that an unknown BSSID and a configuration the world refuses get
// different messages. The BSSID is the key and therefore cannot be changed here.
ControlResult SimComputer::SetNetwork(const ScenarioNetwork& network) {
    const std::string bssid = scenario_file::FormatMacAddress(network.bssid);
    bool present = false;
    for (const NetworkConfig& config : world.ScenarioNetworks()) {
        present = present || config.bssid == network.bssid;
    }
    if (!present) {
        return ControlResult::Failed("no network with BSSID " + bssid);
    }
    if (!world.SetNetwork(ToNetworkConfig(network))) {
        return ControlResult::Failed("network " + bssid + " is not one the air can carry");
    }
    return ControlResult::Done("changed " + bssid);
}

// Sets the level of a network, named by its BSSID or by an adapter associated with it. In the
// second case the change applies to the network, not to that adapter alone.
ControlResult SimComputer::SetSignal(std::string_view target, LONG rssiDbm) {
    // Tested before the target is looked up, so a bad level is reported even when the name is
    // wrong as well.
    if (rssiDbm < kMinRssi || rssiDbm > kMaxRssi) {
        return ControlResult::Failed("signal " + std::to_string(rssiDbm) + " dBm is outside " +
                                     std::to_string(kMinRssi) + " to " + std::to_string(kMaxRssi));
    }
    MacAddress bssid{};
    // Adapter names are tried first; a text that is both a name and a valid BSSID means the
    // adapter.
    if (SimMiniport* adapter = FindAdapter(target)) {
        const AdapterStatus status = adapter->Model().Status(Now());
        // Without an association there is no BSSID to take from the adapter's status.
        if (!adapter->Plugged() || !status.associated) {
            return ControlResult::Failed("adapter " + Quoted(adapter->Config().deviceName) +
                                         " is not associated");
        }
        bssid = status.bssid;
    } else if (std::optional<MacAddress> parsed = scenario_file::ParseMacAddress(target)) {
        bssid = *parsed;
    } else {
        return ControlResult::Failed("no adapter or BSSID \"" + std::string(target) + "\"");
    }
    // An address that parses may still belong to no network, which shows only here.
    if (!world.SetSignal(bssid, rssiDbm)) {
        return ControlResult::Failed("no network with BSSID " +
                                     scenario_file::FormatMacAddress(bssid));
    }
    return ControlResult::Done(scenario_file::FormatMacAddress(bssid) + " at " +
                               std::to_string(rssiDbm) + " dBm");
}

ControlResult SimComputer::SetHardwareRadioOff(std::string_view name, bool off) {
    SimMiniport* adapter = FindAdapter(name);
    if (adapter == nullptr) {
        return NoSuchAdapter(name);
    }
    // False is taken to mean that this adapter has no such switch.
    if (!adapter->SetHardwareRadioOff(off)) {
        return ControlResult::Failed("adapter " + Quoted(adapter->Config().deviceName) +
                                     " has no hardware radio switch");
    }
    return ControlResult::Done(std::string("hardware radio switch ") + (off ? "off" : "on"));
}

// Reads a capture file, keeps the frames that can be delivered and queues them on the adapter in
// file order. Unusable records are counted and reported rather than failing the whole file.
ControlResult SimComputer::Inject(std::string_view name, const std::string& pcapPath,
                                  bool timestamps) {
    SimMiniport* adapter = FindAdapter(name);
    if (adapter == nullptr) {
        return NoSuchAdapter(name);
    }
    // Runs under the control lock: the file is read without ever waiting on what it names.
    std::string error;
    // Nothing comes back when the file cannot be read within the size limit, and `error` then
    // holds the reason for the message.
    const std::optional<std::vector<BYTE>> bytes =
        ReadRegularFile(pcapPath, kMaxPcapFileSize, &error);
    if (!bytes) {
        return ControlResult::Failed(pcapPath + ": " + error);
    }
    PcapReadResult read = ReadPcap(*bytes);
    if (!read) {
        return ControlResult::Failed(pcapPath + ": " + read.error);
    }
    std::vector<std::vector<BYTE>> frames;
    std::vector<SimTime> offsets;  // from the first frame kept, when the file's spacing counts
    std::optional<ULONGLONG> firstStamp;
    size_t skipped = 0;
    for (PcapRecord& record : read.records) {
        // A capture may store only the beginning of a frame. One of 1400 bytes kept as 96 has
        // different lengths here and is skipped, as a cut frame is not what was on the network.
        const bool whole = record.data.size() == record.originalLength;
        if (!whole || record.data.size() < kMinFrame || record.data.size() > kMaxFrame) {
            ++skipped;
            continue;
        }
        if (timestamps) {
            // A time stamp earlier than the first frame's (a capture's clock stepping back)
            // holds nothing back.
            const ULONGLONG first = firstStamp.value_or(record.timestampNs);
            // Set by the first frame that is kept and unchanged afterwards, so skipped records at
            // the start of the file cause no delay.
            firstStamp = first;
            // Stamps of 1000, 1500 and 900 give offsets of 0, 500 and 0. The comparison comes
            // before the subtraction because the stamps are unsigned and 900 - 1000 would wrap to
            // a huge delay.
            offsets.push_back(record.timestampNs > first
                                  ? SimTime(static_cast<SimTime::rep>(record.timestampNs - first))
                                  : SimTime::zero());
        }
        // Moved last, since the length tests above still need the data. With `timestamps` set,
        // `frames` and `offsets` grow together and keep one offset for each frame.
        frames.push_back(std::move(record.data));
    }
    // Counted before the move below, after which the vector's size can no longer be relied on.
    const size_t count = frames.size();
    // Without `timestamps` the offsets are empty. A false result has two possible causes, and
    // Plugged tells which one to report.
    if (!adapter->QueueFrames(std::move(frames), std::move(offsets))) {
        return ControlResult::Failed(
            adapter->Plugged()
                ? "adapter " + Quoted(adapter->Config().deviceName) + " has too many frames queued"
                : "adapter " + Quoted(adapter->Config().deviceName) + " is not plugged");
    }
    std::string message = "injected " + std::to_string(count) + " frames";
    if (skipped > 0) {
        message += " (" + std::to_string(skipped) + " records skipped: not whole frames of 14 to " +
                   "1514 bytes)";
    }
    return ControlResult::Done(message);
}

// Takes a snapshot for the status report: what the scenario configured for each adapter, its live
// state when plugged, and the networks now in the world.
ComputerStatus SimComputer::Status() {
    ComputerStatus status;
    status.os = scenario.os;
    // Read once, so all adapters are described at the same moment.
    const SimTime now = Now();
    // One index serves both lists, so `adapters` and `scenario.adapters` have to keep the same
    // order.
    for (size_t i = 0; i < adapters.size(); ++i) {
        SimMiniport& adapter = *adapters[i];
        const ScenarioAdapter& configured = scenario.adapters[i];
        AdapterReport report;
        report.name = configured.deviceName;
        report.model = configured.model;
        report.mac = configured.mac;
        report.description = configured.description;
        report.instance = configured.instance;
        report.hardwareSwitch = configured.hardwareSwitch;
        report.plugged = adapter.Plugged();
        // An unplugged adapter keeps the report's default values for its radio and association.
        if (report.plugged) {
            const AdapterStatus model = adapter.Model().Status(now);
            report.radio = model.radioOn;
            report.associated = model.associated;
            report.accessPoint = model.accessPoint;
            // An adapter that beacons has a name and channel of its own without being associated;
            // the BSSID and signal below exist only with an association.
            if (model.associated || model.beaconing) {
                report.ssid.assign(model.ssid.begin(), model.ssid.end());
                report.channel = model.channelPosition;
            }
            if (model.associated) {
                report.bssid = model.bssid;
                report.rssi = model.rssiDbm;
            }
        }
        status.adapters.push_back(std::move(report));
    }
    // Taken from the world rather than the scenario, so networks added, changed or removed since
    // the start are shown as they are now.
    for (const NetworkConfig& network : world.ScenarioNetworks()) {
        status.networks.push_back(ToScenarioNetwork(network));
    }
    return status;
}
