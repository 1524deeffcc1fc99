// The IP helper's adapter list: each present adapter with its scenario's IP configuration. The
// address is the adapter's only while it is associated (a wired adapter: while plugged); before
// that it is "0.0.0.0", as a station has no address until its network gives it one.
#include <cstdio>
#include <string>

#include "simhost/daemon/computer_endpoint.h"

namespace simhost {

namespace {

constexpr const char* kNoAddress = "0.0.0.0";

}  // namespace

transport::Frame ComputerEndpoint::Answer(ULONG, std::uint32_t sequence,
                                          const transport::GetAdaptersInfo&) {
    const ComputerStatus status = computer.Status();
    const std::vector<ScenarioAdapter>& adapters = computer.GetScenario().adapters;
    std::string text;
    for (size_t i = 0; i < adapters.size(); ++i) {
        const ScenarioAdapter& adapter = adapters[i];
        const AdapterReport* report = nullptr;
        for (const AdapterReport& candidate : status.adapters) {
            report = candidate.name == adapter.deviceName ? &candidate : report;
        }
        if (report == nullptr || !report->plugged) {
            continue;
        }
        const bool linked =
            report->associated || (adapter.model == ScenarioModel::Ethernet && report->plugged);
        char mac[13];
        std::snprintf(mac, sizeof mac, "%02X%02X%02X%02X%02X%02X", adapter.mac[0], adapter.mac[1],
                      adapter.mac[2], adapter.mac[3], adapter.mac[4], adapter.mac[5]);
        text += adapter.deviceName + "\t" + adapter.description + "\t" + mac + "\t" +
                std::to_string(i + 1) + "\t" + (adapter.ip.dhcp ? "1" : "0") + "\t" +
                (linked ? adapter.ip.address : kNoAddress) + "\t" +
                (linked ? adapter.ip.mask : kNoAddress) + "\t" +
                (linked ? adapter.ip.gateway : kNoAddress) + "\n";
    }
    return Encode(sequence, transport::ServiceAnswer{ERROR_SUCCESS, 0, text});
}

}  // namespace simhost
