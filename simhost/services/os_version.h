// The operating system as the programs ask for it: GetVersionEx's and GetVersion's answers,
// and the registry values the suite reads beside them ("CSDVersion", "ProductType",
// "ProductSuite", and on the 9x family "VersionNumber"), all from the scenario's OS.
#pragma once

#include <string>

#include "scenario.h"
#include "win32/types.h"

inline constexpr const char* kNtCurrentVersionKey =
    "Software\\Microsoft\\Windows NT\\CurrentVersion";
inline constexpr const char* kProductOptionsKey =
    "System\\CurrentControlSet\\Control\\ProductOptions";
inline constexpr const char* kWindowsCurrentVersionKey =
    "Software\\Microsoft\\Windows\\CurrentVersion";

// OSVERSIONINFOA's fields; the CSD text is cut to the record's 127 characters.
struct OsVersionAnswer {
    DWORD dwMajorVersion = 0;
    DWORD dwMinorVersion = 0;
    DWORD dwBuildNumber = 0;
    DWORD dwPlatformId = 0;
    std::string szCSDVersion;

    bool operator==(const OsVersionAnswer&) const = default;
};

// On the 9x family the build number's high word repeats the major and minor version, as those
// systems report it; NT and CE give the build alone.
OsVersionAnswer GetVersionExAnswer(const ScenarioOs& os);
// Major in the low byte, minor in the next; the build in the high word on NT and CE, the high
// bit set on the 9x family.
DWORD GetVersionAnswer(const ScenarioOs& os);
// Writes the values that are absent. Nothing on CE.
LONG SeedOsRegistryValues(const ScenarioOs& os);
