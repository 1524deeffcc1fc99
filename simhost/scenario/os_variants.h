// The operating systems a scenario can name, with what each one reports: GetVersionEx's numbers,
// the service packs it had, the registry's product options, the kernel side's NDIS and WDM
// versions, and the module files and services a fresh installation of the suite finds there.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "scenario.h"

namespace scenario_file {

struct OsVariant {
    const char* name;
    const char* displayName;  // for messages: "Windows XP"
    ULONG platformId;
    ULONG major;
    ULONG minor;
    ULONG build;  // without a service pack
    ULONG maxServicePack;
    bool server;
    bool ndisRefuses50;
    ULONG wdmMajor;
    ULONG wdmMinor;
    ULONG timeIncrement;  // 100-ns units
};

// The variant of that name, or null.
const OsVariant* FindOsVariant(std::string_view name);
// "win95, win98, ..." for messages.
std::string OsVariantNames();

// The build number GetVersionEx reports with that service pack (Vista and 7 count it up).
ULONG OsBuild(const OsVariant& variant, ULONG servicePack);
// Whether the system's wireless service manages a new adapter by default (XP SP1 and later,
// Windows CE).
bool ZeroConfigOnByDefault(const ScenarioOs& os);
std::vector<ScenarioFile> DefaultFiles(const ScenarioOs& os);
std::vector<ScenarioService> DefaultServices(const ScenarioOs& os);

}  // namespace scenario_file
