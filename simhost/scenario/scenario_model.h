// The scenario's adapter model names as the simulated adapters know them: the one mapping, used
// by the fault checks here and by the computer's converters.
#pragma once

#include "adapters/adapter_config.h"
#include "scenario.h"

AdapterModel ToAdapterModel(ScenarioModel model);
