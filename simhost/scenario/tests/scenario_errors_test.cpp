// A bad scenario is refused with a message naming the field and the reason. Each case below is
// a small file with one fault; the expected message is exact where its wording matters to a
// reader, a prefix where the reason carries library text.
#include <gtest/gtest.h>

#include <string>

#include "scenario.h"

namespace {

// One row of the table below: a scenario text and the error ParseScenario must give for it. Only
// one message is compared, so a text with two faults would make the result depend on which of them
// the parser looks at first.
struct BadCase {
    // Becomes the last part of the test's name, so it must be unique in the table and made of
    // letters, digits and underscores, as gtest demands of parameter names.
    const char* name;
    std::string text;
    std::string message;  // exact, or a prefix when it ends in "..."
};

// Puts `fields` into a second adapter behind a valid first one. The fault is therefore reported at
// adapters[1], which shows that the index in the message is counted and not fixed. The first
// adapter also gives duplicate checks something to collide with: a case that uses the MAC ending
// in 00:01 again, in either letter case, is refused as a duplicate of adapters[0]. `fields` is the
// inside of a JSON object, without braces and without a comma at either end.
std::string WithAdapter(const std::string& fields) {
    return R"({"adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01"}, {)" + fields + "}]}";
}

// Makes `fields` the only network, so its faults are reported at networks[0]. A case that needs
// two networks, such as a duplicate BSSID, writes out its whole text instead.
std::string WithNetwork(const std::string& fields) {
    return R"({"networks": [{)" + fields + "}]}";
}

// gtest finds this by argument-dependent lookup, so it has to stay in the same namespace as
// BadCase. Without it, gtest would fall back to dumping the raw bytes of the struct when it prints
// a parameter.
void PrintTo(const BadCase& c, std::ostream* out) {
    *out << c.name;
}

// Carries nothing but the parameter; each row gets a fresh object, and the rows share no state.
class BadScenario : public testing::TestWithParam<BadCase> {};

// Runs once for each row of the table. The text goes straight to ParseScenario, so no file is
// involved and the message starts with the field's path, or with "scenario" when the fault lies in
// the document as a whole.
TEST_P(BadScenario, IsRefusedNamingTheField) {
    const BadCase& c = GetParam();
    ParsedScenario parsed = ParseScenario(c.text);
    // A text that is accepted by mistake has no error worth comparing, so the test ends here and
    // shows the text that got through.
    ASSERT_FALSE(parsed) << c.text;
    // The three dots are a marker and not part of the expected text. An exact message that itself
    // ended in three dots could not be expressed in this table.
    if (c.message.ends_with("...")) {
        // Both sides are cut to the length without the dots. For "services[0].sharedDlls: ..."
        // that is 27 - 3 = 24 characters, so the field's path and the colon must match and the
        // reason is left open. An error shorter than the prefix stays shorter after substr and
        // fails the comparison, without an exception.
        EXPECT_EQ(parsed.error.substr(0, c.message.size() - 3),
                  c.message.substr(0, c.message.size() - 3));
    } else {
        EXPECT_EQ(parsed.error, c.message);
    }
}

// The members of a valid adapter, to which a case appends its fault, starting with a comma. The
// MAC ends in 00:02 so that it does not collide with the first adapter of WithAdapter. Appending a
// second "mac" gives the duplicate key case, which is refused although the two values differ.
const std::string kMac = R"("model": "AX10", "mac": "00:0A:1B:00:00:02")";
// Leaves out the channel on purpose: on its own it is the text of the NoChannel case. Any other
// case built on it has to add "channel" or "frequencyKhz", or the missing channel becomes a second
// fault.
const std::string kNet = R"("ssid": "n", "bssid": "02:00:00:00:00:01")";

// Limits are tested one step outside: channels 0 and 57 around 1 to 56, clock ticks 4999 and
// 156251, a 33-byte SSID as text and as 66 hex digits. Some faults come from a default or from
// another field. An ATIM window of 100 fails against the default beacon period of 100. Channel 30
// lies at 5 GHz, so it refuses 11 Mbit/s. PCI device 11 is 0B in hex, the place an adapter already
// holds. In BadJson, column 23 is the brace after the trailing comma.
INSTANTIATE_TEST_SUITE_P(
    Scenario, BadScenario,
    testing::Values(
        BadCase{"BadJson", "{\n  \"os\": {\"name\": \"xp\",}\n}",
                "scenario: bad JSON: parse error at line 2, column 23: ..."},
        BadCase{"EmptyText", "", "scenario: bad JSON: parse error at line 1, column 1: ..."},
        BadCase{"NotAnObject", "[1]", "scenario: expected an object, found an array"},
        BadCase{"UnknownTopKey", R"({"adaptors": []})", "adaptors: unknown key (known: ..."},
        BadCase{"DuplicateKey", WithAdapter(kMac + R"(, "mac": "00:0A:1B:00:00:03")"),
                "adapters[1].mac: duplicate key"},
        BadCase{"UnknownOs", R"({"os": {"name": "xp3"}})",
                R"(os.name: unknown operating system "xp3" (one of win95, ...)"},
        BadCase{"ServicePackTheSystemNeverHad", R"({"os": {"name": "xp", "servicePack": 4}})",
                "os.servicePack: out of range (0 to 3): 4"},
        BadCase{"ShellAnswerBelowZero", R"({"shell": {"openResult": -1}})",
                "shell.openResult: out of range (0 to 2147483647): -1"},
        BadCase{"ShellKeyUnknown", R"({"shell": {"open": 42}})",
                "shell.open: unknown key (known: ..."},
        BadCase{"ClockTickFinerThanAnySystemGives",
                R"({"os": {"name": "xp", "timeIncrement": 4999}})",
                "os.timeIncrement: out of range (5000 to 156250): 4999"},
        BadCase{"ClockTickCoarserThanTheStockOne",
                R"({"os": {"name": "xp", "timeIncrement": 156251}})",
                "os.timeIncrement: out of range (5000 to 156250): 156251"},
        BadCase{"ServerEditionOf9x", R"({"os": {"name": "win98", "server": true}})",
                "os.server: Windows 98 has no server edition (only the NT family has)"},
        BadCase{"AdministratorNotABoolean", R"({"user": {"administrator": "yes"}})",
                "user.administrator: expected true or false, found a string"},
        BadCase{"UnknownModel", WithAdapter(R"("model": "AX30", "mac": "00:0A:1B:00:00:02")"),
                R"(adapters[1].model: unknown model "AX30" (one of AX10, AX20, 11b, foreign, )"
                R"(ethernet))"},
        BadCase{"MissingModel", WithAdapter(R"("mac": "00:0A:1B:00:00:02")"),
                "adapters[1].model: missing"},
        BadCase{"MalformedMac", WithAdapter(R"("model": "AX10", "mac": "00:0A:1B")"),
                R"(adapters[1].mac: malformed MAC address "00:0A:1B")"},
        BadCase{"MacWithMixedSeparators",
                WithAdapter(R"("model": "AX10", "mac": "00:0A-1B:00:00:02")"),
                R"(adapters[1].mac: malformed MAC address "00:0A-1B:00:00:02")"},
        BadCase{"GroupMac", WithAdapter(R"("model": "AX10", "mac": "01:00:5E:00:00:01")"),
                R"(adapters[1].mac: not a unicast address "01:00:5E:00:00:01")"},
        BadCase{"DuplicateMac", WithAdapter(R"("model": "AX20", "mac": "00:0a:1b:00:00:01")"),
                R"(adapters[1].mac: duplicate MAC address "00:0A:1B:00:00:01" (also adapters[0]))"},
        BadCase{"DuplicateInstance",
                R"({"adapters": [{"model": "AX10", "mac": "00:0A:1B:00:00:01", "instance": 3},
                                 {"model": "AX10", "mac": "00:0A:1B:00:00:02", "instance": 3}]})",
                "adapters[1].instance: duplicate instance 3 (also adapters[0])"},
        BadCase{"DeviceNameNotAGuid", WithAdapter(kMac + R"(, "deviceName": "{1234}")"),
                R"(adapters[1].deviceName: malformed device name "{1234}" (a GUID in braces))"},
        BadCase{"InstanceOutOfRange", WithAdapter(kMac + R"(, "instance": 10000)"),
                "adapters[1].instance: out of range (0 to 9999): 10000"},
        BadCase{"InstanceAFraction", WithAdapter(kMac + R"(, "instance": 7.5)"),
                "adapters[1].instance: expected an integer, found a number with a fraction"},
        BadCase{"UnknownParameter", WithAdapter(kMac + R"(, "parameters": {"DesiredSsid": "x"})"),
                "adapters[1].parameters.DesiredSsid: unknown key (known: ..."},
        BadCase{"ParameterNotAString", WithAdapter(kMac + R"(, "parameters": {"Channel": 6})"),
                "adapters[1].parameters.Channel: expected a string, found an integer"},
        BadCase{"RadioOffWithoutSwitch", WithAdapter(kMac + R"(, "hardwareRadioOff": true)"),
                "adapters[1].hardwareRadioOff: the adapter has no hardwareSwitch"},
        BadCase{"MalformedDriverVersion", WithAdapter(kMac + R"(, "driverVersion": "2")"),
                R"(adapters[1].driverVersion: malformed driver version "2" (major.minor, each )"
                R"(0 to 65535))"},
        BadCase{"ZeroConfigOnWiredAdapter",
                WithAdapter(R"("model": "ethernet", "mac": "00:0A:1B:00:00:02", )"
                            R"("zeroConfig": true)"),
                "adapters[1].zeroConfig: a wired adapter has no wireless service"},
        BadCase{"UnknownFaultList", WithAdapter(kMac + R"(, "faults": {"broken": []})"),
                "adapters[1].faults.broken: unknown key (known: ..."},
        BadCase{"OidAsNumber", WithAdapter(kMac + R"(, "faults": {"fail": [65793]})"),
                "adapters[1].faults.fail[0]: expected a string, found an integer"},
        BadCase{"OidWithoutAllItsDigits",
                WithAdapter(kMac + R"(, "faults": {"fail": ["0x00020101", "0x0002010"]})"),
                R"(adapters[1].faults.fail[1]: malformed OID "0x0002010" (0x and eight hex )"
                R"(digits))"},
        BadCase{"OidTheModelNeverAnswers",
                WithAdapter(R"("model": "ethernet", "mac": "00:0A:1B:00:00:02", )"
                            R"("faults": {"garbage": ["0x0D010102"]})"),
                "adapters[1].faults.garbage[0]: 0x0D010102 is not an OID the ethernet model "
                "answers"},
        BadCase{"PrivateOidOfTheForeignModel",
                WithAdapter(R"("model": "foreign", "mac": "00:0A:1B:00:00:02", )"
                            R"("faults": {"fail": ["0xFF110614", "0xFF110620"]})"),
                "adapters[1].faults.fail[1]: 0xFF110620 is not an OID the foreign model answers"},
        BadCase{"DuplicateFaultOid",
                WithAdapter(kMac + R"(, "faults": {"fail": ["0x00020101", "0X00020101"]})"),
                "adapters[1].faults.fail[1]: duplicate OID 0x00020101 (also "
                "adapters[1].faults.fail[0])"},
        BadCase{"OidFailsAndAnswersGarbage",
                WithAdapter(kMac + R"(, "faults": {"fail": ["0x0d010102"], )"
                                   R"("garbage": ["0x0D010102"]})"),
                "adapters[1].faults.garbage[0]: 0x0D010102 also in fail[0] (an OID fails or "
                "answers garbage, not both)"},
        BadCase{"SsidTooLong",
                WithNetwork(R"("ssid": "abcdefghijklmnopqrstuvwxyz0123456", )"
                            R"("bssid": "02:00:00:00:00:01", "channel": 1)"),
                "networks[0].ssid: longer than 32 bytes (33)"},
        BadCase{"OddSsidHex",
                WithNetwork(R"("ssidHex": "414", "bssid": "02:00:00:00:00:01", "channel": 1)"),
                "networks[0].ssidHex: not an even count of hex digits"},
        BadCase{"LongSsidHex",
                WithNetwork(R"("ssidHex": ")" + std::string(66, 'f') +
                            R"(", "bssid": "02:00:00:00:00:01", "channel": 1)"),
                "networks[0].ssidHex: longer than 32 bytes (33)"},
        BadCase{"MissingBssid", WithNetwork(R"("ssid": "n", "channel": 1)"),
                "networks[0].bssid: missing"},
        BadCase{"DuplicateBssid",
                R"({"networks": [{"ssid": "a", "bssid": "02:00:00:00:00:01", "channel": 1},
                                 {"ssid": "b", "bssid": "02:00:00:00:00:01", "channel": 6}]})",
                R"(networks[1].bssid: duplicate BSSID "02:00:00:00:00:01" (also networks[0]))"},
        BadCase{"ChannelZero", WithNetwork(kNet + R"(, "channel": 0)"),
                "networks[0].channel: out of range (1 to 56): 0"},
        BadCase{"ChannelPastTheTable", WithNetwork(kNet + R"(, "channel": 57)"),
                "networks[0].channel: out of range (1 to 56): 57"},
        BadCase{"NoChannel", WithNetwork(kNet),
                "networks[0].channel: missing (give channel or frequencyKhz)"},
        BadCase{"ChannelAndFrequency",
                WithNetwork(kNet + R"(, "channel": 1, "frequencyKhz": 2412000)"),
                "networks[0].frequencyKhz: give channel or frequencyKhz, not both"},
        BadCase{"FrequencyNotInTheTable", WithNetwork(kNet + R"(, "frequencyKhz": 2413000)"),
                "networks[0].frequencyKhz: 2413000 kHz is not a frequency of the channel table"},
        BadCase{"RssiTooStrong", WithNetwork(kNet + R"(, "channel": 1, "rssi": 20)"),
                "networks[0].rssi: out of range (-110 to -10): 20"},
        BadCase{"RssiTooWeak", WithNetwork(kNet + R"(, "channel": 1, "rssi": -111)"),
                "networks[0].rssi: out of range (-110 to -10): -111"},
        BadCase{"WepKeyOfNoSize", WithNetwork(kNet + R"(, "channel": 1, "wepKey": "abcdef")"),
                "networks[0].wepKey: not a WEP key (5, 13 or 29 characters, or 10, 26 or 58 hex "
                "digits)"},
        BadCase{"WepKeyBadHex", WithNetwork(kNet + R"(, "channel": 1, "wepKey": "012345678g")"),
                "networks[0].wepKey: not a WEP key ..."},
        BadCase{"KeyWithoutPrivacy",
                WithNetwork(kNet + R"(, "channel": 1, "privacy": false, "wepKey": "abcde")"),
                "networks[0].wepKey: a key on a network without privacy"},
        BadCase{"SharedWithoutPrivacy",
                WithNetwork(kNet + R"(, "channel": 1, "authentication": "shared")"),
                "networks[0].authentication: shared authentication needs privacy"},
        BadCase{"UnknownMode", WithNetwork(kNet + R"(, "channel": 1, "mode": "ibss")"),
                R"(networks[0].mode: unknown mode "ibss" (infrastructure or adhoc))"},
        BadCase{"NotARate", WithNetwork(kNet + R"(, "channel": 1, "rates": [1, 3])"),
                "networks[0].rates[1]: 3 Mbit/s is not an 802.11a/b/g rate"},
        BadCase{"CckRateAtFiveGhz", WithNetwork(kNet + R"(, "channel": 30, "rates": [6, 11])"),
                "networks[0].rates[1]: 11 Mbit/s is not offered at 5 GHz"},
        BadCase{"AtimWindowInInfrastructure",
                WithNetwork(kNet + R"(, "channel": 1, "atimWindow": 10)"),
                "networks[0].atimWindow: only an ad hoc network has an ATIM window"},
        BadCase{"AtimWindowNotShorterThanBeacon",
                WithNetwork(kNet + R"(, "channel": 1, "mode": "adhoc", "atimWindow": 100)"),
                "networks[0].atimWindow: not shorter than the beacon period"},
        BadCase{"FileWithAPath", R"({"files": [{"name": "..\\evil.dll"}]})",
                R"(files[0].name: not a plain name "..\evil.dll" (1 to 64 printable )"
                R"(characters, no path separators))"},
        BadCase{"DuplicateFileInOtherCase",
                R"({"files": [{"name": "wzcsapi.dll"}, {"name": "WZCSAPI.DLL"}]})",
                R"(files[1].name: duplicate file "WZCSAPI.DLL")"},
        BadCase{"UnknownServiceStart", R"({"services": [{"name": "WZC", "start": "manual"}]})",
                R"(services[0].start: unknown start type "manual" (boot, system, auto, demand )"
                R"(or disabled))"},
        BadCase{"DisabledServiceRunning",
                R"({"services": [{"name": "WZC", "start": "disabled", "running": true}]})",
                "services[0].running: a disabled service cannot run"},
        BadCase{"RunEntryWithoutCommand", R"({"run": [{"name": "Skylet"}]})",
                "run[0].command: missing"},
        BadCase{"RunEntryTwiceInOtherCase",
                R"({"run": [{"name": "Skylet", "command": "Skylet.exe"},)"
                R"( {"name": "SKYLET", "command": "x"}]})",
                R"(run[1].name: duplicate value "SKYLET" (also run[0]))"},
        BadCase{"RunEntryOnCe",
                R"({"os": {"name": "ce"}, "run": [{"name": "Skylet", "command": "Skylet.exe"}]})",
                "run: Windows CE has no Run key"},
        BadCase{"LogonNotABoolean", R"({"logon": 1})",
                "logon: expected true or false, found an integer"},
        BadCase{"SharedDllCountNegative",
                R"({"services": [{"name": "Ferrox5", "type": "kernel", "sharedDlls": -1}]})",
                "services[0].sharedDlls: ..."},
        BadCase{"PciPlaceOfAnAdapter",
                R"({"adapters": [{)" + kMac + R"(}], "pci": [{"device": 11, "deviceId": 1}]})",
                "pci[0]: place 00:0B.0 is taken (an adapter)"},
        BadCase{"PciPlaceTwice",
                R"({"pci": [{"device": 3, "deviceId": 1}, {"device": 3, "deviceId": 2}]})",
                "pci[1]: place 00:03.0 is taken (pci[0])"},
        BadCase{"PciBridgeWithoutItsBus",
                R"({"pci": [{"device": 3, "deviceId": 1, "classCode": 6, "subClass": 4}]})",
                "pci[0].secondaryBus: a PCI-to-PCI bridge needs the bus behind it (1 to 255)"},
        BadCase{"PciBadHexIdentifier", R"({"pci": [{"device": 3, "deviceId": "0x1G"}]})",
                R"(pci[0].deviceId: not a number from 0 to 0xFFFF: "0x1G")"},
        BadCase{"PciDeviceOutOfRange", R"({"pci": [{"device": 32, "deviceId": 1}]})",
                "pci[0].device: ..."}),
    [](const testing::TestParamInfo<BadCase>& info) { return info.param.name; });

// A plain TEST may share the fixture's name because gtest registers the table's tests as
// Scenario/BadScenario and this one as BadScenario. The filter BadScenario.* therefore selects the
// plain tests and leaves out the table.
TEST(BadScenario, ByteSoupIsRefusedNotCrashedOn) {
    // The length is given because the text contains a NUL, at which a string built from the bare
    // literal would end. The literal spells out eleven bytes; the twelfth is its own terminating
    // NUL, so the parser sees a NUL at the end as well as one in the middle.
    const std::string soup("\xff\xfe{\"os\":\x00\x01[", 12);
    ParsedScenario parsed = ParseScenario(soup);
    EXPECT_FALSE(parsed);
    // rfind with position 0 can match only at the start, so this asks whether the error begins
    // with the prefix. What follows is the JSON library's wording, which the test leaves open but
    // prints on failure.
    EXPECT_EQ(parsed.error.rfind("scenario: bad JSON: ", 0), 0u) << parsed.error;
}

// Bytes that are no UTF-8 are refused even in a comment, where nothing would interpret them. An
// SSID with such bytes therefore has to be given as `ssidHex`.
TEST(BadScenario, InvalidUtf8InAStringIsBadJson) {
    // 0xC3 opens a two-byte sequence and needs a byte from 0x80 to 0xBF after it, but 0x28 is a
    // plain '('. The JSON around it is well formed, so the bad sequence is the only reason to
    // refuse the text.
    ParsedScenario parsed = ParseScenario("{\"comment\": \"\xC3\x28\"}");
    EXPECT_FALSE(parsed);
    // The error has the same prefix as a syntax error, so callers see one kind of message for text
    // that cannot be read as JSON.
    EXPECT_EQ(parsed.error.rfind("scenario: bad JSON: ", 0), 0u) << parsed.error;
}

}  // namespace
