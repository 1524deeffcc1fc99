/*
 * Builds the list of PCI functions a scenario's computer shows, and converts the scenario's own
 * `pci` entries from and to JSON. BuiltInFunctions is the common base: ScenarioPciBus puts its
 * result ahead of the scenario's entries, and ReadPciFunctions uses the same result to mark places
 * as taken before it reads the first entry. The adapters must therefore be known before the `pci`
 * array is read, and both calls must see the same ones, or a place that passed the check could
 * collide in the final list. Nothing is kept between calls.
 */
#include "scenario_pci.h"

#include <cstdio>
#include <map>
#include <tuple>

#include "json_fields.h"
#include "kestrin_ids.h"

using nlohmann::json;
using nlohmann::ordered_json;
using namespace scenario_file;

namespace {

// Limits the entries of the `pci` array alone; the host bridge and the adapters' functions do not
// count towards it.
constexpr size_t kMaxPciFunctions = 64;

// Identifiers of the functions the computer brings itself.
constexpr ULONG kChipsetVendorId = 0x8086;
constexpr ULONG kHostBridgeDeviceId = 0x7190;
constexpr ULONG kWiredDeviceId = 0x100E;
constexpr ULONG kForeignVendorId = 0x168C;
constexpr ULONG kForeignDeviceId = 0x0013;

// What depends on the adapter model alone; the place on the bus is given out in BuiltInFunctions.
// When onPci is false the other fields are zero and mean nothing.
struct AdapterFunction {
    bool onPci;
    ULONG vendorId, deviceId, subClass, subsystemId, revision;
};

// A model without a returning case reaches the last line and counts as not on PCI, so a new PCI
// model stays off the bus until it has a case here.
AdapterFunction FunctionOf(ScenarioModel model) {
    switch (model) {
        case ScenarioModel::AX10:
            return {true, KestrinVendorId, KESTRIN_DEVICE_AX10, 0x80, 0x0010, 0x01};
        case ScenarioModel::B11:
            return {true, KestrinVendorId, KESTRIN_DEVICE_11B, 0x80, 0x0011, 0x02};
        case ScenarioModel::Foreign:
            return {true, kForeignVendorId, kForeignDeviceId, 0x80, 0x0001, 0x01};
        case ScenarioModel::Ethernet:
            return {true, kChipsetVendorId, kWiredDeviceId, 0x00, 0x001E, 0x02};
        case ScenarioModel::AX20:
            break;  // on USB, never in PCI configuration space
    }
    return {false, 0, 0, 0, 0, 0};
}

// Device numbers go only to adapters that get a function, so skipped ones leave no gap: with an
// AX10, an AX20 and a wired adapter all plugged, the AX10 is device 11 and the wired one device
// 12. Fields not set here, such as the bus and function numbers, keep the defaults of
// ScenarioPciFunction.
std::vector<ScenarioPciFunction> BuiltInFunctions(const std::vector<ScenarioAdapter>& adapters) {
    std::vector<ScenarioPciFunction> functions;
    ScenarioPciFunction host;
    host.vendorId = kChipsetVendorId;
    host.deviceId = kHostBridgeDeviceId;
    host.classCode = 0x06;
    host.subClass = 0x00;
    host.subsystemVendorId = kChipsetVendorId;
    host.revision = 0x03;
    functions.push_back(host);
    ULONG device = kFirstAdapterPciDevice;
    for (const ScenarioAdapter& adapter : adapters) {
        const AdapterFunction model = FunctionOf(adapter.model);
        // A card that is not in its slot at start is not in configuration space either.
        if (!model.onPci || !adapter.plugged) {
            continue;
        }
        ScenarioPciFunction function;
        function.device = device++;
        function.vendorId = model.vendorId;
        function.deviceId = model.deviceId;
        function.subClass = model.subClass;
        function.subsystemVendorId = model.vendorId;
        function.subsystemId = model.subsystemId;
        function.revision = model.revision;
        functions.push_back(function);
    }
    return functions;
}

// A number as JSON gives it, or hex text "0x17E4" as identifiers are usually written.
ULONG ReadNumber(const ObjectReader& reader, std::string_view key, ULONG max, ULONG fallback) {
    const json* value = reader.Find(key);
    if (value == nullptr) {
        return fallback;
    }
    const std::string path = reader.PathOf(key);
    if (!value->is_string()) {
        return static_cast<ULONG>(AsInteger(*value, path, 0, max));
    }
    const std::string text = value->get<std::string>();
    unsigned long parsed = 0;
    int used = 0;
    // The length test comes first because text[1] is read next; it also demands a digit after the
    // prefix and allows at most eight, which fit 32 bits. The scan would stop quietly at a bad
    // character, so the count from %n must equal the whole length: "0x17G4" stops after 4 of 6
    // characters and is refused, and so is "1x17" after 1 of 4.
    if (text.size() < 3 || text.size() > 10 || (text[1] != 'x' && text[1] != 'X') ||
        std::sscanf(text.c_str(), "%lx%n", &parsed, &used) != 1 ||
        static_cast<size_t>(used) != text.size() || parsed > max) {
        char range[16];
        std::snprintf(range, sizeof(range), "0x%lX", static_cast<unsigned long>(max));
        Refuse(path, "not a number from 0 to " + std::string(range) + ": " + Quote(text));
    }
    return static_cast<ULONG>(parsed);
}

// All three parts are hexadecimal, while the JSON output writes them as plain numbers: device 11
// on bus 0 reads 00:0B.0 here.
std::string PlaceText(const ScenarioPciFunction& f) {
    char text[16];
    std::snprintf(text, sizeof(text), "%02X:%02X.%X", static_cast<unsigned>(f.bus),
                  static_cast<unsigned>(f.device), static_cast<unsigned>(f.function));
    return text;
}

// The width is a minimum, padded with zeros: 0x10 with 4 digits gives "0x0010", a form ReadNumber
// takes back.
std::string Hex(ULONG value, int digits) {
    char text[16];
    std::snprintf(text, sizeof(text), "0x%0*X", digits, static_cast<unsigned>(value));
    return text;
}

}  // namespace

// Joins the two lists without looking for duplicates; places are unique only if scenario.pci was
// checked against these adapters.
std::vector<ScenarioPciFunction> ScenarioPciBus(const Scenario& scenario) {
    std::vector<ScenarioPciFunction> functions = BuiltInFunctions(scenario.adapters);
    functions.insert(functions.end(), scenario.pci.begin(), scenario.pci.end());
    return functions;
}

namespace scenario_file {

std::vector<ScenarioPciFunction> ReadPciFunctions(const json* value,
                                                  const std::vector<ScenarioAdapter>& adapters) {
    std::vector<ScenarioPciFunction> functions;
    if (value == nullptr) {
        return functions;
    }
    AsArray(*value, "pci", kMaxPciFunctions);
    // Maps each occupied place to the words that name its holder, so that a refusal can say what
    // is in the way.
    std::map<std::tuple<ULONG, ULONG, ULONG>, std::string> taken;
    // An unplugged adapter has no function here, so its place stays free for an entry of the file.
    for (const ScenarioPciFunction& builtIn : BuiltInFunctions(adapters)) {
        taken[{builtIn.bus, builtIn.device, builtIn.function}] =
            builtIn.bus == 0 && builtIn.device == 0 ? "the host bridge" : "an adapter";
    }
    for (size_t i = 0; i < value->size(); ++i) {
        ObjectReader reader(
            (*value)[i], IndexPath("pci", i),
            {"bus", "device", "function", "vendorId", "deviceId", "classCode", "subClass",
             "subsystemVendorId", "subsystemId", "revision", "secondaryBus"});
        ScenarioPciFunction f;
        f.bus = ReadNumber(reader, "bus", 0xFF, 0);
        // The only part of the place without a default. It goes straight to AsInteger, so
        // ReadNumber's hex text does not apply to it.
        f.device =
            static_cast<ULONG>(AsInteger(reader.Require("device"), reader.PathOf("device"), 0, 31));
        f.function = ReadNumber(reader, "function", 7, 0);
        // 0xFFFF is left out because on PCI a read of that vendor identifier means that no
        // function is present.
        f.vendorId = ReadNumber(reader, "vendorId", 0xFFFE, KestrinVendorId);
        f.deviceId = ReadNumber(reader, "deviceId", 0xFFFF, 0);
        // ReadNumber gives 0 both for a missing key and for a written 0, so presence is asked
        // separately; a written 0 is accepted.
        if (!reader.Has("deviceId")) {
            Refuse(reader.PathOf("deviceId"), "required");
        }
        f.classCode = ReadNumber(reader, "classCode", 0xFF, 0x02);
        f.subClass = ReadNumber(reader, "subClass", 0xFF, 0x80);
        // Falls back to the entry's own vendor, as the built-in functions do, so vendorId has to
        // be read before this.
        f.subsystemVendorId = ReadNumber(reader, "subsystemVendorId", 0xFFFF, f.vendorId);
        f.subsystemId = ReadNumber(reader, "subsystemId", 0xFFFF, 0);
        f.revision = ReadNumber(reader, "revision", 0xFF, 0);
        f.secondaryBus = ReadNumber(reader, "secondaryBus", 0xFF, 0);
        // The class and the bus number must agree in both directions. Bus 0 stands for "none", so
        // a written 0 passes on a function that is not a bridge.
        const bool bridge = f.classCode == 0x06 && f.subClass == 0x04;
        if (bridge != (f.secondaryBus != 0)) {
            Refuse(reader.PathOf("secondaryBus"),
                   bridge ? "a PCI-to-PCI bridge needs the bus behind it (1 to 255)"
                          : "only a PCI-to-PCI bridge (class 0x06, sub-class 0x04) leads to a bus");
        }
        // Numbers that only grow from bridge to bridge cannot form a loop: a bridge on bus 2 may
        // lead to bus 3, but not to 2 or 1. On bus 255 no value is left for a bridge.
        if (bridge && f.secondaryBus <= f.bus) {
            Refuse(reader.PathOf("secondaryBus"),
                   "the bus behind a bridge is numbered above its own");
        }
        // emplace leaves an existing entry as it is, so on a clash place->second still names the
        // first holder. With an AX10 as the first plugged adapter, an entry for device 11 is
        // refused with "place 00:0B.0 is taken (an adapter)".
        auto [place, added] =
            taken.emplace(std::tuple{f.bus, f.device, f.function}, IndexPath("pci", i));
        if (!added) {
            Refuse(reader.Path(), "place " + PlaceText(f) + " is taken (" + place->second + ")");
        }
        functions.push_back(f);
    }
    return functions;
}

// Writes the place as plain numbers, because the reader takes the device through AsInteger, and
// the identifiers as hex text. The ordered JSON type keeps the keys in the order given here.
ordered_json PciFunctionsToJson(const std::vector<ScenarioPciFunction>& functions) {
    ordered_json array = ordered_json::array();
    for (const ScenarioPciFunction& f : functions) {
        ordered_json entry = {{"bus", f.bus},
                              {"device", f.device},
                              {"function", f.function},
                              {"vendorId", Hex(f.vendorId, 4)},
                              {"deviceId", Hex(f.deviceId, 4)},
                              {"classCode", Hex(f.classCode, 2)},
                              {"subClass", Hex(f.subClass, 2)},
                              {"subsystemVendorId", Hex(f.subsystemVendorId, 4)},
                              {"subsystemId", Hex(f.subsystemId, 4)},
                              {"revision", Hex(f.revision, 2)}};
        // Left out when 0, which is also what the reader assumes for a missing key.
        if (f.secondaryBus != 0) {
            entry["secondaryBus"] = f.secondaryBus;
        }
        array.push_back(std::move(entry));
    }
    return array;
}

}  // namespace scenario_file
