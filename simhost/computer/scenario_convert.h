// The scenario file describes a computer in its own terms; the adapter model and the radio world
// take theirs. These converters are the one place where the two meet: model names, packed driver
// versions, stored parameters as the registry's texts versus the driver's numbers, and rates
// without versus with the basic-rate bit.
#pragma once

#include <optional>
#include <string_view>

#include "adapters/adapter_config.h"
#include "ddk/kernel.h"
#include "scenario/scenario.h"
#include "scenario/scenario_model.h"
#include "world/network_config.h"

AdapterConfig ToAdapterConfig(const ScenarioAdapter& adapter);
// What the driver would read if the registry held exactly the scenario's values.
StoredParameters ToStoredParameters(const ScenarioAdapterParameters& parameters);
// One stored value as the driver reads it; nullopt when the driver would ignore it.
std::optional<ULONG> StoredNumber(std::string_view text);
std::vector<BYTE> StoredSsid(std::string_view text);

NetworkConfig ToNetworkConfig(const ScenarioNetwork& network);
// The way back, for the status report: rates lose the basic-rate bit again.
ScenarioNetwork ToScenarioNetwork(const NetworkConfig& network);

KernelSettings ToKernelSettings(const ScenarioOs& os);
