// Reading a scenario file into a resolved Scenario. Every field the file leaves out takes the
// default of its OS or model; everything the file says is checked, and the first fault found
// ends the reading with a message that names the field.
#include <strings.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdio>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>

#include "channel_table.h"
#include "json_fields.h"
#include "os_variants.h"
#include "scenario.h"
#include "scenario_faults.h"
#include "scenario_pci.h"
#include "scenario_values.h"

using nlohmann::json;
using namespace scenario_file;

namespace {

// Far beyond any real scenario; keeps a fuzzer's or a mistaken file's size in check.
constexpr size_t kMaxScenarioBytes = 1 << 20;
// Limits on element counts, handed to AsArray ahead of the loop over the array concerned.
constexpr size_t kMaxAdapters = 16;
constexpr size_t kMaxNetworks = 256;
constexpr size_t kMaxFiles = 64;
constexpr size_t kMaxServices = 64;
// The longest SSID 802.11 allows, counted in bytes and not in characters.
constexpr size_t kMaxSsidBytes = 32;
// NDIS_802_11_RATES_EX holds sixteen.
constexpr size_t kMaxRates = 16;
// Received signal strengths a station can report; anything outside is a typo.
constexpr LONGLONG kMinRssi = -110;
constexpr LONGLONG kMaxRssi = -10;
// The adapter information record's description field is 260 bytes with the NUL.
constexpr size_t kMaxDescription = 259;
// Windows user names are at most 20 characters.
constexpr size_t kMaxUserName = 20;
// Several refusal messages below spell these limits out as literal numbers, so a changed constant
// needs its message changed as well.
constexpr size_t kMaxParameterText = 255;
constexpr size_t kMaxName = 64;
constexpr size_t kMaxRunEntries = 16;
constexpr size_t kMaxRunName = 255;
constexpr size_t kMaxRunCommand = 259;
// A registry path value as the service manager keeps it (MAX_PATH with the NUL).
constexpr size_t kMaxImagePath = 259;

// Gives the key under which names are compared without regard to case; the name itself is stored
// as the file wrote it. The lambda takes unsigned char because tolower is undefined for negative
// values, which a plain char above 0x7F can be.
std::string Lower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// Accepts hex digits of either case, which is why ReadAdapters compares device names in lower
// case. The length of 38 is two braces, 32 digits and four dashes, and checking it first keeps the
// fixed indexes below in range.
bool IsGuidInBraces(std::string_view text) {
    // {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}
    if (text.size() != 38 || text.front() != '{' || text.back() != '}') {
        return false;
    }
    for (size_t i = 1; i < 37; ++i) {
        // Index 0 is the opening brace, so the first eight digits take 1 to 8 and the first dash
        // is at 9. Groups of four then put the others at 14, 19 and 24, and the last twelve digits
        // end at 36.
        bool dash = i == 9 || i == 14 || i == 19 || i == 24;
        if (dash ? text[i] != '-' : !std::isxdigit(static_cast<unsigned char>(text[i]))) {
            return false;
        }
    }
    return true;
}

// Used for file names, service names and Windows CE device names. It allows 1 to 64 bytes from
// 0x21 to 0x7E, so spaces, control characters and non-ASCII text are refused. Path separators and
// the colon are refused too, as are "." and "..", which would name directories.
bool IsPlainName(std::string_view text) {
    if (text.empty() || text.size() > kMaxName || text == "." || text == "..") {
        return false;
    }
    return std::all_of(text.begin(), text.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return byte > 0x20 && byte < 0x7F && c != '\\' && c != '/' && c != ':';
    });
}

// Returns the name unchanged or throws, so callers need no check of their own.
std::string RequirePlainName(const ObjectReader& reader, std::string_view key) {
    std::string name = reader.RequireString(key);
    if (!IsPlainName(name)) {
        Refuse(reader.PathOf(key), "not a plain name " + Quote(name) +
                                       " (1 to 64 printable characters, no path separators)");
    }
    return name;
}

// Takes the whole text or nothing: from_chars skips no blanks and accepts no plus sign, and the
// comparison with the end of the text refuses leftovers, so "12a" fails although 12 was read. A
// number too large for ULONG also gives nullopt, through the error code. Leading zeros are
// accepted.
std::optional<ULONG> ParseDecimal(std::string_view text) {
    ULONG value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || text.empty()) {
        return std::nullopt;
    }
    return value;
}

// ---- os ----

ScenarioOs ReadOs(const json* value) {
    json defaultOs = {{"name", "xp"}, {"servicePack", 2}};
    ObjectReader reader(value != nullptr ? *value : defaultOs, "os",
                        {"name", "servicePack", "build", "csdVersion", "server", "productType",
                         "productSuite", "ndisRefuses50", "wdmMajor", "wdmMinor", "timeIncrement"});
    std::string name = reader.RequireString("name");
    const OsVariant* variant = FindOsVariant(name);
    if (variant == nullptr) {
        Refuse(reader.PathOf("name"),
               "unknown operating system " + Quote(name) + " (one of " + OsVariantNames() + ")");
    }
    ScenarioOs os;
    os.name = variant->name;
    os.platformId = variant->platformId;
    os.major = variant->major;
    os.minor = variant->minor;
    // Read ahead of build and csdVersion because both of their defaults are worked out from it.
    // The upper bound comes from the variant.
    os.servicePack =
        static_cast<ULONG>(reader.Integer("servicePack", 0, variant->maxServicePack).value_or(0));
    os.build = static_cast<ULONG>(
        reader.Integer("build", 0, 0xFFFF).value_or(OsBuild(*variant, os.servicePack)));
    bool nt = os.platformId == kPlatformWin32Nt;
    // On the NT family, service pack 2 gives "Service Pack 2"; service pack 0, or a system outside
    // that family, gives empty text. An explicit csdVersion replaces this and is not compared with
    // servicePack.
    std::string defaultCsd =
        nt && os.servicePack > 0 ? "Service Pack " + std::to_string(os.servicePack) : "";
    os.csdVersion = reader.String("csdVersion").value_or(defaultCsd);
    if (os.csdVersion.size() > 127) {
        Refuse(reader.PathOf("csdVersion"), "longer than 127 characters");
    }
    // Settled before productType, whose default on the NT family is ServerNT for a server and
    // WinNT otherwise.
    os.server = reader.Bool("server").value_or(variant->server);
    if (os.server && !nt) {
        Refuse(reader.PathOf("server"), std::string(variant->displayName) +
                                            " has no server edition (only the NT family has)");
    }
    std::string defaultType = nt ? (os.server ? "ServerNT" : "WinNT") : "";
    os.productType = reader.String("productType").value_or(defaultType);
    // Only a non-empty value is refused, so the empty productType and the empty productSuite array
    // that OsToJson writes for other systems can be read back.
    if (!nt && !os.productType.empty()) {
        Refuse(reader.PathOf("productType"), "only the NT family has product options");
    }
    if (const json* suite = reader.Find("productSuite")) {
        std::string path = reader.PathOf("productSuite");
        AsArray(*suite, path, 16);
        for (size_t i = 0; i < suite->size(); ++i) {
            os.productSuite.push_back(AsString((*suite)[i], IndexPath(path, i)));
        }
        if (!nt && !os.productSuite.empty()) {
            Refuse(path, "only the NT family has product options");
        }
    }
    // These remaining fields do not depend on one another; a missing one takes the variant's
    // value.
    os.ndisRefuses50 = reader.Bool("ndisRefuses50").value_or(variant->ndisRefuses50);
    os.wdmMajor =
        static_cast<ULONG>(reader.Integer("wdmMajor", 0, 255).value_or(variant->wdmMajor));
    os.wdmMinor =
        static_cast<ULONG>(reader.Integer("wdmMinor", 0, 255).value_or(variant->wdmMinor));
    // From half a millisecond, the finest timer these systems give, to the stock 15.625 ms.
    os.timeIncrement = static_cast<ULONG>(
        reader.Integer("timeIncrement", 5000, 156250).value_or(variant->timeIncrement));
    return os;
}

// ---- user ----

ScenarioUser ReadUser(const json* value) {
    // These values hold for a missing "user" key and also field by field, so an object with only a
    // name still gives an administrator.
    ScenarioUser user{"Owner", true};
    if (value == nullptr) {
        return user;
    }
    ObjectReader reader(*value, "user", {"name", "administrator"});
    user.name = reader.String("name").value_or(user.name);
    if (user.name.empty() || user.name.size() > kMaxUserName) {
        Refuse(reader.PathOf("name"), "must be 1 to 20 characters");
    }
    user.administrator = reader.Bool("administrator").value_or(user.administrator);
    return user;
}

// ---- adapters ----

MacAddress ReadUnicastMac(const ObjectReader& reader, std::string_view key) {
    // Serves both an adapter's "mac" and a network's "bssid". The text is parsed before the
    // unicast test, so a malformed address and a well-formed group address get different messages.
    std::string text = reader.RequireString(key);
    std::optional<MacAddress> mac = ParseMacAddress(text);
    if (!mac) {
        Refuse(reader.PathOf(key), "malformed MAC address " + Quote(text));
    }
    if (!IsUnicast(*mac)) {
        Refuse(reader.PathOf(key), "not a unicast address " + Quote(text));
    }
    return *mac;
}

// The OS decides two things here: Windows CE has three more keys, and its numeric parameters must
// be decimal. On the other systems these values are kept as the text given, without a numeric
// check. A parameter the file leaves out stays unset and does not become empty text.
ScenarioAdapterParameters ReadParameters(const json& value, const std::string& path,
                                         const ScenarioOs& os) {
    const bool ce = os.platformId == kPlatformWin32Ce;
    ObjectReader reader =
        ce ? ObjectReader(value, path,
                          {"DesiredSSID", "Channel", "ConnectionRate", "RadioControl",
                           "OperationMode", "FragThreshold", "RTSThreshold"})
           : ObjectReader(value, path,
                          {"DesiredSSID", "Channel", "ConnectionRate", "RadioControl"});
    // An unset value is passed on as unset; only a present one is measured.
    auto text = [&reader](std::string_view key) {
        std::optional<std::string> value = reader.String(key);
        if (value && value->size() > kMaxParameterText) {
            Refuse(reader.PathOf(key), "longer than 255 characters");
        }
        return value;
    };
    // CE's miniport keeps its parameters as 4-byte numbers.
    auto number = [&](std::string_view key) {
        // Goes through text() first, so the length limit holds for numbers too. ParseDecimal only
        // tests the value, and what is returned is the original text, so "006" stays "006".
        std::optional<std::string> value = text(key);
        if (value && ce && !ParseDecimal(*value)) {
            Refuse(reader.PathOf(key),
                   "not a decimal number " + Quote(*value) + " (on Windows CE)");
        }
        return value;
    };
    ScenarioAdapterParameters parameters;
    parameters.desiredSsid = text("DesiredSSID");
    parameters.channel = number("Channel");
    parameters.connectionRate = number("ConnectionRate");
    parameters.radioControl = number("RadioControl");
    if (ce) {
        parameters.operationMode = number("OperationMode");
        parameters.fragThreshold = number("FragThreshold");
        parameters.rtsThreshold = number("RTSThreshold");
    }
    return parameters;
}

// Overwrites the version only when the key is present. The caller must already have stored the
// model's version in the adapter, because a missing key returns without touching it.
void ReadDriverVersion(const ObjectReader& reader, ScenarioAdapter& adapter) {
    std::optional<std::string> text = reader.String("driverVersion");
    if (!text) {
        return;
    }
    // Splits at the first dot. "5.1" gives 5 and 1; "5.1.2" leaves "1.2" for the minor part, which
    // ParseDecimal refuses; "5" has no dot, so both parts stay empty and the check below refuses
    // it.
    size_t dot = text->find('.');
    std::optional<ULONG> major, minor;
    if (dot != std::string::npos) {
        major = ParseDecimal(std::string_view(*text).substr(0, dot));
        minor = ParseDecimal(std::string_view(*text).substr(dot + 1));
    }
    if (!major || !minor || *major > 0xFFFF || *minor > 0xFFFF) {
        Refuse(reader.PathOf("driverVersion"),
               "malformed driver version " + Quote(*text) + " (major.minor, each 0 to 65535)");
    }
    adapter.driverMajor = *major;
    adapter.driverMinor = *minor;
}

bool IsDottedQuad(const std::string& text) {
    unsigned parts[4];
    char end = 0;
    if (std::sscanf(text.c_str(), "%u.%u.%u.%u%c", &parts[0], &parts[1], &parts[2], &parts[3],
                    &end) != 4) {
        return false;
    }
    for (unsigned part : parts) {
        if (part > 255) {
            return false;
        }
    }
    return text.size() <= 15;
}

// Without an address the adapter's own, made from its MAC so it is the same every run.
ScenarioAdapterIp ReadIp(const json* value, const std::string& path, const MacAddress& mac) {
    ScenarioAdapterIp ip = DefaultAdapterIp(mac);
    if (value == nullptr) {
        return ip;
    }
    ObjectReader reader(*value, path, {"dhcp", "address", "mask", "gateway"});
    // Starts from the defaults, so an object that gives only a gateway keeps the address and mask
    // made from the MAC. In an object without "dhcp" the flag is true.
    ip.dhcp = reader.Bool("dhcp").value_or(true);
    // Pairs a key with a pointer to its field, so one loop checks and stores all three. The
    // pointers refer to the local ip, which is why writing through the copied pair still changes
    // the result.
    for (auto [key, field] : {std::pair{"address", &ip.address}, std::pair{"mask", &ip.mask},
                              std::pair{"gateway", &ip.gateway}}) {
        if (std::optional<std::string> text = reader.String(key)) {
            if (!IsDottedQuad(*text)) {
                Refuse(reader.PathOf(key), "malformed IPv4 address " + Quote(*text));
            }
            *field = *text;
        }
    }
    return ip;
}

// The order of reading matters. The model comes first because it supplies the description, driver
// version, build and wireless flag used as defaults; the MAC comes next because the device name
// and IP settings are derived from it. Checks that involve only this adapter are made here, and
// those that compare adapters are left to ReadAdapters.
ScenarioAdapter ReadAdapter(const json& value, const std::string& path, const ScenarioOs& os) {
    ObjectReader reader(value, path,
                        {"model", "mac", "deviceName", "description", "instance", "plugged", "zone",
                         "hardwareSwitch", "hardwareRadioOff", "pend", "lookAhead", "parameters",
                         "driverVersion", "driverBuild", "zeroConfig", "faults", "ip"});
    ScenarioAdapter adapter;
    std::string modelName = reader.RequireString("model");
    // FindModel returns null for an unknown name. Refuse throws, so the uses of model from here on
    // have a valid pointer.
    const ModelInfo* model = FindModel(modelName);
    if (model == nullptr) {
        Refuse(reader.PathOf("model"),
               "unknown model " + Quote(modelName) + " (one of " + ModelNames() + ")");
    }
    adapter.model = model->model;
    adapter.mac = ReadUnicastMac(reader, "mac");

    adapter.deviceName = reader.String("deviceName").value_or(DeviceNameFromMac(adapter.mac));
    // The required form depends on the OS: a plain name on Windows CE, a GUID in braces elsewhere.
    // The default made from the MAC passes through the same test as a name from the file.
    if (os.platformId == kPlatformWin32Ce ? !IsPlainName(adapter.deviceName)
                                          : !IsGuidInBraces(adapter.deviceName)) {
        Refuse(reader.PathOf("deviceName"),
               "malformed device name " + Quote(adapter.deviceName) +
                   (os.platformId == kPlatformWin32Ce ? " (a plain name on Windows CE)"
                                                      : " (a GUID in braces)"));
    }
    adapter.description = reader.String("description").value_or(model->description);
    if (adapter.description.empty() || adapter.description.size() > kMaxDescription) {
        Refuse(reader.PathOf("description"), "must be 1 to 259 characters");
    }
    // When not given the caller hands out a free instance number afterwards.
    adapter.instance = static_cast<ULONG>(reader.Integer("instance", 0, 9999).value_or(0));
    adapter.plugged = reader.Bool("plugged").value_or(true);
    adapter.zone = static_cast<ULONG>(reader.Integer("zone", 0, 255).value_or(0));
    adapter.hardwareSwitch = reader.Bool("hardwareSwitch").value_or(false);
    adapter.hardwareRadioOff = reader.Bool("hardwareRadioOff").value_or(false);
    // Both flags default to false, so this refuses only a file that turns the radio off by a
    // switch it did not declare.
    if (adapter.hardwareRadioOff && !adapter.hardwareSwitch) {
        Refuse(reader.PathOf("hardwareRadioOff"), "the adapter has no hardwareSwitch");
    }
    adapter.pend = reader.Bool("pend").value_or(false);
    adapter.lookAhead = static_cast<ULONG>(reader.Integer("lookAhead", 0, 1500).value_or(256));
    if (const json* parameters = reader.Find("parameters")) {
        adapter.parameters = ReadParameters(*parameters, reader.PathOf("parameters"), os);
    }
    // The model's version must be in place before the call, which leaves it alone when the file
    // gives none.
    adapter.driverMajor = model->driverMajor;
    adapter.driverMinor = model->driverMinor;
    ReadDriverVersion(reader, adapter);
    adapter.driverBuild = static_cast<ULONG>(
        reader.Integer("driverBuild", 0, 0xFFFFFFFFLL).value_or(model->driverBuild));
    // The default is false for a wired model whatever the OS says, so the refusal below is reached
    // only when the file itself asks for zeroConfig on a wired adapter.
    adapter.zeroConfig =
        reader.Bool("zeroConfig").value_or(model->wireless && ZeroConfigOnByDefault(os));
    if (adapter.zeroConfig && !model->wireless) {
        Refuse(reader.PathOf("zeroConfig"), "a wired adapter has no wireless service");
    }
    // The lists are checked against the OIDs of adapter.model, which must therefore be set by now.
    if (const json* faults = reader.Find("faults")) {
        adapter.faults = ReadFaults(*faults, reader.PathOf("faults"), adapter.model);
    }
    adapter.ip = ReadIp(reader.Find("ip"), reader.PathOf("ip"), adapter.mac);
    return adapter;
}

// Works in two passes. The first reads the adapters, refuses duplicates and collects the instance
// numbers given in the file; the second numbers the rest. Handing out numbers during the first
// pass could take one that a later adapter asks for explicitly. A missing key gives no adapters.
std::vector<ScenarioAdapter> ReadAdapters(const json* value, const ScenarioOs& os) {
    std::vector<ScenarioAdapter> adapters;
    if (value == nullptr) {
        return adapters;
    }
    AsArray(*value, "adapters", kMaxAdapters);
    // These maps hold the index of the adapter that first used a value, so a refusal can name both
    // places.
    std::map<MacAddress, size_t> macs;
    std::map<std::string, size_t> deviceNames;
    std::map<ULONG, size_t> instances;
    std::vector<bool> instanceGiven;
    for (size_t i = 0; i < value->size(); ++i) {
        std::string path = IndexPath("adapters", i);
        ScenarioAdapter adapter = ReadAdapter((*value)[i], path, os);
        if (auto [it, fresh] = macs.emplace(adapter.mac, i); !fresh) {
            Refuse(KeyPath(path, "mac"), "duplicate MAC address " +
                                             Quote(FormatMacAddress(adapter.mac)) + " (also " +
                                             IndexPath("adapters", it->second) + ")");
        }
        // Compared in lower case, so two GUIDs that differ only in the case of their digits are
        // duplicates.
        if (auto [it, fresh] = deviceNames.emplace(Lower(adapter.deviceName), i); !fresh) {
            Refuse(KeyPath(path, "deviceName"), "duplicate device name " +
                                                    Quote(adapter.deviceName) + " (also " +
                                                    IndexPath("adapters", it->second) + ")");
        }
        // Looks at the JSON because the adapter cannot tell: ReadAdapter stores 0 when the key is
        // missing, and 0 is also a number the file may give.
        instanceGiven.push_back((*value)[i].contains("instance"));
        if (instanceGiven.back()) {
            if (auto [it, fresh] = instances.emplace(adapter.instance, i); !fresh) {
                Refuse(KeyPath(path, "instance"), "duplicate instance " +
                                                      std::to_string(adapter.instance) + " (also " +
                                                      IndexPath("adapters", it->second) + ")");
            }
        }
        adapters.push_back(std::move(adapter));
    }
    // Adapters without an instance number take the free ones from 7 on, the first number a
    // network adapter usually gets in the class key after the system's own.
    ULONG next = 7;
    // With three adapters of which only the second gives an instance, 7, the first finds 7 taken
    // and gets 8, and the third gets 9. Numbers already given out go into the map too, so the
    // search moves on past them.
    for (size_t i = 0; i < adapters.size(); ++i) {
        if (instanceGiven[i]) {
            continue;
        }
        while (instances.count(next) != 0) {
            ++next;
        }
        adapters[i].instance = next;
        instances.emplace(next, i);
    }
    return adapters;
}

// ---- networks ----

ULONG ReadChannel(const ObjectReader& reader) {
    // Exactly one of the two keys must be present, and either way the result is a position in the
    // channel table. The dereferences of reader.Integer below rely on the key having been found
    // first.
    bool hasChannel = reader.Has("channel");
    bool hasFrequency = reader.Has("frequencyKhz");
    if (hasChannel && hasFrequency) {
        Refuse(reader.PathOf("frequencyKhz"), "give channel or frequencyKhz, not both");
    }
    if (hasFrequency) {
        LONGLONG khz = *reader.Integer("frequencyKhz", 0, 0xFFFFFFFFLL);
        // PositionFromFrequency gives 0 for a frequency outside the table; positions start at 1,
        // as the range for "channel" shows.
        ULONG position = PositionFromFrequency(static_cast<ULONG>(khz));
        if (position == 0) {
            Refuse(reader.PathOf("frequencyKhz"),
                   std::to_string(khz) + " kHz is not a frequency of the channel table");
        }
        return position;
    }
    if (!hasChannel) {
        Refuse(reader.PathOf("channel"), "missing (give channel or frequencyKhz)");
    }
    return static_cast<ULONG>(*reader.Integer("channel", 1, ChannelCount));
}

// Needs the resolved channel and mode, because they choose the default rates and the channel
// decides which rates are allowed. A missing key takes the defaults, but an empty array is
// refused. The rates keep the order of the file.
std::vector<BYTE> ReadRates(const ObjectReader& reader, ULONG channel, ScenarioNetworkMode mode) {
    const json* value = reader.Find("rates");
    if (value == nullptr) {
        return DefaultRates(channel, mode);
    }
    std::string path = reader.PathOf("rates");
    AsArray(*value, path, kMaxRates);
    if (value->empty()) {
        Refuse(path, "a network offers at least one rate");
    }
    std::vector<BYTE> rates;
    for (size_t i = 0; i < value->size(); ++i) {
        const json& rate = (*value)[i];
        std::string ratePath = IndexPath(path, i);
        // Tested before get<double>, which would otherwise raise the library's own type error
        // without naming the field.
        if (!rate.is_number()) {
            Refuse(ratePath, "expected a rate in Mbit/s");
        }
        std::optional<BYTE> units = RateUnitsFromMbps(rate.get<double>());
        if (!units) {
            Refuse(ratePath, rate.dump() + " Mbit/s is not an 802.11a/b/g rate");
        }
        // The 5 GHz band has only the OFDM rates of 802.11a, so 11 Mbit/s, valid on a 2.4 GHz
        // channel, is refused there.
        if (IsFiveGhzPosition(channel) && !IsOfdmRate(*units)) {
            Refuse(ratePath, rate.dump() + " Mbit/s is not offered at 5 GHz");
        }
        // Compares converted units, so 11 and 11.0 are the same rate.
        if (std::find(rates.begin(), rates.end(), *units) != rates.end()) {
            Refuse(ratePath, "duplicate rate " + rate.dump());
        }
        rates.push_back(*units);
    }
    return rates;
}

// Later fields lean on earlier ones: privacy defaults from the WEP key, authentication is checked
// against privacy, the rates need channel and mode, and the ATIM window needs mode and beacon
// period. Moving one of these reads ahead of what it depends on would test it against a value not
// yet set.
ScenarioNetwork ReadNetwork(const json& value, const std::string& path) {
    ObjectReader reader(
        value, path,
        {"ssid", "ssidHex", "bssid", "channel", "frequencyKhz", "rssi", "privacy", "wepKey",
         "authentication", "mode", "rates", "beaconPeriod", "atimWindow"});
    ScenarioNetwork network;
    // An SSID that is no UTF-8 comes as hex; the text beside it is then only its readable form.
    const char* ssidKey = reader.Has("ssidHex") ? "ssidHex" : "ssid";
    if (reader.Has("ssidHex")) {
        // The bytes come from the hex text alone, and what "ssid" says is not compared with them.
        std::optional<std::string> bytes = ParseSsidHex(reader.RequireString("ssidHex"));
        if (!bytes) {
            Refuse(reader.PathOf(ssidKey), "not an even count of hex digits");
        }
        network.ssid = std::move(*bytes);
        reader.String("ssid");  // still a string, if given
    } else {
        network.ssid = reader.RequireString("ssid");
    }
    // Measured after decoding, so ssidHex may have up to 64 digits. The refusal names whichever
    // key supplied the bytes.
    if (network.ssid.size() > kMaxSsidBytes) {
        Refuse(reader.PathOf(ssidKey),
               "longer than 32 bytes (" + std::to_string(network.ssid.size()) + ")");
    }
    network.bssid = ReadUnicastMac(reader, "bssid");
    network.channel = ReadChannel(reader);
    network.rssi = static_cast<LONG>(reader.Integer("rssi", kMinRssi, kMaxRssi).value_or(-60));

    if (std::optional<std::string> key = reader.String("wepKey")) {
        std::optional<std::vector<BYTE>> bytes = ParseWepKey(*key);
        if (!bytes) {
            Refuse(reader.PathOf("wepKey"),
                   "not a WEP key (5, 13 or 29 characters, or 10, 26 or 58 hex digits)");
        }
        network.wepKey = std::move(*bytes);
    }
    // A key implies privacy when the file does not say. The refusal below therefore needs an
    // explicit false beside a key, while privacy without a key is accepted.
    network.privacy = reader.Bool("privacy").value_or(!network.wepKey.empty());
    if (!network.privacy && !network.wepKey.empty()) {
        Refuse(reader.PathOf("wepKey"), "a key on a network without privacy");
    }
    if (std::optional<std::string> auth = reader.String("authentication")) {
        std::optional<ScenarioAuth> parsed = ParseAuth(*auth);
        if (!parsed) {
            Refuse(reader.PathOf("authentication"),
                   "unknown authentication " + Quote(*auth) + " (open or shared)");
        }
        network.authentication = *parsed;
    }
    // Shared key authentication works by proving knowledge of a WEP key, so it makes no sense on a
    // network without privacy.
    if (network.authentication == ScenarioAuth::Shared && !network.privacy) {
        Refuse(reader.PathOf("authentication"), "shared authentication needs privacy");
    }
    if (std::optional<std::string> mode = reader.String("mode")) {
        std::optional<ScenarioNetworkMode> parsed = ParseMode(*mode);
        if (!parsed) {
            Refuse(reader.PathOf("mode"),
                   "unknown mode " + Quote(*mode) + " (infrastructure or adhoc)");
        }
        network.mode = *parsed;
    }
    network.rates = ReadRates(reader, network.channel, network.mode);
    network.beaconPeriod =
        static_cast<ULONG>(reader.Integer("beaconPeriod", 1, 0xFFFF).value_or(100));
    network.atimWindow = static_cast<ULONG>(reader.Integer("atimWindow", 0, 0xFFFF).value_or(0));
    // Zero means no window and is accepted in both modes.
    if (network.atimWindow != 0 && network.mode != ScenarioNetworkMode::AdHoc) {
        Refuse(reader.PathOf("atimWindow"), "only an ad hoc network has an ATIM window");
    }
    // With the default beacon period of 100, an ad hoc network may have a window of 99, but 100 is
    // refused. The window lies at the start of the beacon interval and has to end before the next
    // one.
    if (network.atimWindow >= network.beaconPeriod && network.atimWindow != 0) {
        Refuse(reader.PathOf("atimWindow"), "not shorter than the beacon period");
    }
    return network;
}

// Only the BSSID must be unique; several networks may share an SSID, as access points of one
// network do. A missing key gives no networks.
std::vector<ScenarioNetwork> ReadNetworks(const json* value) {
    std::vector<ScenarioNetwork> networks;
    if (value == nullptr) {
        return networks;
    }
    AsArray(*value, "networks", kMaxNetworks);
    std::map<MacAddress, size_t> bssids;
    for (size_t i = 0; i < value->size(); ++i) {
        std::string path = IndexPath("networks", i);
        ScenarioNetwork network = ReadNetwork((*value)[i], path);
        if (auto [it, fresh] = bssids.emplace(network.bssid, i); !fresh) {
            Refuse(KeyPath(path, "bssid"), "duplicate BSSID " +
                                               Quote(FormatMacAddress(network.bssid)) + " (also " +
                                               IndexPath("networks", it->second) + ")");
        }
        networks.push_back(std::move(network));
    }
    return networks;
}

// ---- files and services ----

std::vector<ScenarioFile> ReadFiles(const json* value, const ScenarioOs& os) {
    // A missing key gives the default files of the OS, while an empty array gives none.
    if (value == nullptr) {
        return DefaultFiles(os);
    }
    AsArray(*value, "files", kMaxFiles);
    std::vector<ScenarioFile> files;
    // The location is part of the key, so the same name may appear once in each location but not
    // twice in one.
    std::set<std::pair<std::string, ScenarioFileLocation>> seen;
    for (size_t i = 0; i < value->size(); ++i) {
        ObjectReader reader((*value)[i], IndexPath("files", i), {"name", "location"});
        ScenarioFile file;
        file.name = RequirePlainName(reader, "name");
        if (std::optional<std::string> location = reader.String("location")) {
            std::optional<ScenarioFileLocation> parsed = ParseLocation(*location);
            if (!parsed) {
                Refuse(reader.PathOf("location"),
                       "unknown location " + Quote(*location) + " (system or program)");
            }
            file.location = *parsed;
        }
        // File names on the emulated drive are case-insensitive, as on Windows.
        if (!seen.emplace(Lower(file.name), file.location).second) {
            Refuse(reader.PathOf("name"), "duplicate file " + Quote(file.name));
        }
        files.push_back(std::move(file));
    }
    return files;
}

// The protocol driver's file is used by one product unless the file says otherwise; `null`
// leaves the count out, as an installation that never wrote it.
std::optional<ULONG> ReadSharedDlls(const ObjectReader& reader, const std::string& service) {
    const json* count = reader.Find("sharedDlls");
    // A missing key and a null differ: the missing one gives ferrox5 or ferrox4, in any case, a
    // count of 1 and leaves other services without one, while null removes the count for those two
    // as well.
    if (count == nullptr) {
        const std::string name = Lower(service);
        return name == "ferrox5" || name == "ferrox4" ? std::optional<ULONG>(1) : std::nullopt;
    }
    if (count->is_null()) {
        return std::nullopt;
    }
    return static_cast<ULONG>(AsInteger(*count, reader.PathOf("sharedDlls"), 0, 0x7FFFFFFF));
}

// As with files, a missing key means the defaults of the OS and an empty array means no services.
// Names are compared in lower case, but the service keeps the spelling of the file. When type or
// start is missing, the field keeps the value ScenarioService starts with.
std::vector<ScenarioService> ReadServices(const json* value, const ScenarioOs& os) {
    if (value == nullptr) {
        return DefaultServices(os);
    }
    AsArray(*value, "services", kMaxServices);
    std::vector<ScenarioService> services;
    std::set<std::string> seen;
    for (size_t i = 0; i < value->size(); ++i) {
        ObjectReader reader((*value)[i], IndexPath("services", i),
                            {"name", "type", "start", "running", "imagePath", "sharedDlls"});
        ScenarioService service;
        service.name = RequirePlainName(reader, "name");
        if (!seen.insert(Lower(service.name)).second) {
            Refuse(reader.PathOf("name"), "duplicate service " + Quote(service.name));
        }
        if (std::optional<std::string> type = reader.String("type")) {
            std::optional<ScenarioServiceType> parsed = ParseServiceType(*type);
            if (!parsed) {
                Refuse(reader.PathOf("type"),
                       "unknown service type " + Quote(*type) + " (kernel or win32)");
            }
            service.type = *parsed;
        }
        if (std::optional<std::string> start = reader.String("start")) {
            std::optional<ScenarioServiceStart> parsed = ParseServiceStart(*start);
            if (!parsed) {
                Refuse(reader.PathOf("start"), "unknown start type " + Quote(*start) +
                                                   " (boot, system, auto, demand or disabled)");
            }
            service.start = *parsed;
        }
        service.running = reader.Bool("running").value_or(false);
        // Tested after start has been read, so it sees the final start type.
        if (service.running && service.start == ScenarioServiceStart::Disabled) {
            Refuse(reader.PathOf("running"), "a disabled service cannot run");
        }
        service.imagePath = reader.String("imagePath").value_or("");
        if (service.imagePath.size() > kMaxImagePath) {
            Refuse(reader.PathOf("imagePath"), "longer than 259 characters");
        }
        service.sharedDlls = ReadSharedDlls(reader, service.name);
        services.push_back(std::move(service));
    }
    return services;
}

// ---- the Run key ----

std::vector<ScenarioRunEntry> ReadRun(const json* value, const ScenarioOs& os) {
    std::vector<ScenarioRunEntry> run;
    if (value == nullptr) {
        return run;
    }
    AsArray(*value, "run", kMaxRunEntries);
    // An empty array still passes on Windows CE, so the "run": [] that ScenarioToJson writes for
    // such a scenario can be read back.
    if (os.platformId == kPlatformWin32Ce && !value->empty()) {
        Refuse("run", "Windows CE has no Run key");
    }
    for (size_t i = 0; i < value->size(); ++i) {
        ObjectReader reader((*value)[i], IndexPath("run", i), {"name", "command"});
        ScenarioRunEntry entry{reader.RequireString("name"), reader.RequireString("command")};
        if (entry.name.empty() || entry.name.size() > kMaxRunName) {
            Refuse(reader.PathOf("name"), "must be 1 to 255 characters");
        }
        if (entry.command.empty() || entry.command.size() > kMaxRunCommand) {
            Refuse(reader.PathOf("command"), "must be 1 to 259 characters");
        }
        // A plain search is enough, as at most 16 entries mean no more than 120 comparisons. It
        // ignores case, as registry value names do.
        for (size_t earlier = 0; earlier < run.size(); ++earlier) {
            if (strcasecmp(run[earlier].name.c_str(), entry.name.c_str()) == 0) {
                Refuse(reader.PathOf("name"), "duplicate value " + Quote(entry.name) + " (also " +
                                                  IndexPath("run", earlier) + ")");
            }
        }
        run.push_back(std::move(entry));
    }
    return run;
}

// ---- shell ----

ScenarioShell ReadShell(const json* value) {
    ScenarioShell shell;
    if (value == nullptr) {
        return shell;
    }
    ObjectReader reader(*value, "shell", {"openResult"});
    // A missing key leaves openResult unset, which is different from a given 0. The upper bound is
    // the largest LONG, so the cast loses nothing.
    if (const std::optional<LONGLONG> result = reader.Integer("openResult", 0, 0x7FFFFFFF)) {
        shell.openResult = static_cast<LONG>(*result);
    }
    return shell;
}

// Reads the sections in order of dependence: the OS comes first because adapters, files, services,
// the Run entries and the logon default need it, and the adapters come before the PCI functions,
// which are read against them. A fault in any section throws and ends the reading.
Scenario ReadScenario(std::string_view text) {
    if (text.size() > kMaxScenarioBytes) {
        Refuse("scenario", "larger than 1 MiB");
    }
    // The size is checked before this, so an oversized text is never parsed. The document is a
    // named local because the reader and the pointers it finds refer to it until the scenario is
    // complete.
    json document = ParseJsonStrict(text);
    ObjectReader reader(document, "",
                        {"comment", "os", "user", "adapters", "networks", "files", "services",
                         "run", "logon", "pci", "shell"});
    Scenario scenario;
    scenario.comment = reader.String("comment").value_or("");
    scenario.os = ReadOs(reader.Find("os"));
    scenario.user = ReadUser(reader.Find("user"));
    scenario.adapters = ReadAdapters(reader.Find("adapters"), scenario.os);
    scenario.networks = ReadNetworks(reader.Find("networks"));
    scenario.files = ReadFiles(reader.Find("files"), scenario.os);
    scenario.services = ReadServices(reader.Find("services"), scenario.os);
    scenario.run = ReadRun(reader.Find("run"), scenario.os);
    // True by default except on Windows CE.
    scenario.logon = reader.Bool("logon").value_or(scenario.os.platformId != kPlatformWin32Ce);
    scenario.pci = ReadPciFunctions(reader.Find("pci"), scenario.adapters);
    scenario.shell = ReadShell(reader.Find("shell"));
    return scenario;
}

}  // namespace

// Turns the exceptions of the reading code into a result. The scenario is assigned only once
// ReadScenario has returned, so a failure leaves it unset with the error text filled in, and a
// partly read scenario does not get out. bad_alloc has to be caught ahead of std::exception, its
// base class, or it would get the general message.
ParsedScenario ParseScenario(std::string_view text) {
    ParsedScenario result;
    try {
        result.scenario = ReadScenario(text);
    } catch (const FieldError& e) {
        result.error = e.path + ": " + e.reason;
    } catch (const std::bad_alloc&) {
        result.error = "scenario: out of memory";
    } catch (const std::exception& e) {
        // The JSON library's other faults (a type error it raises itself) are still faults of
        // the file, not of the caller.
        result.error = std::string("scenario: ") + e.what();
    }
    return result;
}

// Failures to open or read the file and faults in its contents come back through the same error
// text, with the path in front. A fault in the Run section then reads as path, then "run: Windows
// CE has no Run key".
ParsedScenario LoadScenarioFile(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) {
        return {std::nullopt, path + ": cannot open the scenario file"};
    }
    std::ostringstream text;
    text << file.rdbuf();
    if (file.bad()) {
        return {std::nullopt, path + ": cannot read the scenario file"};
    }
    ParsedScenario result = ParseScenario(text.str());
    if (!result) {
        result.error = path + ": " + result.error;
    }
    return result;
}
