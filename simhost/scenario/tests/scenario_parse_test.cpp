/*
 * Checks what ParseScenario makes of valid text, above all the values it fills in when a scenario
 * leaves them out. Most tests pass a small JSON text through Parse() and compare fields of the
 * resulting Scenario. Defaults depend on one another: the system decides the files, the services
 * and an adapter's zeroConfig, the model decides the description, and the MAC decides the device
 * name. The last two tests cover SSIDs that are not text and a file that cannot be opened.
 */
#include <gtest/gtest.h>

#include <string>

#include "scenario.h"
#include "scenario_values.h"

using namespace scenario_file;

namespace {

// Uses EXPECT because gtest's ASSERT macros return without a value and so cannot stand in a
// function that returns a Scenario. After a failure the caller goes on with an empty Scenario,
// which is why tests check the size of a list before they index it.
Scenario Parse(const std::string& text) {
    ParsedScenario parsed = ParseScenario(text);
    EXPECT_TRUE(parsed) << parsed.error;
    return parsed ? *parsed.scenario : Scenario{};
}

// One operating system and what a scenario on it must report. `os` is JSON text pasted into the
// document as it stands, so it needs its own braces.
struct OsCase {
    const char* os;  // the "os" object
    ULONG platformId, major, minor, build;
    const char* csdVersion;
    const char* productType;
    bool server;
    bool zeroConfig;  // an adapter's default
    bool ndisRefuses50;
    ULONG wdmMinor;
    ULONG timeIncrement;  // the clock's tick, 100-ns units
};

class OsVariants : public testing::TestWithParam<OsCase> {};

// The adapter is there only because zeroConfig belongs to an adapter, while its default follows
// from the system and service pack. Its model is wireless, since a wired one would have zeroConfig
// false on any system.
TEST_P(OsVariants, ReportWhatThatSystemReports) {
    const OsCase& c = GetParam();
    Scenario scenario = Parse(std::string(R"({"os": )") + c.os +
                              R"(, "adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01"}]})");
    EXPECT_EQ(scenario.os.platformId, c.platformId);
    EXPECT_EQ(scenario.os.major, c.major);
    EXPECT_EQ(scenario.os.minor, c.minor);
    EXPECT_EQ(scenario.os.build, c.build);
    EXPECT_EQ(scenario.os.csdVersion, c.csdVersion);
    EXPECT_EQ(scenario.os.productType, c.productType);
    EXPECT_EQ(scenario.os.server, c.server);
    EXPECT_EQ(scenario.os.ndisRefuses50, c.ndisRefuses50);
    EXPECT_EQ(scenario.os.wdmMinor, c.wdmMinor);
    EXPECT_EQ(scenario.os.timeIncrement, c.timeIncrement);
    ASSERT_EQ(scenario.adapters.size(), 1u);
    EXPECT_EQ(scenario.adapters[0].zeroConfig, c.zeroConfig);
}

// Neighbouring rows show where a default turns: zeroConfig is false on plain XP and true from
// Service Pack 1, but already true on Server 2003 without one. The ticks 156250 and 10000 are
// 15.625 ms and 1 ms. The last row sets fields by hand to show that given values win over the
// system's; its wdmMinor of 16 is the 0x10 expected.
INSTANTIATE_TEST_SUITE_P(
    Scenario, OsVariants,
    testing::Values(
        OsCase{R"({"name": "win98"})", 1, 4, 10, 1998, "", "", false, false, false, 0x00, 10000},
        OsCase{R"({"name": "nt4", "servicePack": 6})", 2, 4, 0, 1381, "Service Pack 6", "WinNT",
               false, false, true, 0x00, 156250},
        OsCase{R"({"name": "win2000", "servicePack": 4})", 2, 5, 0, 2195, "Service Pack 4", "WinNT",
               false, false, false, 0x10, 156250},
        OsCase{R"({"name": "xp"})", 2, 5, 1, 2600, "", "WinNT", false, false, false, 0x20, 156250},
        OsCase{R"({"name": "xp", "servicePack": 1})", 2, 5, 1, 2600, "Service Pack 1", "WinNT",
               false, true, false, 0x20, 156250},
        OsCase{R"({"name": "xp", "servicePack": 3})", 2, 5, 1, 2600, "Service Pack 3", "WinNT",
               false, true, false, 0x20, 156250},
        OsCase{R"({"name": "server2003"})", 2, 5, 2, 3790, "", "ServerNT", true, true, false, 0x30,
               156250},
        OsCase{R"({"name": "server2003", "servicePack": 1, "productType": "LanmanNT"})", 2, 5, 2,
               3790, "Service Pack 1", "LanmanNT", true, true, false, 0x30, 156250},
        OsCase{R"({"name": "vista", "servicePack": 2})", 2, 6, 0, 6002, "Service Pack 2", "WinNT",
               false, true, false, 0x00, 156250},
        OsCase{R"({"name": "ce"})", 3, 5, 0, 1400, "", "", false, true, false, 0x00, 10000},
        OsCase{R"({"name": "xp", "ndisRefuses50": true, "wdmMinor": 16, "timeIncrement": 10000})",
               2, 5, 1, 2600, "", "WinNT", false, false, true, 0x10, 10000}));

// Only adapters and networks come out empty; the default scenario has both, so an empty object is
// not the same as DefaultScenario().
TEST(ParseScenario, AnEmptyObjectIsTheDefaultSystemWithNothingPlugged) {
    Scenario scenario = Parse("{}");
    EXPECT_EQ(scenario.os, DefaultScenario().os);
    EXPECT_EQ(scenario.user, DefaultScenario().user);
    EXPECT_TRUE(scenario.adapters.empty());
    EXPECT_TRUE(scenario.networks.empty());
    // Files and services left out are those a fresh installation has.
    EXPECT_EQ(scenario.files, DefaultScenario().files);
    EXPECT_EQ(scenario.services, DefaultScenario().services);
}

TEST(ParseScenario, FilesAndServicesFollowTheSystem) {
    // Puts a space after each name, so the expected strings end in one. Joining the names checks
    // their order as well as which ones are present.
    auto names = [](const auto& items) {
        std::string joined;
        for (const auto& item : items) {
            joined += item.name + " ";
        }
        return joined;
    };
    Scenario xp = Parse(R"({"os": {"name": "xp"}})");
    EXPECT_EQ(names(xp.files), "wzcsapi.dll SETUPAPI.DLL Coriax32.DLL Ravres.dll ");
    EXPECT_EQ(names(xp.services), "Ferrox5 WZC ");
    Scenario vista = Parse(R"({"os": {"name": "vista"}})");
    EXPECT_EQ(names(vista.files), "SETUPAPI.DLL Coriax32.DLL Ravres.dll ");
    EXPECT_EQ(names(vista.services), "Ferrox5 WLANSVC ");
    EXPECT_EQ(names(Parse(R"({"os": {"name": "nt4"}})").services), "Ferrox4 ");
    // A test takes a module away by listing the files without it.
    Scenario without = Parse(R"({"files": [{"name": "SETUPAPI.DLL"}], "services": []})");
    EXPECT_EQ(names(without.files), "SETUPAPI.DLL ");
    // An empty list means none at all, whereas leaving the key out brings in the system's
    // defaults.
    EXPECT_TRUE(without.services.empty());
}

TEST(ParseScenario, AdapterDefaultsComeFromTheModel) {
    Scenario scenario = Parse(R"({"adapters": [
        {"model": "11b", "mac": "00:0A:1B:00:00:01"},
        {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 8},
        {"model": "AX20", "mac": "00:0A:1B:00:00:03"},
        {"model": "ethernet", "mac": "00:0A:1B:00:00:04"}]})");
    ASSERT_EQ(scenario.adapters.size(), 4u);
    const ScenarioAdapter& b11 = scenario.adapters[0];
    EXPECT_EQ(b11.description, "Halvo 11b Wireless LAN Adapter");
    EXPECT_TRUE(b11.plugged);
    EXPECT_FALSE(b11.pend);
    EXPECT_EQ(b11.parameters, ScenarioAdapterParameters{});
    // Free instance numbers from 7 on, around the ones given.
    EXPECT_EQ(b11.instance, 7u);
    EXPECT_EQ(scenario.adapters[1].instance, 8u);
    // 7 went to the first adapter and 8 is claimed by the second, so the next free number is 9.
    // Numbers given later in the file have to be known before any are handed out.
    EXPECT_EQ(scenario.adapters[2].instance, 9u);
    EXPECT_TRUE(scenario.adapters[2].zeroConfig);   // XP SP2
    EXPECT_FALSE(scenario.adapters[3].zeroConfig);  // wired
}

TEST(ParseScenario, DeviceNameWithoutOneIsAStableGuidOfTheMac) {
    const char* text = R"({"adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01"},
                                         {"model": "AX10", "mac": "00:0A:1B:00:00:02"}]})";
    Scenario first = Parse(text);
    Scenario again = Parse(text);
    ASSERT_EQ(first.adapters.size(), 2u);
    const std::string& name = first.adapters[0].deviceName;
    EXPECT_EQ(name, again.adapters[0].deviceName);
    EXPECT_NE(name, first.adapters[1].deviceName);
    // 36 characters of GUID and two braces. The brace and the first four groups with their hyphens
    // take 1 + 9 + 5 + 5 + 5 = 25 characters, so the last group, the MAC's twelve digits, starts
    // at index 25.
    ASSERT_EQ(name.size(), 38u);
    EXPECT_EQ(name.front(), '{');
    EXPECT_EQ(name.substr(25), "000A1B000001}");
}

TEST(ParseScenario, NetworkFields) {
    Scenario scenario = Parse(R"({"networks": [
        {"ssid": "a", "bssid": "02:00:00:00:00:01", "frequencyKhz": 5180000},
        {"ssid": "b", "bssid": "02:00:00:00:00:02", "channel": 3, "wepKey": "abcde"},
        {"ssid": "c", "bssid": "02:00:00:00:00:03", "channel": 3, "privacy": true,
         "authentication": "shared", "wepKey": "0102030405"}]})");
    ASSERT_EQ(scenario.networks.size(), 3u);
    const ScenarioNetwork& fiveGhz = scenario.networks[0];
    EXPECT_EQ(fiveGhz.channel, 30u);  // 36@5GHz
    EXPECT_FALSE(fiveGhz.privacy);
    // Units of 500 kbit/s: 12 is 6 Mbit/s and 108 is 54. The CCK rates are absent because the
    // network is at 5 GHz.
    EXPECT_EQ(fiveGhz.rates, (std::vector<BYTE>{12, 18, 24, 36, 48, 72, 96, 108}));
    EXPECT_EQ(fiveGhz.rssi, -60);
    EXPECT_EQ(fiveGhz.beaconPeriod, 100u);
    // A key as text is its characters, as hex its bytes; a key implies privacy.
    EXPECT_EQ(scenario.networks[1].wepKey, (std::vector<BYTE>{'a', 'b', 'c', 'd', 'e'}));
    EXPECT_TRUE(scenario.networks[1].privacy);
    // Ten hex digits make five bytes. The length tells the two forms apart, since no character
    // count is also a digit count.
    EXPECT_EQ(scenario.networks[2].wepKey, (std::vector<BYTE>{1, 2, 3, 4, 5}));
    EXPECT_EQ(scenario.networks[2].authentication, ScenarioAuth::Shared);
}

// SSIDs are bytes: one that is no UTF-8 is written as hex beside its text and read back exactly;
// the text form of a report escapes what would cut or garble a line.
TEST(ParseScenario, AnSsidOfAnyBytesRoundTripsAsHex) {
    Scenario scenario = Parse(R"({"networks": [
        {"ssidHex": "436166e9ff", "bssid": "02:00:00:00:00:01", "channel": 1},
        {"ssid": "ignored", "ssidHex": "", "bssid": "02:00:00:00:00:02", "channel": 1}]})");
    ASSERT_EQ(scenario.networks.size(), 2u);
    EXPECT_EQ(scenario.networks[0].ssid, "Caf\xe9\xff");
    // The key's presence decides, not its content: an empty `ssidHex` still overrides the text.
    EXPECT_EQ(scenario.networks[1].ssid, "") << "the hex wins over the text";
    // The length keeps the leading NUL. 0x80 cannot start a UTF-8 sequence, so the writer has to
    // fall back on hex for this SSID.
    scenario.networks[1].ssid = std::string("\0\x80", 2);
    const Scenario again = Parse(ScenarioToJson(scenario));
    ASSERT_EQ(again.networks.size(), 2u);
    EXPECT_EQ(again.networks[0].ssid, scenario.networks[0].ssid);
    EXPECT_EQ(again.networks[1].ssid, scenario.networks[1].ssid);

    EXPECT_TRUE(IsUtf8("Caf\xc3\xa9 \xf0\x9f\x93\xb6"));
    // In order: a lead byte alone, an overlong NUL, the surrogate U+D800, a value past U+10FFFF,
    // and a three-byte sequence cut after two.
    for (const char* bad : {"\xe9", "\xc0\x80", "\xed\xa0\x80", "\xf4\x90\x80\x80", "\xe2\x82"}) {
        EXPECT_FALSE(IsUtf8(bad)) << ::testing::PrintToString(std::string(bad));
    }
    // Twelve bytes in all, counting the NUL. The lone 0xE9 is escaped while the valid pair C3 A9
    // passes through unchanged.
    EXPECT_EQ(EscapedText(std::string("A\0\"\\\x7f\xe9 Caf\xc3\xa9", 12)),
              "A\\x00\\\"\\\\\\x7F\\xE9 Caf\xc3\xa9");
}

TEST(LoadScenarioFile, AMissingFileNamesThePath) {
    ParsedScenario parsed = LoadScenarioFile("/nonexistent/scenario.json");
    EXPECT_FALSE(parsed);
    // The path takes the place that a field's name has in parse errors.
    EXPECT_EQ(parsed.error, "/nonexistent/scenario.json: cannot open the scenario file");
}

}  // namespace
