// The PCI bus of a scenario's computer: a host bridge at 00:00.0, a function for each plugged
// adapter that sits on PCI (the AX10, the 11b adapter, the foreign and the wired one; the AX20 is
// a USB device), at bus 0 from device 11 on in the adapters' order, and the file's own `pci`
// functions: other controllers of the maker, bridges and the rest (docs/scenario.md).
#pragma once

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "scenario.h"

// The first device number the adapters' functions take on bus 0.
inline constexpr ULONG kFirstAdapterPciDevice = 11;

// Every function on the bus: the host bridge, the adapters', then the scenario's own.
std::vector<ScenarioPciFunction> ScenarioPciBus(const Scenario& scenario);

namespace scenario_file {

// Reads the file's `pci` array; a place already taken (by the host bridge, an adapter or an
// earlier entry) is refused. Throws FieldError, as the rest of the parser.
std::vector<ScenarioPciFunction> ReadPciFunctions(const nlohmann::json* value,
                                                  const std::vector<ScenarioAdapter>& adapters);
nlohmann::ordered_json PciFunctionsToJson(const std::vector<ScenarioPciFunction>& functions);

}  // namespace scenario_file
