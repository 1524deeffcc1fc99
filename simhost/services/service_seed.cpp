/*
 * Turns the services a scenario lists into registry values, one key for each service. The seeding
 * function walks the list, has each entry completed from a small table of known services and from
 * the system's Windows directory, and writes the result value by value until an error stops it.
 * The keys and the list of services running at start take their names through the same mapping, so
 * a running name matches its seeded key.
 */
#include "service_seed.h"

#include "registry_values.h"
#include "text_compare.h"

namespace {

struct KnownService {
    const char* name;
    const char* displayName;
    const char* imagePath;  // for services run by a host process
};

constexpr KnownService kKnownServices[] = {
    {"WZCSVC", "Wireless Zero Configuration", "%SystemRoot%\\System32\\svchost.exe -k netsvcs"},
    {"WLANSVC", "WLAN AutoConfig",
     "%SystemRoot%\\system32\\svchost.exe -k LocalSystemNetworkRestricted"},
    {"Ferrox5", "Ferrox5 NDIS Protocol Driver", nullptr},
    {"Ferrox4", "Ferrox4 NDIS Protocol Driver", nullptr},
    {"NTSIM", "NTSIM", nullptr},
};

const KnownService* FindKnown(const std::string& name) {
    for (const KnownService& known : kKnownServices) {
        if (EqualsNoCase(known.name, name)) {
            return &known;
        }
    }
    return nullptr;
}

DWORD StartType(ScenarioServiceStart start) {
    switch (start) {
        case ScenarioServiceStart::Boot:
            return SERVICE_BOOT_START;
        case ScenarioServiceStart::System:
            return SERVICE_SYSTEM_START;
        case ScenarioServiceStart::Auto:
            return SERVICE_AUTO_START;
        // Falls to the last return, which also serves a value outside the enumeration.
        case ScenarioServiceStart::Demand:
            break;
        case ScenarioServiceStart::Disabled:
            return SERVICE_DISABLED;
    }
    return SERVICE_DEMAND_START;
}

}  // namespace

std::string SystemServiceName(const std::string& scenarioName) {
    return EqualsNoCase(scenarioName, "WZC") ? kZeroConfigServiceName : scenarioName;
}

std::string WindowsDirectory(const ScenarioOs& os) {
    // NT 4.0 and 2000 (5.0) pass. XP is 5.1 and fails on the minor number; CE can be 5.0 as well,
    // and the platform test keeps it out.
    const bool winnt = os.platformId == kPlatformWin32Nt && os.major <= 5 && os.minor == 0;
    return winnt ? "C:\\WINNT" : "C:\\WINDOWS";
}

ServiceConfig ConfigFor(const ScenarioService& service, const ScenarioOs& os) {
    ServiceConfig config;
    config.name = SystemServiceName(service.name);
    const KnownService* known = FindKnown(config.name);
    config.displayName = known ? known->displayName : config.name;
    config.start = StartType(service.start);
    config.errorControl = SERVICE_ERROR_NORMAL;
    if (!service.imagePath.empty()) {
        config.type = service.type == ScenarioServiceType::Kernel ? SERVICE_KERNEL_DRIVER
                                                                  : SERVICE_WIN32_OWN_PROCESS;
        config.imagePath = service.imagePath;
    } else if (service.type == ScenarioServiceType::Kernel) {
        config.type = SERVICE_KERNEL_DRIVER;
        // The full path in the object manager's form: the uninstall helper drops the first four
        // characters ("\??\") to get the file's name in SharedDLLs.
        config.imagePath =
            "\\??\\" + WindowsDirectory(os) + "\\system32\\DRIVERS\\" + config.name + ".sys";
    } else {
        config.type = SERVICE_WIN32_OWN_PROCESS;
        // A service missing from the table gets a path made of its name: "Idle" becomes
        // "%SystemRoot%\System32\Idle.exe". The variable stays unexpanded, which is why the value
        // is written as REG_EXPAND_SZ.
        config.imagePath = known && known->imagePath
                               ? known->imagePath
                               : "%SystemRoot%\\System32\\" + config.name + ".exe";
    }
    return config;
}

LONG SeedServiceKeys(const Scenario& scenario) {
    using namespace service_registry;
    for (const ScenarioService& service : scenario.services) {
        const ServiceConfig config = ConfigFor(service, scenario.os);
        const std::string key = std::string(kServicesKey) + "\\" + config.name;
        // The braced list is evaluated in full before the loop body runs, so all five writes are
        // tried even if the first fails; the first error in list order is the one returned.
        for (LONG rc :
             {SetDword(key, "Type", config.type, true), SetDword(key, "Start", config.start, true),
              SetDword(key, "ErrorControl", config.errorControl, true),
              SetString(key, "ImagePath", config.imagePath, REG_EXPAND_SZ, true),
              SetString(key, "DisplayName", config.displayName, REG_SZ, true)}) {
            if (rc != ERROR_SUCCESS) {
                return rc;
            }
        }
        if (service.sharedDlls) {
            // Read back, because an ImagePath already in the registry is kept and may differ from
            // the configured one; the count must belong to the path that is really there.
            const std::string file = ReadString(key, "ImagePath").value_or(config.imagePath);
            // With four characters or fewer nothing would be left for the value's name.
            if (file.size() > 4) {
                if (LONG rc =
                        SetDword(kSharedDllsKey, file.substr(4).c_str(), *service.sharedDlls, true);
                    rc != ERROR_SUCCESS) {
                    return rc;
                }
            }
        }
    }
    return ERROR_SUCCESS;
}

std::vector<std::string> ServicesRunningAtStart(const Scenario& scenario) {
    std::vector<std::string> names;
    for (const ScenarioService& service : scenario.services) {
        if (service.running) {
            names.push_back(SystemServiceName(service.name));
        }
    }
    return names;
}
