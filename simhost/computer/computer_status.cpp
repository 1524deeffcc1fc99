/*
 * Turns a computer's status into indented JSON text. The helpers build one object for the
 * operating system, each adapter and each network, and ComputerStatusToJson gathers them into a
 * single document and prints it. SSIDs go into the objects as raw bytes; the JSON library checks
 * them for UTF-8 only when the text is printed.
 */
#include "computer/computer_status.h"

#include <nlohmann/json.hpp>

#include "scenario/scenario_values.h"

namespace {

using nlohmann::json;

// An SSID that is no UTF-8 keeps its exact bytes beside the text (docs/control.md).
void PutSsidHex(json& entry, const std::string& ssid) {
    // A valid SSID gets no ssidHex key, so the key's presence tells a reader that the printed text
    // has lost something. A lone byte E9, for example, prints as U+FFFD, and only the hex form
    // still shows what it was.
    if (!scenario_file::IsUtf8(ssid)) {
        entry["ssidHex"] = scenario_file::FormatHex({ssid.begin(), ssid.end()});
    }
}

json OsJson(const ScenarioOs& os) {
    return json{{"name", os.name},
                {"platformId", os.platformId},
                {"major", os.major},
                {"minor", os.minor},
                {"build", os.build},
                {"servicePack", os.servicePack},
                {"csdVersion", os.csdVersion},
                {"server", os.server}};
}

json AdapterJson(const AdapterReport& adapter) {
    using scenario_file::FormatMacAddress;
    json entry{{"name", adapter.name},
               {"model", scenario_file::ModelInfoOf(adapter.model).name},
               {"mac", FormatMacAddress(adapter.mac)},
               {"description", adapter.description},
               {"instance", adapter.instance},
               {"plugged", adapter.plugged},
               {"radio", adapter.radio},
               {"hardwareSwitch", adapter.hardwareSwitch},
               {"associated", adapter.associated},
               {"accessPoint", adapter.accessPoint},
               {"ssid", adapter.ssid}};
    PutSsidHex(entry, adapter.ssid);
    // Values that do not apply are written as null instead of being left out, so every adapter has
    // the same keys. For the channel, 0 is the mark for none.
    entry["bssid"] = adapter.bssid ? json(FormatMacAddress(*adapter.bssid)) : json(nullptr);
    entry["channel"] = adapter.channel != 0 ? json(adapter.channel) : json(nullptr);
    entry["rssi"] = adapter.rssi ? json(*adapter.rssi) : json(nullptr);
    return entry;
}

json NetworkJson(const ScenarioNetwork& network) {
    json entry{{"ssid", network.ssid},
               {"bssid", scenario_file::FormatMacAddress(network.bssid)},
               {"channel", network.channel},
               {"rssi", network.rssi},
               {"privacy", network.privacy},
               {"authentication", scenario_file::AuthName(network.authentication)},
               {"mode", scenario_file::ModeName(network.mode)}};
    PutSsidHex(entry, network.ssid);
    return entry;
}

}  // namespace

std::string ComputerStatusToJson(const ComputerStatus& status) {
    // Made an array explicitly because a default json value is null: a computer without adapters
    // then prints [] and not null.
    json adapters = json::array();
    for (const AdapterReport& adapter : status.adapters) {
        adapters.push_back(AdapterJson(adapter));
    }
    json networks = json::array();
    for (const ScenarioNetwork& network : status.networks) {
        networks.push_back(NetworkJson(network));
    }
    json document{{"os", OsJson(status.os)}, {"adapters", adapters}, {"networks", networks}};
    // SSIDs are bytes, not always UTF-8; what is not valid shows as U+FFFD rather than failing.
    return document.dump(2, ' ', false, json::error_handler_t::replace);
}
