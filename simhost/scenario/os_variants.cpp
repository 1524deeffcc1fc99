#include "os_variants.h"

#include <array>

namespace scenario_file {

namespace {

constexpr ULONG kOneMillisecond = 10000;
constexpr ULONG kStockNtTick = 156250;

// WDM minor versions as IoIsWdmVersionAvailable counts them: 0x10 is Windows 2000, the first
// version the protocol driver reads adapter names in UTF-16 on. The clock ticks every 15.625 ms
// on a stock NT-family system (nothing having asked for a finer timer), every millisecond on the
// 9x family and CE.
constexpr std::array<OsVariant, 11> kVariants = {{
    {"win95", "Windows 95", kPlatformWin32Windows, 4, 0, 950, 0, false, true, 0, 0x00,
     kOneMillisecond},
    {"win98", "Windows 98", kPlatformWin32Windows, 4, 10, 1998, 0, false, false, 1, 0x00,
     kOneMillisecond},
    {"win98se", "Windows 98 SE", kPlatformWin32Windows, 4, 10, 2222, 0, false, false, 1, 0x05,
     kOneMillisecond},
    {"winme", "Windows Me", kPlatformWin32Windows, 4, 90, 3000, 0, false, false, 1, 0x05,
     kOneMillisecond},
    {"nt4", "Windows NT 4.0", kPlatformWin32Nt, 4, 0, 1381, 6, false, true, 0, 0x00, kStockNtTick},
    {"win2000", "Windows 2000", kPlatformWin32Nt, 5, 0, 2195, 4, false, false, 1, 0x10,
     kStockNtTick},
    {"xp", "Windows XP", kPlatformWin32Nt, 5, 1, 2600, 3, false, false, 1, 0x20, kStockNtTick},
    {"server2003", "Windows Server 2003", kPlatformWin32Nt, 5, 2, 3790, 2, true, false, 1, 0x30,
     kStockNtTick},
    {"vista", "Windows Vista", kPlatformWin32Nt, 6, 0, 6000, 2, false, false, 6, 0x00,
     kStockNtTick},
    {"win7", "Windows 7", kPlatformWin32Nt, 6, 1, 7600, 1, false, false, 6, 0x10, kStockNtTick},
    {"ce", "Windows CE", kPlatformWin32Ce, 5, 0, 1400, 0, false, false, 0, 0x00, kOneMillisecond},
}};

bool IsNtFamily(const ScenarioOs& os) {
    return os.platformId == kPlatformWin32Nt;
}

}  // namespace

const OsVariant* FindOsVariant(std::string_view name) {
    for (const OsVariant& variant : kVariants) {
        if (name == variant.name) {
            return &variant;
        }
    }
    return nullptr;
}

std::string OsVariantNames() {
    std::string names;
    for (const OsVariant& variant : kVariants) {
        if (!names.empty()) {
            names += ", ";
        }
        names += variant.name;
    }
    return names;
}

ULONG OsBuild(const OsVariant& variant, ULONG servicePack) {
    if (variant.major == 6) {
        return variant.build + servicePack;
    }
    return variant.build;
}

bool ZeroConfigOnByDefault(const ScenarioOs& os) {
    if (os.platformId == kPlatformWin32Ce) {
        return true;
    }
    if (!IsNtFamily(os)) {
        return false;
    }
    if (os.major == 5 && os.minor == 1) {
        return os.servicePack >= 1;
    }
    return os.major > 5 || (os.major == 5 && os.minor >= 2);
}

std::vector<ScenarioFile> DefaultFiles(const ScenarioOs& os) {
    std::vector<ScenarioFile> files;
    // The client library of the zero-configuration service, where the suite loads it.
    bool hasZeroConfigClient =
        os.platformId == kPlatformWin32Ce || (IsNtFamily(os) && os.major == 5 && os.minor >= 1);
    if (hasZeroConfigClient) {
        files.push_back({"wzcsapi.dll", ScenarioFileLocation::System});
    }
    if (os.platformId == kPlatformWin32Ce) {
        // CE's Winsock 1.1: WSAStartup fails without it.
        files.push_back({"winsock.dll", ScenarioFileLocation::System});
    } else {
        files.push_back({"SETUPAPI.DLL", ScenarioFileLocation::System});
        files.push_back({"Coriax32.DLL", ScenarioFileLocation::Program});
        files.push_back({"Ravres.dll", ScenarioFileLocation::Program});
    }
    return files;
}

std::vector<ScenarioService> DefaultServices(const ScenarioOs& os) {
    std::vector<ScenarioService> services;
    if (!IsNtFamily(os)) {
        return services;
    }
    // NT 4 knows the protocol driver under its NDIS 4 name.
    const char* driver = os.major == 4 ? "Ferrox4" : "Ferrox5";
    // One product, the suite, uses the protocol driver's file.
    services.push_back(
        {driver, ScenarioServiceType::Kernel, ScenarioServiceStart::Auto, true, "", 1});
    if (os.major == 5 && os.minor >= 1) {
        services.push_back(
            {"WZC", ScenarioServiceType::Win32, ScenarioServiceStart::Auto, true, "", {}});
    } else if (os.major >= 6) {
        services.push_back(
            {"WLANSVC", ScenarioServiceType::Win32, ScenarioServiceStart::Auto, true, "", {}});
    }
    return services;
}

}  // namespace scenario_file
