// Which system the library runs on. Our platform has no GetVersionEx yet, so the answer comes
// from the version values the system keeps in the registry (the NT family's "CurrentVersion",
// the 9x family's "VersionNumber"); a registry with neither is taken as the default computer's
// system, Windows XP.
#include <cstdio>

#include "ferrox_internal.h"
#include "registry/registry.h"

namespace ferrox {
namespace {

constexpr const char* kNtVersionKey = "Software\\Microsoft\\Windows NT\\CurrentVersion";
constexpr const char* kWindowsVersionKey = "Software\\Microsoft\\Windows\\CurrentVersion";

bool ReadString(const char* path, const char* value, std::string* text) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, path, 0, KEY_READ, &key) != ERROR_SUCCESS) {
        return false;
    }
    char buffer[64] = {};
    DWORD size = sizeof(buffer) - 1;
    DWORD type = 0;
    const LONG rc =
        RegQueryValueExA(key, value, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    if (rc != ERROR_SUCCESS || type != REG_SZ) {
        return false;
    }
    *text = buffer;
    return true;
}

// "5.1" or "4.10.2222": the first two numbers.
bool ParseVersion(const std::string& text, DWORD* major, DWORD* minor) {
    unsigned a = 0;
    unsigned b = 0;
    if (std::sscanf(text.c_str(), "%u.%u", &a, &b) != 2) {
        return false;
    }
    *major = a;
    *minor = b;
    return true;
}

}  // namespace

SystemVersion CurrentSystemVersion() {
    SystemVersion version;
    std::string text;
    DWORD major = 0;
    DWORD minor = 0;
    if (ReadString(kNtVersionKey, "CurrentVersion", &text) && ParseVersion(text, &major, &minor)) {
        return SystemVersion{2, major, minor};
    }
    if (ReadString(kWindowsVersionKey, "VersionNumber", &text) &&
        ParseVersion(text, &major, &minor)) {
        return SystemVersion{1, major, minor};
    }
    return version;
}

}  // namespace ferrox

BOOL W32N_IsWindowsNT() {
    return ferrox::CurrentSystemVersion().IsNt() ? TRUE : FALSE;
}

BOOL W32N_IsWindows95() {
    const ferrox::SystemVersion version = ferrox::CurrentSystemVersion();
    return !version.IsNt() && version.major == 4 && version.minor == 0 ? TRUE : FALSE;
}
