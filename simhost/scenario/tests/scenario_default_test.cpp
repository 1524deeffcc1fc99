/*
 * Pins the built-in default scenario and checks that ScenarioToJson and ParseScenario are inverses
 * of each other. The first two tests hold DefaultScenario() against the shipped JSON file and
 * against a few facts spelled out by hand. The other two write scenarios to text, then read the
 * text back or search it. The tests share no state, and they compare whole Scenario objects, so
 * they see as much as that type's operator== compares.
 */
#include <gtest/gtest.h>

#include "channel_table.h"
#include "scenario.h"
#include "scenario_values.h"

using namespace scenario_file;

namespace {

// The default exists twice, as a file and as code. A change to either one needs the same change in
// the other, or this fails.
TEST(DefaultScenario, ShippedFileDescribesTheBuiltInComputer) {
    ParsedScenario parsed = LoadScenarioFile(DEFAULT_SCENARIO_FILE);
    // Stops here on a parse error, because the next line dereferences a scenario that a failed
    // parse does not deliver.
    ASSERT_TRUE(parsed) << parsed.error;
    EXPECT_EQ(*parsed.scenario, DefaultScenario());
}

TEST(DefaultScenario, IsXpSp2WithOneAx10AndTheFourKindsOfNetwork) {
    Scenario scenario = DefaultScenario();
    EXPECT_EQ(scenario.os.name, "xp");
    EXPECT_EQ(scenario.os.servicePack, 2u);
    EXPECT_EQ(scenario.os.csdVersion, "Service Pack 2");
    EXPECT_TRUE(scenario.user.administrator);

    ASSERT_EQ(scenario.adapters.size(), 1u);
    const ScenarioAdapter& adapter = scenario.adapters[0];
    EXPECT_EQ(adapter.model, ScenarioModel::AX10);
    EXPECT_EQ(FormatMacAddress(adapter.mac), "00:0A:1B:2C:3D:4E");
    // 7 is also the first number the parser gives an adapter whose scenario names no instance.
    EXPECT_EQ(adapter.instance, 7u);
    EXPECT_TRUE(adapter.plugged);
    EXPECT_TRUE(adapter.zeroConfig);

    // A flag is raised by any network of its kind, and one network may raise several. Adding
    // networks to the default cannot break this; removing the last one of a kind does.
    bool open = false, wepShared = false, fiveGhz = false, adHoc = false;
    for (const ScenarioNetwork& network : scenario.networks) {
        open = open || !network.privacy;
        wepShared = wepShared || (network.privacy && !network.wepKey.empty() &&
                                  network.authentication == ScenarioAuth::Shared);
        // `channel` is a position in ChannelTable counted from 1, not an 802.11 channel number,
        // hence the - 1. Position 30, for example, is 5180000 kHz and counts as 5 GHz. Position 0
        // would index outside the table.
        fiveGhz = fiveGhz || ChannelTable[network.channel - 1].frequencyKhz >= 5000000;
        adHoc = adHoc || network.mode == ScenarioNetworkMode::AdHoc;
    }
    EXPECT_TRUE(open && wepShared && fiveGhz && adHoc);
}

// A scenario that sets a field of every kind away from its default, so a field the writer
// forgets or the reader drops shows up as a difference.
const char* const kEveryField = R"({
  "comment": "two adapters on CE",
  "os": { "name": "ce", "build": 1401, "csdVersion": "", "ndisRefuses50": true,
          "wdmMajor": 1, "wdmMinor": 5 },
  "user": { "name": "tester", "administrator": false },
  "adapters": [
    { "model": "AX20", "mac": "00-0a-1b-00-00-01", "deviceName": "HLVUSB1",
      "description": "USB stick", "instance": 12, "plugged": false, "zone": 45,
      "hardwareSwitch": true, "hardwareRadioOff": true, "pend": true, "lookAhead": 1500,
      "parameters": { "Channel": "3", "RadioControl": "1" },
      "driverVersion": "3.14", "driverBuild": 159, "zeroConfig": false,
      "faults": { "fail": ["0x00020101", "0xff110614"], "garbage": ["0x0D010102"] },
      "ip": { "dhcp": false, "address": "10.1.2.3", "mask": "255.0.0.0", "gateway": "10.0.0.1" } },
    { "model": "ethernet", "mac": "00:50:00:00:00:02" }
  ],
  "networks": [
    { "ssid": "", "bssid": "02:00:00:00:00:09", "frequencyKhz": 2484000, "rssi": -110,
      "wepKey": "0123456789abcdef0123456789", "rates": [1, 2, 5.5, 11] },
    { "ssid": "abcdefghijklmnopqrstuvwxyz012345", "bssid": "02:00:00:00:00:0A",
      "channel": 56, "rssi": -10, "mode": "adhoc", "privacy": true, "rates": [6, 54],
      "beaconPeriod": 200, "atimWindow": 199 }
  ],
  "files": [ { "name": "wzcsapi.dll" }, { "name": "Ravres.dll", "location": "program" } ],
  "services": [ { "name": "NTSIM", "type": "kernel", "start": "disabled" },
                { "name": "Ferrox5", "type": "kernel", "sharedDlls": 3,
                  "imagePath": "\\??\\C:\\Other\\Ferrox5.sys" },
                { "name": "Ferrox4", "type": "kernel", "sharedDlls": null } ],
  "pci": [ { "bus": 0, "device": 30, "vendorId": "0x8086", "deviceId": "0x244E",
             "classCode": 6, "subClass": 4, "secondaryBus": 2 },
           { "bus": 2, "device": 5, "function": 1, "deviceId": 12304, "subsystemId": "0x20",
             "subsystemVendorId": "0x1234", "revision": 3 } ],
  "logon": true,
  "shell": { "openResult": 5 }
})";

// Several values in kEveryField sit on a limit the parser still accepts: rssi -110 and -10, an
// SSID of 32 bytes, an ATIM window of 199 under a beacon period of 200. A new scenario field
// belongs in that text too, or its round trip goes untested.
TEST(ScenarioToJson, ReadingTheWrittenFileGivesTheSameScenario) {
    ParsedScenario everyField = ParseScenario(kEveryField);
    ASSERT_TRUE(everyField) << everyField.error;
    const ScenarioAdapterFaults& faults = everyField.scenario->adapters[0].faults;
    EXPECT_EQ(faults.fail, (std::vector<ULONG>{0x00020101, 0xFF110614}));
    EXPECT_EQ(faults.garbage, (std::vector<ULONG>{0x0D010102}));
    // The input spells this OID in lower case, so finding it in upper case shows that the writer
    // formats the number itself.
    EXPECT_NE(ScenarioToJson(*everyField.scenario).find(R"("0xFF110614")"), std::string::npos);
    EXPECT_EQ(everyField.scenario->shell.openResult, 5);
    EXPECT_FALSE(DefaultScenario().shell.openResult) << "the desktop's own opener answers";
    for (const Scenario& scenario : {DefaultScenario(), *everyField.scenario}) {
        std::string written = ScenarioToJson(scenario);
        ParsedScenario reread = ParseScenario(written);
        ASSERT_TRUE(reread) << reread.error << "\n" << written;
        EXPECT_EQ(*reread.scenario, scenario) << written;
    }
}

TEST(ScenarioToJson, WritesRatesInMbitPerSecond) {
    std::string written = ScenarioToJson(DefaultScenario());
    EXPECT_NE(written.find("5.5,"), std::string::npos) << written;
    // Whole rates are written as integers, so 11 must not appear as 11.0, while 5.5 keeps its
    // fraction.
    EXPECT_EQ(written.find("11.0"), std::string::npos) << written;
}

}  // namespace
