// The adapter's "faults" key: OIDs written as hex text, each one an OID the model answers, in
// one of the two lists at most. Shared by the parser and the writer.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "scenario.h"

namespace scenario_file {

// "0x0D010102": 0x and eight hex digits, either case; nullopt for anything else.
std::optional<ULONG> ParseOid(std::string_view text);
std::string FormatOid(ULONG oid);  // "0x0D010102", upper-case digits

// Reads {"fail": [...], "garbage": [...]} at `path`; refuses (FieldError) a malformed OID, one
// the model does not answer, one listed twice, and one in both lists.
ScenarioAdapterFaults ReadFaults(const nlohmann::json& value, const std::string& path,
                                 ScenarioModel model);
nlohmann::ordered_json FaultsToJson(const ScenarioAdapterFaults& faults);

}  // namespace scenario_file
