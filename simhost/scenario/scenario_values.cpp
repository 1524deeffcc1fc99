/*
 * Converts the small values of a scenario between text and their form in memory, and supplies
 * defaults for rates, device names and IP settings. Parsing functions answer bad input with an
 * empty optional or a null pointer and leave the error message to the caller. Each enum of
 * scenario words has one name table, which Lookup searches by text and NameOf by value, so reading
 * and writing cannot drift apart. The tables are constant and no state is kept, so the functions
 * can be called in any order.
 */
#include "scenario_values.h"

#include <array>
#include <cmath>
#include <cstdio>

namespace scenario_file {

namespace {

// The order matters: ModelInfoOf falls back on the first row, and ModelNames lists the rows as
// they stand.
constexpr std::array<ModelInfo, 5> kModels = {{
    {ScenarioModel::AX10, "AX10", "Halvo AX10 Wireless LAN Adapter", 2, 1, 15, true, true},
    {ScenarioModel::AX20, "AX20", "Halvo AX20 Wireless USB Adapter", 2, 0, 9, true, false},
    {ScenarioModel::B11, "11b", "Halvo 11b Wireless LAN Adapter", 1, 4, 3, true, false},
    {ScenarioModel::Foreign, "foreign", "Generic 802.11 Wireless Adapter", 1, 0, 0, true, false},
    {ScenarioModel::Ethernet, "ethernet", "Generic Fast Ethernet Adapter", 1, 0, 0, false, false},
}};

// 802.11b's four rates, then 802.11a/g's eight, in units of 500 kbit/s.
constexpr std::array<BYTE, 4> kCckRates = {2, 4, 11, 22};
constexpr std::array<BYTE, 8> kOfdmRates = {12, 18, 24, 36, 48, 72, 96, 108};

// The first channel-table position past 2.4 GHz (position 15 is 4915 MHz).
constexpr ULONG kFirstFiveGhzPosition = 15;

// Gives -1 for anything but a hex digit; callers test for that before they shift the value into a
// byte.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Reads whole pairs and does not look at an odd last digit, so callers must pass an even length:
// ParseSsidHex tests for it and ParseWepKey passes only 10, 26 or 58 digits. Empty text gives an
// empty vector, not a failure.
std::optional<std::vector<BYTE>> ParseHex(std::string_view text) {
    std::vector<BYTE> bytes;
    for (size_t i = 0; i + 1 < text.size(); i += 2) {
        int high = HexDigit(text[i]);
        int low = HexDigit(text[i + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<BYTE>(high << 4 | low));
    }
    return bytes;
}

// FNV-1a: small, stable across builds and platforms, which is all a derived name needs.
ULONGLONG Fnv1a(const MacAddress& mac) {
    // The multiplication is meant to wrap at 64 bits. Another start value, multiplier or order of
    // the two steps would change the device names derived from the hash.
    ULONGLONG hash = 0xCBF29CE484222325ULL;
    for (BYTE b : mac) {
        hash = (hash ^ b) * 0x100000001B3ULL;
    }
    return hash;
}

// The comparison is exact, so "Open" does not match "open".
template <typename Enum, size_t N>
std::optional<Enum> Lookup(const std::array<std::pair<Enum, const char*>, N>& table,
                           std::string_view text) {
    for (const auto& [value, name] : table) {
        if (text == name) {
            return value;
        }
    }
    return std::nullopt;
}

// A value without a row gives an empty string, never a null pointer.
template <typename Enum, size_t N>
const char* NameOf(const std::array<std::pair<Enum, const char*>, N>& table, Enum value) {
    for (const auto& [entry, name] : table) {
        if (entry == value) {
            return name;
        }
    }
    return "";
}

// In this table and the ones below, an enum value without a row cannot be read from text and is
// written as an empty string.
constexpr std::array<std::pair<ScenarioAuth, const char*>, 2> kAuthNames = {{
    {ScenarioAuth::Open, "open"},
    {ScenarioAuth::Shared, "shared"},
}};
constexpr std::array<std::pair<ScenarioNetworkMode, const char*>, 2> kModeNames = {{
    {ScenarioNetworkMode::Infrastructure, "infrastructure"},
    {ScenarioNetworkMode::AdHoc, "adhoc"},
}};
constexpr std::array<std::pair<ScenarioFileLocation, const char*>, 2> kLocationNames = {{
    {ScenarioFileLocation::System, "system"},
    {ScenarioFileLocation::Program, "program"},
}};
constexpr std::array<std::pair<ScenarioServiceType, const char*>, 2> kServiceTypeNames = {{
    {ScenarioServiceType::Kernel, "kernel"},
    {ScenarioServiceType::Win32, "win32"},
}};
constexpr std::array<std::pair<ScenarioServiceStart, const char*>, 5> kServiceStartNames = {{
    {ScenarioServiceStart::Boot, "boot"},
    {ScenarioServiceStart::System, "system"},
    {ScenarioServiceStart::Auto, "auto"},
    {ScenarioServiceStart::Demand, "demand"},
    {ScenarioServiceStart::Disabled, "disabled"},
}};

}  // namespace

// Takes six pairs of hex digits in either case with five separators, which makes exactly 17
// characters. The first separator sets the rule for the rest, so colons and dashes cannot be
// mixed.
std::optional<MacAddress> ParseMacAddress(std::string_view text) {
    if (text.size() != 17) {
        return std::nullopt;
    }
    MacAddress mac{};
    char separator = text[2];
    if (separator != ':' && separator != '-') {
        return std::nullopt;
    }
    for (size_t i = 0; i < mac.size(); ++i) {
        // Each byte takes three characters with its separator: byte 2 has its digits at 6 and 7
        // and the separator before it at 5.
        size_t at = i * 3;
        if (i > 0 && text[at - 1] != separator) {
            return std::nullopt;
        }
        int high = HexDigit(text[at]);
        int low = HexDigit(text[at + 1]);
        if (high < 0 || low < 0) {
            return std::nullopt;
        }
        mac[i] = static_cast<BYTE>(high << 4 | low);
    }
    return mac;
}

// The buffer holds 17 characters and the terminator. Dashes and lower-case digits accepted by
// ParseMacAddress come out as colons and upper case.
std::string FormatMacAddress(const MacAddress& mac) {
    char text[18];
    std::snprintf(text, sizeof text, "%02X:%02X:%02X:%02X:%02X:%02X", mac[0], mac[1], mac[2],
                  mac[3], mac[4], mac[5]);
    return text;
}

// The lowest bit of the first byte marks group addresses, broadcast among them: an address
// starting with 01 fails and one starting with 02 passes. All zeros has that bit clear and needs
// its own test.
bool IsUnicast(const MacAddress& mac) {
    bool allZero = true;
    for (BYTE b : mac) {
        allZero = allZero && b == 0;
    }
    return !allZero && (mac[0] & 0x01) == 0;
}

// The same MAC gives the same name on each run. The third and fourth groups share bits 4 to 11 of
// the hash: one ending in ABCD gives 4ABC and 8BCD. The text has 38 characters, which fit the
// buffer with the terminator.
std::string DeviceNameFromMac(const MacAddress& mac) {
    ULONGLONG hash = Fnv1a(mac);
    char text[40];
    // Version 4 and variant bits keep it a well-formed GUID; the MAC itself is the node part,
    // so two adapters never share a name.
    std::snprintf(text, sizeof text, "{%08X-%04X-4%03X-8%03X-%02X%02X%02X%02X%02X%02X}",
                  static_cast<unsigned>(hash >> 32), static_cast<unsigned>((hash >> 16) & 0xFFFF),
                  static_cast<unsigned>((hash >> 4) & 0xFFF), static_cast<unsigned>(hash & 0xFFF),
                  mac[0], mac[1], mac[2], mac[3], mac[4], mac[5]);
    return text;
}

// The pointer leads into the constant table, so it stays valid and the caller must not free it.
const ModelInfo* FindModel(std::string_view name) {
    for (const ModelInfo& info : kModels) {
        if (name == info.name) {
            return &info;
        }
    }
    return nullptr;
}

// A value without a row gets the first one, the AX10's, so the reference is always bound to a real
// entry.
const ModelInfo& ModelInfoOf(ScenarioModel model) {
    for (const ModelInfo& info : kModels) {
        if (info.model == model) {
            return info;
        }
    }
    return kModels[0];
}

// Gives "AX10, AX20, 11b, foreign, ethernet", the same spellings FindModel accepts.
std::string ModelNames() {
    std::string names;
    for (const ModelInfo& info : kModels) {
        names += names.empty() ? "" : ", ";
        names += info.name;
    }
    return names;
}

std::optional<BYTE> RateUnitsFromMbps(double mbps) {
    // NaN would pass both comparisons, hence the separate test. The upper limit keeps the doubled
    // value at 108 or less, so the cast to BYTE below loses nothing.
    if (!std::isfinite(mbps) || mbps <= 0 || mbps > 54) {
        return std::nullopt;
    }
    double units = mbps * 2;
    // Only whole units of 500 kbit/s can be a rate: 5.5 gives 11 and goes on, 5.3 gives 10.6 and
    // is refused. A whole number is not enough either, as 10 gives 20, which is in neither table.
    if (units != std::floor(units)) {
        return std::nullopt;
    }
    auto value = static_cast<BYTE>(units);
    for (BYTE rate : kCckRates) {
        if (rate == value) {
            return value;
        }
    }
    for (BYTE rate : kOfdmRates) {
        if (rate == value) {
            return value;
        }
    }
    return std::nullopt;
}

// The divisor is a floating-point number so that 11 units give 5.5 and not 5.
double MbpsFromRateUnits(BYTE units) {
    return units / 2.0;
}

bool IsOfdmRate(BYTE units) {
    for (BYTE rate : kOfdmRates) {
        if (rate == units) {
            return true;
        }
    }
    return false;
}

// Takes a position in the channel table, not a channel number: 14 is still 2.4 GHz, 15 is not.
bool IsFiveGhzPosition(ULONG channelPosition) {
    return channelPosition >= kFirstFiveGhzPosition;
}

std::vector<BYTE> DefaultRates(ULONG channelPosition, ScenarioNetworkMode mode) {
    // The mode plays no part here, since the 802.11b rates exist only at 2.4 GHz.
    if (IsFiveGhzPosition(channelPosition)) {
        return {kOfdmRates.begin(), kOfdmRates.end()};
    }
    std::vector<BYTE> rates(kCckRates.begin(), kCckRates.end());
    // Ad hoc networks of this era were 802.11b cells; access points offered b and g.
    if (mode == ScenarioNetworkMode::Infrastructure) {
        rates.insert(rates.end(), kOfdmRates.begin(), kOfdmRates.end());
    }
    return rates;
}

// The length alone decides how the text is read. 5, 13 or 29 characters are the key bytes
// themselves; 10, 26 or 58 are hex digits for keys of those same sizes. The two sets do not
// overlap, so "abcde" is always five characters, and ten characters with a non-hex one among them
// are refused.
std::optional<std::vector<BYTE>> ParseWepKey(std::string_view text) {
    switch (text.size()) {
        case 5:
        case 13:
        case 29:
            return std::vector<BYTE>(text.begin(), text.end());
        case 10:
        case 26:
        case 58:
            return ParseHex(text);
        default:
            return std::nullopt;
    }
}

namespace {

// The length of the well-formed UTF-8 sequence at the start of `bytes`, 0 when there is none
// (overlong forms, surrogates and code points past U+10FFFF are not well formed).
size_t Utf8SequenceLength(std::string_view bytes) {
    // The text must not be empty, as the first byte is read at once; both callers loop only while
    // bytes remain. The cast matters where char is signed, because bytes from 0x80 up would
    // compare as negative.
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(bytes[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    size_t length = 0;
    unsigned char low = 0x80, high = 0xBF;  // the allowed range of the second byte
    // Leads 0xC0 and 0xC1 could only start overlong forms and are left out; like stray
    // continuation bytes and leads above 0xF4, they end at the return of 0.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        // The narrowed second byte rules out bad code points early: after 0xE0 a value below 0xA0
        // would be overlong, and ED A0 80 would be the surrogate U+D800.
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        // F4 90 80 80 would be U+110000, one past the last code point.
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    // The size is tested first, so a sequence cut off at the end of the text is rejected before
    // its missing bytes are read.
    if (bytes.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

}  // namespace

// Empty text counts as UTF-8. Each round removes at least one byte, so the loop ends.
bool IsUtf8(std::string_view bytes) {
    while (!bytes.empty()) {
        const size_t length = Utf8SequenceLength(bytes);
        if (length == 0) {
            return false;
        }
        bytes.remove_prefix(length);
    }
    return true;
}

std::optional<std::string> ParseSsidHex(std::string_view hex) {
    // Needed because ParseHex would drop an odd last digit without failing.
    if (hex.size() % 2 != 0) {
        return std::nullopt;
    }
    std::optional<std::vector<BYTE>> bytes = ParseHex(hex);
    if (!bytes) {
        return std::nullopt;
    }
    // The string holds raw bytes: it may contain zeros or be no valid UTF-8, so its size counts,
    // not a terminator.
    return std::string(bytes->begin(), bytes->end());
}

// The result is well-formed UTF-8 whatever the input, and keeps valid multi-byte characters
// readable. The bytes 41 FF 22 become A\xFF\".
std::string EscapedText(std::string_view bytes) {
    std::string text;
    while (!bytes.empty()) {
        const unsigned char c = static_cast<unsigned char>(bytes.front());
        const size_t length = Utf8SequenceLength(bytes);
        // A backslash in the input is doubled, so a literal \x41 cannot be mistaken for an escaped
        // byte.
        if (c == '\\' || c == '"') {
            text += '\\';
            text += static_cast<char>(c);
            bytes.remove_prefix(1);
        } else if (length == 0 || c < 0x20 || c == 0x7F) {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", static_cast<unsigned>(c));
            text += escape;
            // Only one byte is dropped, so reading resumes right after it and valid text behind a
            // broken sequence survives: E2 82 41 becomes \xE2\x82 followed by A.
            bytes.remove_prefix(1);
        } else {
            text.append(bytes.substr(0, length));
            bytes.remove_prefix(length);
        }
    }
    return text;
}

// Writes two lower-case digits for each byte, leading zeros included, so ParseHex restores the
// same bytes.
std::string FormatHex(const std::vector<BYTE>& bytes) {
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text;
    text.reserve(bytes.size() * 2);
    for (BYTE b : bytes) {
        text += kDigits[b >> 4];
        text += kDigits[b & 0x0F];
    }
    return text;
}

// This and the name functions below return pointers to constant text, which the caller must not
// free.
const char* AuthName(ScenarioAuth auth) {
    return NameOf(kAuthNames, auth);
}
const char* ModeName(ScenarioNetworkMode mode) {
    return NameOf(kModeNames, mode);
}
const char* LocationName(ScenarioFileLocation location) {
    return NameOf(kLocationNames, location);
}
const char* ServiceTypeName(ScenarioServiceType type) {
    return NameOf(kServiceTypeNames, type);
}
const char* ServiceStartName(ScenarioServiceStart start) {
    return NameOf(kServiceStartNames, start);
}

// This and the parsers below give an empty optional for a word their table lacks.
std::optional<ScenarioAuth> ParseAuth(std::string_view text) {
    return Lookup(kAuthNames, text);
}
std::optional<ScenarioNetworkMode> ParseMode(std::string_view text) {
    return Lookup(kModeNames, text);
}
std::optional<ScenarioFileLocation> ParseLocation(std::string_view text) {
    return Lookup(kLocationNames, text);
}
std::optional<ScenarioServiceType> ParseServiceType(std::string_view text) {
    return Lookup(kServiceTypeNames, text);
}
std::optional<ScenarioServiceStart> ParseServiceStart(std::string_view text) {
    return Lookup(kServiceStartNames, text);
}

ScenarioAdapterIp DefaultAdapterIp(const MacAddress& mac) {
    ScenarioAdapterIp ip;
    // The last part runs from 2 to 251, which keeps clear of the gateway at 1 and the broadcast
    // address at 255. A last MAC byte of 0xFF is 255, leaves 5 and gives 192.168.1.7.
    ip.address = "192.168.1." + std::to_string(2 + mac[5] % 250);
    ip.mask = "255.255.255.0";
    ip.gateway = "192.168.1.1";
    return ip;
}

}  // namespace scenario_file
