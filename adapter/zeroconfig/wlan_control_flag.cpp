// The WLAN service's per-adapter flag and the slot's zero-configuration state.
#include <string>

#include "registry/registry.h"
#include "wlan_service_control.h"
#include "zero_config_coexistence.h"

namespace {

constexpr const char* kInterfacesKey = "Software\\MicroSoft\\WLANSVC\\Interfaces\\";
constexpr const char* kControlFlags = "ControlFlags";
constexpr DWORD kManagedBit = 0x8000;

// "\Device\{A}" and "{A}" both lead to the subkey "{A}", because ServiceInterfaceName strips the
// prefix.
std::string InterfaceKey(const char* adapterName) {
    return kInterfacesKey + ServiceInterfaceName(adapterName);
}

// The value when it is a REG_DWORD; anything else counts as missing.
bool ReadControlFlags(HKEY key, DWORD* flags) {
    DWORD type = 0;
    DWORD size = sizeof(*flags);
    // The size goes in as the buffer's capacity and comes back as the stored length, so both type
    // and length are checked after the call.
    return RegQueryValueExA(key, kControlFlags, nullptr, &type, reinterpret_cast<BYTE*>(flags),
                            &size) == ERROR_SUCCESS &&
           type == REG_DWORD && size == sizeof(*flags);
}

}  // namespace

// Gives 0 alike for a missing key, a missing or wrongly typed value and a clear bit; opening
// creates nothing.
ULONG ReadWlanControlFlag(const char* adapterName) {
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, InterfaceKey(adapterName).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        return 0;
    }
    DWORD flags = 0;
    const bool present = ReadControlFlags(key, &flags);
    RegCloseKey(key);
    return present && (flags & kManagedBit) != 0 ? 1 : 0;
}

void WriteWlanControlFlag(const char* adapterName, ULONG on) {
    HKEY key = nullptr;
    // Opens the key or creates it; read access is needed too, since the old value is read first.
    if (RegCreateKeyExA(HKEY_LOCAL_MACHINE, InterfaceKey(adapterName).c_str(), 0, nullptr,
                        REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key,
                        nullptr) != ERROR_SUCCESS) {
        return;
    }
    DWORD flags = 0;
    if (!ReadControlFlags(key, &flags)) {
        flags = 0;  // a missing value is created holding only the managed bit, or nothing
    }
    // Other bits survive: 0x0003 becomes 0x8003 when switched on and 0x0003 again when switched
    // off.
    flags = on != 0 ? (flags | kManagedBit) : (flags & ~kManagedBit);
    RegSetValueExA(key, kControlFlags, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&flags),
                   sizeof(flags));
    RegCloseKey(key);
}

void SetZeroConfigState(ZeroConfigHost& host, AdapterSlot& slot, ULONG state) {
    {
        // Both fields change under one lock, as Supervise takes a difference between them for a
        // wish to carry out. The lock ends before the host is called.
        SlotLock lock(slot);
        slot.state.zeroConfigWanted = state;
        slot.state.zeroConfigState = state;
    }
    host.EnableZeroConfigButtons(state == 0);
}
