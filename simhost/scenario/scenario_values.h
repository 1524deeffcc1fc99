// The scenario file's value formats: MAC addresses, the adapter models and their defaults, rates
// in Mbit/s, WEP keys, and the names of the enumerations. The parser and the writer share them so
// that what one writes the other reads.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace scenario_file {

// "00:0A:1B:2C:3D:4E" (also with '-'); six pairs of hex digits, nothing else.
std::optional<MacAddress> ParseMacAddress(std::string_view text);
std::string FormatMacAddress(const MacAddress& mac);  // upper case, with ':'
bool IsUnicast(const MacAddress& mac);                // not a group address, not all zero

// A GUID in braces made from the MAC address, the same for the same address every time, so a
// scenario that names no device gets stable registry paths and adapter names.
std::string DeviceNameFromMac(const MacAddress& mac);
// The IP configuration of an adapter whose scenario gives none: DHCP, an address on
// 192.168.1.0/24 made from its MAC, the gateway at .1.
ScenarioAdapterIp DefaultAdapterIp(const MacAddress& mac);

struct ModelInfo {
    ScenarioModel model;
    const char* name;  // "AX10", "AX20", "11b", "foreign", "ethernet"
    const char* description;
    ULONG driverMajor;
    ULONG driverMinor;
    ULONG driverBuild;
    bool wireless;
    bool fiveGhz;  // the radio reaches the 4.9 and 5 GHz channels
};

const ModelInfo* FindModel(std::string_view name);
const ModelInfo& ModelInfoOf(ScenarioModel model);
std::string ModelNames();

// A rate in Mbit/s (5.5 included) as 802.11 counts it, in units of 500 kbit/s; nullopt for a
// rate no 802.11a/b/g station offers.
std::optional<BYTE> RateUnitsFromMbps(double mbps);
double MbpsFromRateUnits(BYTE units);
bool IsOfdmRate(BYTE units);
// The rates a network offers when the file names none.
std::vector<BYTE> DefaultRates(ULONG channelPosition, ScenarioNetworkMode mode);
bool IsFiveGhzPosition(ULONG channelPosition);

// A WEP key as typed: 5, 13 or 29 characters, or 10, 26 or 58 hex digits; nullopt otherwise.
std::optional<std::vector<BYTE>> ParseWepKey(std::string_view text);
std::string FormatHex(const std::vector<BYTE>& bytes);  // lower case, no separators

// SSIDs are up to 32 arbitrary bytes, but JSON strings are UTF-8. Where an SSID is not valid
// UTF-8, JSON carries it as `ssidHex` (FormatHex of its bytes) beside `ssid`, whose bad bytes
// show as U+FFFD; readers take `ssidHex` over `ssid`.
bool IsUtf8(std::string_view bytes);
std::optional<std::string> ParseSsidHex(std::string_view hex);  // an even count of hex digits
// For lines of text: printable UTF-8 as it is; other bytes (NUL, controls, bytes that are no
// UTF-8), '\\' and '"' as C escapes, so a line is never cut or garbled by what an SSID holds.
std::string EscapedText(std::string_view bytes);

const char* AuthName(ScenarioAuth auth);
const char* ModeName(ScenarioNetworkMode mode);
const char* LocationName(ScenarioFileLocation location);
const char* ServiceTypeName(ScenarioServiceType type);
const char* ServiceStartName(ScenarioServiceStart start);
std::optional<ScenarioAuth> ParseAuth(std::string_view text);
std::optional<ScenarioNetworkMode> ParseMode(std::string_view text);
std::optional<ScenarioFileLocation> ParseLocation(std::string_view text);
std::optional<ScenarioServiceType> ParseServiceType(std::string_view text);
std::optional<ScenarioServiceStart> ParseServiceStart(std::string_view text);

}  // namespace scenario_file
