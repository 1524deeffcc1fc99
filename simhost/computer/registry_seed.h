// The simulated computer's part of the registry: what the installation of each adapter left in
// its key under the network class key, and what the adapter's driver reads back from there when
// it starts. The registry outlives a restart of simhost, and the utility rewrites these values,
// so seeding only adds what is absent: what was written since survives.
#pragma once

#include <string>

#include "adapters/adapter_config.h"
#include "scenario/scenario.h"

// The adapter's key under HKEY_LOCAL_MACHINE, as its family of systems has it:
// "System\CurrentControlSet\Control\Class\{4D36E972-...}\0007" on NT,
// "System\CurrentControlSet\Services\Class\Net\0007" on the 9x family, and
// "Comm\<device name>\Parms" on CE.
std::string AdapterKeyPath(const ScenarioOs& os, const ScenarioAdapter& adapter);

// Where Windows keeps the programs that start when a user logs on.
inline constexpr const char* kRunKeyPath = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";

// Writes the emulated user and the administrator right, adds every adapter's key and values
// where absent, and makes the Run key with the scenario's entries where absent. Empty on success,
// else a message naming the key and the registry's error.
std::string SeedRegistry(const Scenario& scenario);

// The four stored parameters as the driver reads them from the adapter's key: a missing key or
// value leaves that parameter absent; a text the driver cannot use leaves it absent too.
StoredParameters ReadStoredParameters(const ScenarioOs& os, const ScenarioAdapter& adapter);
