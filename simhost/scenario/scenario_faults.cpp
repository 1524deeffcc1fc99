/*
 * Turns an adapter's two fault lists from JSON into ScenarioAdapterFaults and back. ReadFaults
 * derives the OIDs the model answers, then passes "fail" and, with the OIDs found there, "garbage"
 * to ReadOidList, which throws at the first bad entry. Because "fail" is read first, an OID in
 * both lists is reported at its "garbage" entry. FormatOid writes a form that ParseOid accepts, so
 * the lists FaultsToJson writes parse back to the same numbers.
 */
#include "scenario_faults.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <map>

#include "adapters/supported_oids.h"
#include "json_fields.h"
#include "scenario_model.h"
#include "scenario_values.h"

namespace scenario_file {

namespace {

// Far more than the OIDs any model answers; keeps a mistaken file's size in check.
constexpr size_t kMaxFaultOids = 128;

// One list. `other` is the list read before it, so an OID in both is refused where it appears
// the second time.
std::vector<ULONG> ReadOidList(const nlohmann::json& value, const std::string& path,
                               const std::vector<NDIS_OID>& answered, const char* modelName,
                               const std::map<ULONG, std::string>& other) {
    AsArray(value, path, kMaxFaultOids);
    std::vector<ULONG> oids;
    // Maps an OID to the index where it first appeared, so that the message for a duplicate can
    // name that entry. The keys are numbers, so 0x0d010102 and 0x0D010102 count as the same OID.
    std::map<ULONG, size_t> seen;
    for (size_t i = 0; i < value.size(); ++i) {
        std::string itemPath = IndexPath(path, i);
        std::string text = AsString(value[i], itemPath);
        std::optional<ULONG> oid = ParseOid(text);
        // Refuse leaves by throwing, which the uses of *oid below rely on.
        if (!oid) {
            Refuse(itemPath, "malformed OID " + Quote(text) + " (0x and eight hex digits)");
        }
        if (std::find(answered.begin(), answered.end(), *oid) == answered.end()) {
            Refuse(itemPath,
                   FormatOid(*oid) + " is not an OID the " + modelName + " model answers");
        }
        if (auto [it, fresh] = seen.emplace(*oid, i); !fresh) {
            Refuse(itemPath, "duplicate OID " + FormatOid(*oid) + " (also " +
                                 IndexPath(path, it->second) + ")");
        }
        if (auto it = other.find(*oid); it != other.end()) {
            Refuse(itemPath, FormatOid(*oid) + " also in " + it->second +
                                 " (an OID fails or answers garbage, not both)");
        }
        oids.push_back(*oid);
    }
    return oids;
}

}  // namespace

std::optional<ULONG> ParseOid(std::string_view text) {
    if (text.size() != 10 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X')) {
        return std::nullopt;
    }
    ULONG oid = 0;
    for (char c : text.substr(2)) {
        auto byte = static_cast<unsigned char>(c);
        if (!std::isxdigit(byte)) {
            return std::nullopt;
        }
        int digit = std::isdigit(byte) ? c - '0' : std::tolower(byte) - 'a' + 10;
        // The length check leaves exactly eight digits, so the shifts fill 32 bits and push none
        // out. For 0x0D010102 the value is 0xD after two digits and 0xD01 after four.
        oid = (oid << 4) | static_cast<ULONG>(digit);
    }
    return oid;
}

std::string FormatOid(ULONG oid) {
    // Ten characters and the NUL.
    char text[11];
    std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(oid));
    return text;
}

ScenarioAdapterFaults ReadFaults(const nlohmann::json& value, const std::string& path,
                                 ScenarioModel model) {
    ObjectReader reader(value, path, {"fail", "garbage"});
    const std::vector<NDIS_OID> answered = SupportedOids(TraitsOf(ToAdapterModel(model)));
    const char* modelName = ModelInfoOf(model).name;
    ScenarioAdapterFaults faults;
    std::map<ULONG, std::string> failed;
    if (const nlohmann::json* fail = reader.Find("fail")) {
        faults.fail = ReadOidList(*fail, reader.PathOf("fail"), answered, modelName, {});
        for (size_t i = 0; i < faults.fail.size(); ++i) {
            // Remembers where the failing OID stands, for the message when "garbage" repeats it.
            failed.emplace(faults.fail[i], IndexPath("fail", i));
        }
    }
    if (const nlohmann::json* garbage = reader.Find("garbage")) {
        faults.garbage =
            ReadOidList(*garbage, reader.PathOf("garbage"), answered, modelName, failed);
    }
    return faults;
}

nlohmann::ordered_json FaultsToJson(const ScenarioAdapterFaults& faults) {
    auto list = [](const std::vector<ULONG>& oids) {
        nlohmann::ordered_json json = nlohmann::ordered_json::array();
        for (ULONG oid : oids) {
            json.push_back(FormatOid(oid));
        }
        return json;
    };
    // Both keys are written even when their lists are empty, as [].
    return {{"fail", list(faults.fail)}, {"garbage", list(faults.garbage)}};
}

}  // namespace scenario_file
