// Writing a resolved scenario back as a scenario file: every field, in the order docs/scenario.md
// lists them, so `simhost scenario show` tells exactly what the computer runs with.
#include <cmath>

#include <nlohmann/json.hpp>

#include "scenario.h"
#include "scenario_faults.h"
#include "scenario_pci.h"
#include "scenario_values.h"

using nlohmann::ordered_json;
using namespace scenario_file;

namespace {

// platformId, major and minor are left out because ReadOs takes them from the variant that the
// name selects. An initializer list made up of pairs that begin with a string becomes a JSON
// object, and ordered_json keeps the pairs in the order written here.
ordered_json OsToJson(const ScenarioOs& os) {
    return {
        {"name", os.name},
        {"servicePack", os.servicePack},
        {"build", os.build},
        {"csdVersion", os.csdVersion},
        {"server", os.server},
        {"productType", os.productType},
        {"productSuite", os.productSuite},
        {"ndisRefuses50", os.ndisRefuses50},
        {"wdmMajor", os.wdmMajor},
        {"wdmMinor", os.wdmMinor},
        {"timeIncrement", os.timeIncrement},
    };
}

// Only parameters that are set get a key, so an unset one stays distinct from one set to empty
// text. Starting from object() makes the result {} rather than null when none is set.
ordered_json ParametersToJson(const ScenarioAdapterParameters& parameters) {
    ordered_json json = ordered_json::object();
    auto put = [&json](const char* name, const std::optional<std::string>& value) {
        if (value) {
            json[name] = *value;
        }
    };
    put("DesiredSSID", parameters.desiredSsid);
    put("Channel", parameters.channel);
    put("ConnectionRate", parameters.connectionRate);
    put("RadioControl", parameters.radioControl);
    // ReadParameters fills these three only for Windows CE.
    put("OperationMode", parameters.operationMode);
    put("FragThreshold", parameters.fragThreshold);
    put("RTSThreshold", parameters.rtsThreshold);
    return json;
}

// Writes resolved values, including those the file left to a default. An instance number that
// ReadAdapters handed out is thus fixed in the output and is not handed out afresh when that is
// read back. The version is joined as major.minor, the form ReadDriverVersion splits.
ordered_json AdapterToJson(const ScenarioAdapter& adapter) {
    return {
        {"model", ModelInfoOf(adapter.model).name},
        {"mac", FormatMacAddress(adapter.mac)},
        {"deviceName", adapter.deviceName},
        {"description", adapter.description},
        {"instance", adapter.instance},
        {"plugged", adapter.plugged},
        {"zone", adapter.zone},
        {"hardwareSwitch", adapter.hardwareSwitch},
        {"hardwareRadioOff", adapter.hardwareRadioOff},
        {"pend", adapter.pend},
        {"lookAhead", adapter.lookAhead},
        {"parameters", ParametersToJson(adapter.parameters)},
        {"driverVersion",
         std::to_string(adapter.driverMajor) + "." + std::to_string(adapter.driverMinor)},
        {"driverBuild", adapter.driverBuild},
        {"zeroConfig", adapter.zeroConfig},
        {"faults", FaultsToJson(adapter.faults)},
        {"ip",
         {{"dhcp", adapter.ip.dhcp},
          {"address", adapter.ip.address},
          {"mask", adapter.ip.mask},
          {"gateway", adapter.ip.gateway}}},
    };
}

ordered_json RatesToJson(const std::vector<BYTE>& rates) {
    ordered_json json = ordered_json::array();
    // A unit is half a Mbit/s: 22 is even and becomes the integer 11, while 11 is odd and becomes
    // 5.5.
    for (BYTE units : rates) {
        // Whole rates as integers, so the file reads 11 and 54 rather than 11.0 and 54.0.
        if (units % 2 == 0) {
            json.push_back(units / 2);
        } else {
            json.push_back(MbpsFromRateUnits(units));
        }
    }
    return json;
}

ordered_json NetworkToJson(const ScenarioNetwork& network) {
    ordered_json json = {{"ssid", network.ssid}};
    // JSON text cannot carry bytes that are not UTF-8, so the exact SSID goes into ssidHex, which
    // ReadNetwork takes in preference to ssid when both are there.
    if (!IsUtf8(network.ssid)) {
        json["ssidHex"] = FormatHex({network.ssid.begin(), network.ssid.end()});
    }
    json["bssid"] = FormatMacAddress(network.bssid);
    // The channel position is written even when the file gave frequencyKhz instead.
    json["channel"] = network.channel;
    json["rssi"] = network.rssi;
    json["privacy"] = network.privacy;
    // No key means no field, since an empty text is not a valid key length. Hex doubles the
    // length, so keys of 5, 13 or 29 bytes become 10, 26 or 58 digits, which the parser accepts.
    if (!network.wepKey.empty()) {
        json["wepKey"] = FormatHex(network.wepKey);
    }
    json["authentication"] = AuthName(network.authentication);
    json["mode"] = ModeName(network.mode);
    json["rates"] = RatesToJson(network.rates);
    json["beaconPeriod"] = network.beaconPeriod;
    json["atimWindow"] = network.atimWindow;
    return json;
}

}  // namespace

// Returns an empty string when building or dumping the JSON throws. A successful result is never
// empty, because it holds at least the outer object and the final newline.
std::string ScenarioToJson(const Scenario& scenario) {
    try {
        ordered_json json = ordered_json::object();
        if (!scenario.comment.empty()) {
            json["comment"] = scenario.comment;
        }
        json["os"] = OsToJson(scenario.os);
        json["user"] = {{"name", scenario.user.name},
                        {"administrator", scenario.user.administrator}};
        json["adapters"] = ordered_json::array();
        for (const ScenarioAdapter& adapter : scenario.adapters) {
            json["adapters"].push_back(AdapterToJson(adapter));
        }
        json["networks"] = ordered_json::array();
        for (const ScenarioNetwork& network : scenario.networks) {
            json["networks"].push_back(NetworkToJson(network));
        }
        // Setting the array before the loop writes an empty list as []. For files and services
        // this matters: when the key is missing, ReadFiles and ReadServices fill in the defaults
        // of the OS, while [] means there are none.
        json["files"] = ordered_json::array();
        for (const ScenarioFile& file : scenario.files) {
            json["files"].push_back(
                {{"name", file.name}, {"location", LocationName(file.location)}});
        }
        json["services"] = ordered_json::array();
        for (const ScenarioService& service : scenario.services) {
            ordered_json entry = {{"name", service.name},
                                  {"type", ServiceTypeName(service.type)},
                                  {"start", ServiceStartName(service.start)},
                                  {"running", service.running}};
            if (!service.imagePath.empty()) {
                entry["imagePath"] = service.imagePath;
            }
            // Null is written out rather than dropping the key, because ReadSharedDlls gives
            // ferrox4 and ferrox5 a count of 1 when the key is missing.
            entry["sharedDlls"] =
                service.sharedDlls ? ordered_json(*service.sharedDlls) : ordered_json(nullptr);
            json["services"].push_back(std::move(entry));
        }
        if (!scenario.pci.empty()) {
            json["pci"] = PciFunctionsToJson(scenario.pci);
        }
        json["run"] = ordered_json::array();
        for (const ScenarioRunEntry& entry : scenario.run) {
            json["run"].push_back({{"name", entry.name}, {"command", entry.command}});
        }
        json["logon"] = scenario.logon;
        // Left out when unset, which ReadShell reads back as unset.
        if (scenario.shell.openResult) {
            json["shell"] = {{"openResult", *scenario.shell.openResult}};
        }
        // An SSID may hold bytes that are no UTF-8; they are written replaced rather than
        // failing the whole dump.
        return json.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
    } catch (const std::exception&) {
        return {};
    }
}
