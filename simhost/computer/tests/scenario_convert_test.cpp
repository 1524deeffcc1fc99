// The scenario's terms turned into the adapter model's and the radio world's.
#include <gtest/gtest.h>

#include "computer/scenario_convert.h"

namespace {

TEST(ScenarioConvert, AdapterModelsAndIdentity) {
    // Each scenario model is paired with its own adapter model, so a swapped or merged case in the
    // conversion fails here. A model added to the scenario needs a row of its own.
    const std::pair<ScenarioModel, AdapterModel> models[] = {
        {ScenarioModel::AX10, AdapterModel::AX10},
        {ScenarioModel::AX20, AdapterModel::AX20},
        {ScenarioModel::B11, AdapterModel::Kestrin11b},
        {ScenarioModel::Foreign, AdapterModel::ForeignWireless},
        {ScenarioModel::Ethernet, AdapterModel::WiredEthernet},
    };
    for (const auto& [scenarioModel, adapterModel] : models) {
        EXPECT_EQ(ToAdapterModel(scenarioModel), adapterModel);
    }
    ScenarioAdapter adapter;
    adapter.model = ScenarioModel::AX20;
    adapter.mac = {0x00, 0x0A, 0x1B, 0x00, 0x00, 0x02};
    adapter.deviceName = "{GUID}";
    adapter.description = "Halvo AX20 Wireless USB Adapter";
    adapter.instance = 9;
    adapter.zone = 2;
    adapter.hardwareSwitch = true;
    adapter.hardwareRadioOff = true;
    adapter.pend = true;
    adapter.lookAhead = 128;
    adapter.driverMajor = 2;
    adapter.driverMinor = 11;
    adapter.driverBuild = 9;
    const AdapterConfig config = ToAdapterConfig(adapter);
    EXPECT_EQ(config.model, AdapterModel::AX20);
    EXPECT_EQ(config.mac, adapter.mac);
    EXPECT_EQ(config.deviceName, "{GUID}");
    EXPECT_EQ(config.instanceNumber, 9u);
    EXPECT_EQ(config.zone, 2u);
    EXPECT_TRUE(config.hardwareRadioSwitch);
    EXPECT_TRUE(config.hardwareRadioOff);
    EXPECT_TRUE(config.pendRequests);
    EXPECT_EQ(config.lookAheadSize, 128u);
    // The major version sits in the high 16 bits and the minor in the low 16: 2 and 11 give 0x0002
    // and 0x000B. The build number stays out of this value and is checked separately.
    EXPECT_EQ(config.driverVersion, 0x0002000Bu);
    EXPECT_EQ(config.driverBuild, 9u);
}

TEST(ScenarioConvert, StoredParametersAreTheDriversReadingOfTheTexts) {
    ScenarioAdapterParameters parameters;
    parameters.desiredSsid = "Office";
    parameters.channel = " 11";
    parameters.connectionRate = "fast";
    const StoredParameters stored = ToStoredParameters(parameters);
    // The SSID becomes its bare bytes, six for "Office", with no terminator.
    EXPECT_EQ(stored.desiredSsid, (std::vector<BYTE>{'O', 'f', 'f', 'i', 'c', 'e'}));
    // The text was " 11": a leading blank doesn't keep it from being read as a number.
    EXPECT_EQ(stored.channel, 11u);
    EXPECT_EQ(stored.connectionRate, std::nullopt);  // not a number: the driver ignores it
    EXPECT_EQ(stored.radioControl, std::nullopt);    // absent
}

TEST(ScenarioConvert, NetworksGoIntoTheAirAndBackWithoutTheBasicRateBit) {
    ScenarioNetwork network;
    network.ssid = "Office";
    network.bssid = {0x02, 0x10, 0, 0, 0, 0x02};
    network.channel = 11;
    network.rssi = -64;
    network.privacy = true;
    network.wepKey = {1, 2, 3, 4, 5};
    network.authentication = ScenarioAuth::Shared;
    network.mode = ScenarioNetworkMode::AdHoc;
    network.rates = {2, 4, 11, 22};
    network.beaconPeriod = 200;
    network.atimWindow = 10;
    NetworkConfig config = ToNetworkConfig(network);
    EXPECT_EQ(config.authentication, NetworkAuthentication::Shared);
    EXPECT_EQ(config.kind, NetworkKind::AdHoc);
    EXPECT_EQ(config.channelPosition, 11u);
    EXPECT_TRUE(IsValidNetwork(config));
    // The rates going back now carry the marks the air adds; in 802.11 the basic mark is the top
    // bit, which turns a rate of 2 into 0x82. ToScenarioNetwork has to strip it, or the rates
    // would no longer equal {2, 4, 11, 22}.
    config.rates = EffectiveRates(config);  // what the air marks as basic
    // Comparing with the whole original network also covers fields that have no check of their own
    // above, such as the key, the beacon period and the ATIM window.
    EXPECT_EQ(ToScenarioNetwork(config), network);
}

TEST(ScenarioConvert, KernelSettingsComeFromTheSystem) {
    ScenarioOs os;
    os.wdmMajor = 1;
    os.wdmMinor = 0x20;
    const KernelSettings settings = ToKernelSettings(os);
    EXPECT_EQ(settings.wdmMajor, 1);
    // The minor version is passed on as the same number, 0x20, and not reread as decimal 20.
    EXPECT_EQ(settings.wdmMinor, 0x20);
}

}  // namespace
