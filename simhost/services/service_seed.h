// The services of a scenario's computer in the registry: their keys under
// "SYSTEM\CurrentControlSet\Services", and the SharedDLLs reference count of the protocol
// driver's file that the uninstall helper consults before removing the driver's service.
// Seeding writes only what is absent, so what the programs changed in an earlier run stays.
#pragma once

#include <string>
#include <vector>

#include "scenario.h"
#include "service_manager.h"

inline constexpr const char* kSharedDllsKey =
    "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\SharedDLLs";
// The zero-configuration service as the system registers it; scenario files may call it "WZC".
inline constexpr const char* kZeroConfigServiceName = "WZCSVC";
inline constexpr const char* kWlanServiceName = "WLANSVC";

// The system's name of a scenario's service.
std::string SystemServiceName(const std::string& scenarioName);
// "C:\WINDOWS" (or "C:\WINNT" on NT 4 and 2000).
std::string WindowsDirectory(const ScenarioOs& os);
ServiceConfig ConfigFor(const ScenarioService& service, const ScenarioOs& os);

// Writes the absent service keys and values of the scenario's services, and each service's
// SharedDLLs count where the scenario gives one (the protocol driver's is 1 by default: one
// product uses the file). The value's name is the service's ImagePath without its first four
// characters ("\??\"), which is how the uninstall helper finds it.
LONG SeedServiceKeys(const Scenario& scenario);
// The system names of the services the scenario has running at start.
std::vector<std::string> ServicesRunningAtStart(const Scenario& scenario);
