/*
 * Derives the answers of the two version calls and the version values in the registry from the
 * same ScenarioOs, so that a program gets a consistent system whichever it asks. The platform id
 * picks the layout in each case. The functions keep no state; only SeedOsRegistryValues writes
 * anything, and that goes to the registry.
 */
#include "os_version.h"

#include "registry/registry.h"
#include "registry_values.h"

namespace {

// Longer service pack texts are cut to this length, not refused.
constexpr size_t kCsdCharacters = 127;

}  // namespace

OsVersionAnswer GetVersionExAnswer(const ScenarioOs& os) {
    OsVersionAnswer answer;
    answer.dwMajorVersion = os.major;
    answer.dwMinorVersion = os.minor;
    answer.dwPlatformId = os.platformId;
    answer.dwBuildNumber = os.build & 0xFFFF;
    // Windows 9x repeats the version above the build: 4.10.2222 gives 0x040A08AE. Elsewhere the
    // upper half stays 0.
    if (os.platformId == kPlatformWin32Windows) {
        answer.dwBuildNumber |= (os.major & 0xFF) << 24 | (os.minor & 0xFF) << 16;
    }
    answer.szCSDVersion = os.csdVersion.substr(0, kCsdCharacters);
    return answer;
}

DWORD GetVersionAnswer(const ScenarioOs& os) {
    // The major version is in the lowest byte, the minor above it: 5.1 build 2600 gives
    // 0x0A280105. The top bit marks Windows 9x, whose answer carries no build, and the 0x7FFF mask
    // keeps a large build from setting it elsewhere.
    const DWORD version = (os.major & 0xFF) | (os.minor & 0xFF) << 8;
    if (os.platformId == kPlatformWin32Windows) {
        return version | 0x80000000;
    }
    return version | (os.build & 0x7FFF) << 16;
}

LONG SeedOsRegistryValues(const ScenarioOs& os) {
    using namespace service_registry;
    if (os.platformId == kPlatformWin32Windows) {
        const std::string number = std::to_string(os.major) + "." + std::to_string(os.minor) + "." +
                                   std::to_string(os.build);
        return SetString(kWindowsCurrentVersionKey, "VersionNumber", number, REG_SZ, true);
    }
    // Platforms other than NT and 9x get no values, and that counts as success.
    if (os.platformId != kPlatformWin32Nt) {
        return ERROR_SUCCESS;
    }
    const std::string current = std::to_string(os.major) + "." + std::to_string(os.minor);
    LONG results[] = {
        SetString(kNtCurrentVersionKey, "CurrentVersion", current, REG_SZ, true),
        SetString(kNtCurrentVersionKey, "CurrentBuildNumber", std::to_string(os.build), REG_SZ,
                  true),
        // A system without a service pack has no "CSDVersion" at all.
        os.csdVersion.empty()
            ? ERROR_SUCCESS
            : SetString(kNtCurrentVersionKey, "CSDVersion", os.csdVersion, REG_SZ, true),
        SetString(kProductOptionsKey, "ProductType", os.productType, REG_SZ, true),
        SetMultiString(kProductOptionsKey, "ProductSuite", os.productSuite, true),
    };
    // All the writes have been tried by now, in the order listed; a failure does not stop the
    // later ones, and the first error is the one returned.
    for (LONG rc : results) {
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    return ERROR_SUCCESS;
}
