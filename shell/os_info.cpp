/*
 * Turns the system's version calls and a few registry values into one OsInfo record, then answers
 * yes-or-no questions about it. ReadOsInfo takes its numbers from GetVersionExA or, where that
 * call is absent or fails, from GetVersion's packed number and the registry. The predicates look
 * only at the record they are given, except IsServerEdition, which also reads the registry, anew
 * at each call, when the record is of the XP family.
 */
#include "os_info.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <vector>

#include "registry/registry.h"

namespace {

constexpr const char* kCurrentVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kProductOptionsKey = "System\\CurrentControlSet\\Control\\ProductOptions";

// One value of an HKLM key, read and the key closed at once; empty when missing.
struct RegistryValue {
    DWORD type = REG_NONE;
    std::vector<BYTE> data;
};

// Asks twice: first for the type and size, then for the bytes. After a failed second query or for
// a value of no bytes, data is empty although type may be set, so the type alone does not prove
// there is content.
RegistryValue ReadMachineValue(const char* keyPath, const char* valueName) {
    RegistryValue value;
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, keyPath, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return value;
    }
    DWORD size = 0;
    if (RegQueryValueExA(key, valueName, nullptr, &value.type, nullptr, &size) == ERROR_SUCCESS &&
        size > 0) {
        value.data.resize(size);
        if (RegQueryValueExA(key, valueName, nullptr, &value.type, value.data.data(), &size) !=
            ERROR_SUCCESS) {
            value.data.clear();
        }
        // The value can shrink between the two queries, so only the bytes really delivered are
        // kept; after a failure the minimum is 0.
        value.data.resize(std::min<size_t>(size, value.data.size()));
    }
    RegCloseKey(key);
    return value;
}

// Registry strings need not end in a null, so the search for one stops at the end of the data.
std::string AsText(const RegistryValue& value) {
    const char* begin = reinterpret_cast<const char*>(value.data.data());
    return std::string(begin, strnlen(begin, value.data.size()));
}

bool ContainsFolded(std::string text, std::string part) {
    auto fold = [](std::string& s) {
        for (char& c : s) {
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        }
    };
    fold(text);
    fold(part);
    return text.find(part) != std::string::npos;
}

// "CSDVersion" when GetVersionExA is missing: a string's first number, a number's second byte.
ULONG ServicePackFromRegistry() {
    const RegistryValue value = ReadMachineValue(kCurrentVersionKey, "CSDVersion");
    if (value.type == REG_DWORD && value.data.size() >= 4) {
        // The bytes lie low one first: 0x0300 is stored as 00 03 00 00 and gives service pack 3.
        return value.data[1];
    }
    if (value.type == REG_SZ || value.type == REG_EXPAND_SZ) {
        return FirstDecimalNumber(AsText(value));
    }
    return 0;
}

}  // namespace

ULONG FirstDecimalNumber(const std::string& text) {
    const auto digit = std::find_if(text.begin(), text.end(), [](char c) {
        return std::isdigit(static_cast<unsigned char>(c));
    });
    ULONG number = 0;
    for (auto it = digit; it != text.end() && std::isdigit(static_cast<unsigned char>(*it)); ++it) {
        // A runaway number saturates instead of wrapping into a plausible service pack.
        number = number > 100000 ? number : number * 10 + static_cast<ULONG>(*it - '0');
    }
    return number;
}

OsInfo ReadOsInfo(const VersionCalls& calls) {
    OsInfo os;
    OSVERSIONINFOA version{};
    version.dwOSVersionInfoSize = sizeof version;
    if (calls.getVersionEx != nullptr && calls.getVersionEx(&version)) {
        // Platform ids 1, 2 and 3 become the codes 3, 4 and 5.
        os.platformCode = version.dwPlatformId + 2;
        os.major = version.dwMajorVersion;
        os.minor = version.dwMinorVersion;
        // On the 9x family the high word repeats the major and minor version, so only the low word
        // is the build.
        os.build = version.dwBuildNumber & 0xFFFF;
        os.csdText.assign(version.szCSDVersion,
                          strnlen(version.szCSDVersion, sizeof version.szCSDVersion - 1));
        os.servicePack = os.platformCode == PlatformCodeNt ? FirstDecimalNumber(os.csdText) : 0;
        return os;
    }
    // GetVersion packs the major version in the lowest byte and the minor in the next: 0x0A280105
    // gives 5.1. This path takes the platform to be NT and leaves csdText empty.
    const DWORD packed = calls.getVersion != nullptr ? calls.getVersion() : 0;
    os.platformCode = PlatformCodeNt;
    os.major = packed & 0xFF;
    os.minor = (packed >> 8) & 0xFF;
    os.build = 0;
    os.servicePack = ServicePackFromRegistry();
    return os;
}

bool IsWindows9x(const OsInfo& os) {
    return os.platformCode == PlatformCode9x;
}

bool IsXpOrLater(const OsInfo& os) {
    // Version 5.0, Windows 2000, is left out by the minor number; 5.1, 5.2 and 6.0 pass.
    return os.platformCode == PlatformCodeNt && (os.major > 5 || (os.major == 5 && os.minor != 0));
}

bool IsVistaOrLater(const OsInfo& os) {
    return os.platformCode == PlatformCodeNt && os.major > 5;
}

bool IsXpFamily(const OsInfo& os) {
    return os.platformCode == PlatformCodeNt && os.major == 5 && os.minor != 0;
}

bool IsServerEdition(const OsInfo& os) {
    if (!IsXpFamily(os)) {
        return false;
    }
    const RegistryValue type = ReadMachineValue(kProductOptionsKey, "ProductType");
    if (type.type == REG_SZ || type.type == REG_EXPAND_SZ) {
        const std::string text = AsText(type);
        for (const char* server : {"LanmanNT", "SERVERNT"}) {
            // Equal length plus containment makes this a whole-word comparison that ignores case:
            // "lanmannt" matches, "WinNT" does not.
            if (text.size() == std::strlen(server) && ContainsFolded(text, server)) {
                return true;
            }
        }
    }
    const RegistryValue suite = ReadMachineValue(kProductOptionsKey, "ProductSuite");
    if (suite.type == REG_MULTI_SZ) {
        const char* at = reinterpret_cast<const char*>(suite.data.data());
        const char* end = at + suite.data.size();
        // A REG_MULTI_SZ is a row of null-terminated strings closed by an empty one. The walk ends
        // at that empty string or at the end of the data, whichever comes first.
        while (at < end && *at != '\0') {
            const std::string entry(at, strnlen(at, static_cast<size_t>(end - at)));
            if (ContainsFolded(entry, "Enterprise") || ContainsFolded(entry, "Data")) {
                return true;
            }
            at += entry.size() + 1;
        }
    }
    return false;
}
