// The computer `simhost serve` runs without a scenario file. default.json beside this file is
// the same computer written as a file; the tests keep the two in step.
#include "channel_table.h"
#include "os_variants.h"
#include "scenario.h"
#include "scenario_values.h"
using namespace scenario_file;

namespace {

// Filled in by hand rather than from the variant table, so these values have to agree with its
// "xp" row. The build stays 2600 with the service pack, as OsBuild adds the pack only for major
// version 6.
ScenarioOs WindowsXpSp2() {
    ScenarioOs os;
    os.name = "xp";
    os.platformId = kPlatformWin32Nt;
    os.major = 5;
    os.minor = 1;
    os.build = 2600;
    os.servicePack = 2;
    os.csdVersion = "Service Pack 2";
    os.productType = "WinNT";
    os.server = false;
    os.ndisRefuses50 = false;
    os.wdmMajor = 1;
    os.wdmMinor = 0x20;
    os.timeIncrement = 156250;
    return os;
}

ScenarioAdapter Ax10() {
    ScenarioAdapter adapter;
    adapter.model = ScenarioModel::AX10;
    adapter.mac = {0x00, 0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    adapter.deviceName = "{8C4E2A17-5B3D-4F60-9E21-7A0D3C5B1E48}";
    adapter.description = "Halvo AX10 Wireless LAN Adapter";
    adapter.instance = 7;
    adapter.plugged = true;
    // The values the adapter's installation creates, so the utility has them to keep in step.
    adapter.parameters.desiredSsid = "";
    adapter.parameters.channel = "6";
    adapter.parameters.connectionRate = "12";
    adapter.parameters.radioControl = "0";
    adapter.driverMajor = 2;
    adapter.driverMinor = 1;
    adapter.driverBuild = 15;
    // Agrees with ZeroConfigOnByDefault, which is true for version 5.1 from service pack 1.
    adapter.zeroConfig = true;
    // Derived from the MAC address, so mac must be set before this call.
    adapter.ip = DefaultAdapterIp(adapter.mac);
    return adapter;
}

// Gives an open infrastructure network without privacy; callers change the rest afterwards. The
// rates depend on channel and mode, so a changed mode needs them computed again.
ScenarioNetwork Network(const char* ssid, MacAddress bssid, ULONG channel, LONG rssi) {
    ScenarioNetwork network;
    network.ssid = ssid;
    network.bssid = bssid;
    network.channel = channel;
    network.rssi = rssi;
    network.rates = DefaultRates(channel, ScenarioNetworkMode::Infrastructure);
    return network;
}

}  // namespace

Scenario DefaultScenario() {
    Scenario scenario;
    scenario.comment =
        "The built-in computer: Windows XP SP2, one AX10 adapter, an open, a WEP-protected, a "
        "5 GHz and an ad hoc network.";
    scenario.os = WindowsXpSp2();
    scenario.user = {"Owner", true};
    scenario.adapters.push_back(Ax10());

    scenario.networks.push_back(Network("Lobby", {0x02, 0x10, 0, 0, 0, 0x01}, 6, -52));

    ScenarioNetwork office = Network("Office", {0x02, 0x10, 0, 0, 0, 0x02}, 11, -64);
    office.privacy = true;
    office.wepKey = {0x0A, 0x1B, 0x2C, 0x3D, 0x4E};
    office.authentication = ScenarioAuth::Shared;
    scenario.networks.push_back(office);

    // The channel field is a position in the channel table, so it is looked up from the frequency
    // in kHz, here 5.18 GHz.
    scenario.networks.push_back(
        Network("Lab5", {0x02, 0x10, 0, 0, 0, 0x03}, PositionFromFrequency(5180000), -70));

    ScenarioNetwork workshop = Network("Workshop", {0x02, 0x2B, 0x4C, 0x6D, 0x8E, 0x01}, 1, -75);
    workshop.mode = ScenarioNetworkMode::AdHoc;
    // Replaces the infrastructure rates that Network filled in.
    workshop.rates = DefaultRates(1, ScenarioNetworkMode::AdHoc);
    scenario.networks.push_back(workshop);

    // Both defaults are chosen by the system, so os must be complete by now. For XP the services
    // are Ferrox5 and WZC.
    scenario.files = DefaultFiles(scenario.os);
    scenario.services = DefaultServices(scenario.os);
    return scenario;
}
