// The control interface's commands as the computer carries them out: the status report (text or
// JSON, docs/control.md), plugging, the networks in the air, signals, the request trace, frame
// injection and the scenario in use.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <nlohmann/json.hpp>

#include "scenario/scenario_values.h"
#include "service_seed.h"
#include "simhost/daemon/computer_endpoint.h"

namespace simhost {

using namespace transport;
using nlohmann::json;

namespace {

std::pair<bool, std::string> Said(const ControlResult& result) {
    return {result.ok, result.message};
}

const char* StateName(DWORD state) {
    switch (state) {
        case SERVICE_RUNNING:
            return "running";
        case SERVICE_START_PENDING:
            return "start pending";
        case SERVICE_STOP_PENDING:
            return "stop pending";
        default:
            return "stopped";
    }
}

// The start type indexes the table directly: 2 gives "auto", while 5 and above give "unknown"
// instead of reading past the end.
const char* StartName(DWORD start) {
    static const char* const kNames[] = {"boot", "system", "auto", "demand", "disabled"};
    return start < 5 ? kNames[start] : "unknown";
}

std::string Hex8(ULONG value) {
    char text[16];
    // "0x", eight digits and the terminator take 11 of the 16 bytes; 0x1F comes out as
    // "0x0000001F".
    std::snprintf(text, sizeof text, "0x%08X", value);
    return text;
}

// What the person typed for a network, checked by the scenario file's own rules: the network
// goes into a copy of the computer's scenario, which is read back as a whole.
std::optional<ScenarioNetwork> ReadNetwork(const Scenario& scenario, const json& fields,
                                           std::string& error) {
    json document = json::parse(ScenarioToJson(scenario));
    // Replaces the computer's own networks, so the typed one is always entry 0. The error prefix
    // below and the use of front() both rest on that.
    document["networks"] = json::array({fields});
    ParsedScenario parsed = ParseScenario(document.dump());
    if (!parsed) {
        error = parsed.error;
        const std::string prefix = "networks[0]";
        // The person typed a single network and knows of no list, so an error that starts
        // "networks[0].channel" is made to start "network.channel".
        if (error.compare(0, prefix.size(), prefix) == 0) {
            error = "network" + error.substr(prefix.size());
        }
        return std::nullopt;
    }
    return parsed.scenario->networks.front();
}

// Goes through the scenario writer with a copy that holds this network alone, so the field names
// are those ReadNetwork parses and entry 0 is the one wanted.
json NetworkAsJson(const Scenario& scenario, const ScenarioNetwork& network) {
    Scenario alone = scenario;
    alone.networks = {network};
    return json::parse(ScenarioToJson(alone))["networks"][0];
}

}  // namespace

// The command runs under `controlMutex`, but the answer is built outside it, from the local copy.
// An output of 30000 bytes leaves here as its total size and the first 12288 bytes; ControlMore at
// 12288 and 24576 brings the remaining 12288 and 5424.
template <class Command>
Frame ComputerEndpoint::ControlOutput(ULONG owner, std::uint32_t sequence, Command&& command) {
    std::pair<bool, std::string> output;
    {
        std::lock_guard lock(controlMutex);
        output = command();
    }
    // Built before the output is moved into `outputs` below, since the move would leave nothing to
    // take the size and first page from.
    ControlAnswer answer{static_cast<std::uint8_t>(output.first ? 1 : 0),
                         static_cast<std::uint32_t>(output.second.size()),
                         output.second.substr(0, kControlPageBytes)};
    if (output.second.size() > kControlPageBytes) {
        std::lock_guard lock(outputsMutex);
        // Each connection keeps one output: the next long one replaces it.
        outputs[owner] = std::move(output);
    }
    return Encode(sequence, answer);
}

// Reading does not use up the kept output, so a page can be asked for again. A connection with
// nothing kept gets a failed answer of size 0.
Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ControlMore& request) {
    std::lock_guard lock(outputsMutex);
    auto found = outputs.find(owner);
    if (found == outputs.end()) {
        return Encode(sequence, ControlAnswer{0, 0, ""});
    }
    const std::string& text = found->second.second;
    // substr throws when the start lies beyond the end; clamped to the size, it yields an empty
    // page instead.
    const std::size_t first = std::min<std::size_t>(request.first, text.size());
    return Encode(sequence, ControlAnswer{static_cast<std::uint8_t>(found->second.first ? 1 : 0),
                                          static_cast<std::uint32_t>(text.size()),
                                          text.substr(first, kControlPageBytes)});
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ShowStatus& request) {
    return ControlOutput(owner, sequence, [&] {
        return std::pair<bool, std::string>{true, StatusText(request.json != 0)};
    });
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const PlugAdapter& request) {
    return ControlOutput(owner, sequence, [&] {
        return Said(request.plugged != 0 ? services.Plug(request.adapter)
                                         : services.Unplug(request.adapter));
    });
}

// The request type needs its namespace here, because inside the class the plain name means the
// member function ChangeNetwork.
Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence,
                               const transport::ChangeNetwork& request) {
    return ControlOutput(owner, sequence, [&] { return ChangeNetwork(request); });
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const SetSignal& request) {
    return ControlOutput(owner, sequence,
                         [&] { return Said(computer.SetSignal(request.target, request.rssi)); });
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ShowTrace& request) {
    return ControlOutput(owner, sequence, [&] { return Trace(request); });
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const InjectFrames& request) {
    return ControlOutput(owner, sequence, [&] {
        return Said(computer.Inject(request.adapter, request.path, request.timestamps != 0));
    });
}

Frame ComputerEndpoint::Answer(ULONG owner, std::uint32_t sequence, const ShowScenario&) {
    return ControlOutput(owner, sequence, [&] {
        return std::pair<bool, std::string>{true, ScenarioToJson(computer.GetScenario())};
    });
}

// Joins three sources by adapter name: the computer's status, the device records and the service
// list. Each is fetched once up front, so the whole report is written from the same copies.
std::string ComputerEndpoint::StatusText(bool asJson) {
    const ComputerStatus status = computer.Status();
    std::vector<DeviceRecord> devices = services.Devices().Devices();
    // The pointer leads into the local `devices`, which must stay unchanged while it is in use.
    // Null means the adapter has no device record.
    const auto deviceOf = [&](const std::string& name) -> const DeviceRecord* {
        for (const DeviceRecord& device : devices) {
            if (device.deviceName == name) {
                return &device;
            }
        }
        return nullptr;
    };
    const auto managed = [&](const std::string& name) {
        return services.ZeroConfig().IsManaging(name) || services.Wlan().IsManaging(name);
    };
    const std::vector<ServiceSnapshot> running = services.Services().Services();
    if (asJson) {
        json document = json::parse(ComputerStatusToJson(status));
        document["computer"] = json{{"directory", directory}, {"pid", ::getpid()}};
        for (json& adapter : document["adapters"]) {
            const std::string name = adapter["name"];
            const DeviceRecord* device = deviceOf(name);
            // An adapter without a device record counts as unplugged but enabled. The text form
            // agrees: it prints "unplugged" and adds "disabled" only when a record says so.
            adapter["plugged"] = device != nullptr && device->present;
            adapter["enabled"] = device == nullptr || device->enabled;
            adapter["managedBySystem"] = managed(name);
        }
        json list = json::array();
        for (const ServiceSnapshot& service : running) {
            list.push_back(
                {{"name", service.config.name},
                 {"type", service.config.type == SERVICE_KERNEL_DRIVER ? "kernel" : "win32"},
                 {"start", StartName(service.config.start)},
                 {"state", StateName(service.state)}});
        }
        document["services"] = list;
        // By default dump throws on a string that is not valid UTF-8. With `replace` such bytes
        // become the replacement character, and the report still goes out.
        return document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    }
    std::string text = "computer " + directory + ": " + status.os.name;
    if (!status.os.csdVersion.empty()) {
        text += " (" + status.os.csdVersion + ")";
    }
    text += "\nadapters:\n";
    for (const AdapterReport& adapter : status.adapters) {
        const DeviceRecord* device = deviceOf(adapter.name);
        text += "  " + adapter.name + "  " + scenario_file::ModelInfoOf(adapter.model).name + "  " +
                scenario_file::FormatMacAddress(adapter.mac);
        text += device != nullptr && device->present ? "  plugged" : "  unplugged";
        if (device != nullptr && !device->enabled) {
            text += ", disabled";
        }
        // This flag comes from the computer's status, whereas the word "plugged" above comes from
        // the device record. Radio and association are printed only when the status has the
        // adapter plugged.
        if (adapter.plugged) {
            text += adapter.radio ? ", radio on" : ", radio off";
            if (adapter.associated) {
                // `bssid` and `rssi` are dereferenced unchecked, so an associated adapter must
                // have both set.
                text += ", associated with \"" + scenario_file::EscapedText(adapter.ssid) + "\" " +
                        scenario_file::FormatMacAddress(*adapter.bssid) + " channel " +
                        std::to_string(adapter.channel) + " " + std::to_string(*adapter.rssi) +
                        " dBm";
            } else {
                text += ", not associated";
            }
        }
        if (managed(adapter.name)) {
            text += ", managed by the system's wireless service";
        }
        text += "\n";
    }
    text += "networks:\n";
    for (const ScenarioNetwork& network : status.networks) {
        text += "  \"" + scenario_file::EscapedText(network.ssid) + "\"  " +
                scenario_file::FormatMacAddress(network.bssid) + "  channel " +
                std::to_string(network.channel) + "  " + std::to_string(network.rssi) + " dBm  " +
                (network.privacy ? "WEP" : "open") + "  " + scenario_file::ModeName(network.mode) +
                "\n";
    }
    text += "services:\n";
    for (const ServiceSnapshot& service : running) {
        text += "  " + service.config.name + "  " + StateName(service.state) + "\n";
    }
    return text;
}

// Remove needs only the BSSID, Add takes the typed fields as a whole network, and Set lays them
// over the current one. Add and Set both pass through ReadNetwork, so a network that breaks the
// scenario rules never reaches the computer.
std::pair<bool, std::string> ComputerEndpoint::ChangeNetwork(
    const transport::ChangeNetwork& change) {
    const Scenario& scenario = computer.GetScenario();
    // Handled before the fields are parsed, so a removal may leave them empty.
    if (change.change == static_cast<std::uint32_t>(NetworkChange::Remove)) {
        return Said(computer.RemoveNetwork(change.bssid));
    }
    // With exceptions turned off, malformed text gives a discarded value. That is no object
    // either, so it gets the same message as an array or a number.
    json fields = json::parse(change.fields, nullptr, false);
    if (!fields.is_object()) {
        return {false, "the network's fields are not a JSON object"};
    }
    std::string error;
    if (change.change == static_cast<std::uint32_t>(NetworkChange::Add)) {
        std::optional<ScenarioNetwork> network = ReadNetwork(scenario, fields, error);
        return network ? Said(computer.AddNetwork(*network)) : std::make_pair(false, error);
    }
    if (change.change != static_cast<std::uint32_t>(NetworkChange::Set)) {
        return {false, "unknown network change"};
    }
    std::optional<MacAddress> bssid = scenario_file::ParseMacAddress(change.bssid);
    const ScenarioNetwork* current = nullptr;
    // `current` will point into this copy, so it has to live until the merge is done.
    const ComputerStatus status = computer.Status();
    for (const ScenarioNetwork& network : status.networks) {
        // A BSSID that does not parse matches no network, and so ends in the "no network" answer
        // below.
        if (bssid && network.bssid == *bssid) {
            current = &network;
        }
    }
    if (current == nullptr) {
        return {false, "no network with BSSID " + change.bssid};
    }
    // The given fields replace the network's; what follows from a replaced one (the rates of
    // another band or mode, the key of a network made open) is worked out again.
    json merged = NetworkAsJson(scenario, *current);
    // Channel, frequency and rates depend on each other, so a stale one could contradict a new
    // one. Given only a mode, a network on channel 6 loses all three and gets channel 6 back;
    // given channel 11, it loses all three and the update below brings in 11.
    if (fields.contains("channel") || fields.contains("frequencyKhz") || fields.contains("mode")) {
        merged.erase("rates");
        merged.erase("channel");
        merged.erase("frequencyKhz");
        if (!fields.contains("channel") && !fields.contains("frequencyKhz")) {
            merged["channel"] = current->channel;
        }
    }
    // Drops only the stored value: an `atimWindow` typed along with the mode comes back in the
    // update and is judged by ReadNetwork.
    if (fields.contains("mode") && fields["mode"] == "infrastructure") {
        merged.erase("atimWindow");
    }
    // A key typed alone turns encryption on; an explicit `privacy` is left as typed.
    if (fields.contains("wepKey") && !fields.contains("privacy")) {
        merged["privacy"] = true;
    }
    // The stored key and authentication must not outlive the change to an open network. A key
    // typed together with `privacy` false still returns in the update, leaving ReadNetwork to
    // judge the pair.
    if (fields.contains("privacy") && fields["privacy"] == false) {
        merged.erase("wepKey");
        merged["authentication"] = "open";
    }
    if (fields.contains("ssid") || fields.contains("ssidHex")) {
        merged.erase("ssid");  // the old hex form would otherwise win over a new text
        merged.erase("ssidHex");
    }
    // Comes after the adjustments above, so what the person typed wins over the values filled in
    // there.
    merged.update(fields);
    // Set after the update, so a `bssid` among the typed fields cannot turn the change into one of
    // another network.
    merged["bssid"] = scenario_file::FormatMacAddress(current->bssid);
    std::optional<ScenarioNetwork> network = ReadNetwork(scenario, merged, error);
    return network ? Said(computer.SetNetwork(*network)) : std::make_pair(false, error);
}

std::pair<bool, std::string> ComputerEndpoint::Trace(const ShowTrace& request) {
    TraceFilter filter;
    if (!request.adapter.empty()) {
        // An unknown adapter is an error, so a mistyped name is not taken for an adapter without
        // requests. The process id is not checked, and 0 means no filter.
        if (computer.FindAdapter(request.adapter) == nullptr) {
            return {false, "no adapter \"" + request.adapter + "\""};
        }
        filter.adapter = request.adapter;
    }
    if (request.process != 0) {
        filter.processId = request.process;
    }
    // Taken before the clearing, so a request that clears the trace still shows what was in it.
    const TraceSnapshot snapshot = computer.TraceSnapshotOf(filter);
    if (request.clear != 0) {
        computer.ClearTrace();
    }
    if (request.json != 0) {
        return {true, TraceToJson(snapshot) + "\n"};
    }
    std::string text;
    for (const TraceEntry& entry : snapshot.entries) {
        // A system service's own request shows the service's name where a process's id goes.
        const std::string from =
            entry.service.empty() ? "pid " + std::to_string(entry.processId) : entry.service;
        char line[256];
        // Nanoseconds are divided by a million: 1500000 prints as 1.500 ms. The size bound cuts a
        // line with long names to 255 characters instead of overrunning the buffer.
        std::snprintf(line, sizeof line, "%6llu %10.3f ms  %-10s %s  %-5s %s  %u bytes  %s\n",
                      static_cast<unsigned long long>(entry.sequence),
                      static_cast<double>(entry.timeNs) / 1e6, from.c_str(), entry.adapter.c_str(),
                      entry.type == TraceRequestType::Query ? "query" : "set",
                      Hex8(entry.oid).c_str(), entry.length,
                      entry.pending ? "pending" : Hex8(static_cast<ULONG>(entry.status)).c_str());
        text += line;
    }
    // The text form needs this line to show that the list does not start at the first request;
    // with 3 dropped it ends in "(3 earlier requests dropped)".
    if (snapshot.dropped > 0) {
        // Appended piece by piece: GCC 12 at -O3 warns falsely (-Wrestrict) of "..." + string.
        text += '(';
        text += std::to_string(snapshot.dropped);
        text += " earlier requests dropped)\n";
    }
    return {true, text};
}

}  // namespace simhost
