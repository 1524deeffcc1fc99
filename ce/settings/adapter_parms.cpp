/*
 * Reads and writes one 4-byte value in an adapter's registry key, opening and closing the key on
 * each call. Both functions build the path in the same way, so a value written for a device name
 * is found again under it.
 */
#include "adapter_parms.h"

#include <cstring>
#include <string>

#include "registry/registry.h"

namespace {

std::u16string ParmsKey(LPCWSTR deviceName) {
    return u"Comm\\" + std::u16string(deviceName) + u"\\Parms";
}

}  // namespace

BOOL ReadAdapterParm(LPCWSTR deviceName, LPCWSTR valueName, ULONG* value, ULONG defaultValue) {
    if (deviceName == nullptr || valueName == nullptr || value == nullptr) {
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ParmsKey(deviceName).c_str(), 0, KEY_READ, &key) !=
        ERROR_SUCCESS) {
        *value = defaultValue;
        return FALSE;
    }
    BYTE data[4] = {};
    DWORD size = sizeof(data);
    // The size passed in limits the read to 4 bytes: a longer value fails and gives the default,
    // while a shorter one leaves the remaining high bytes zero.
    const LONG read = RegQueryValueExW(key, valueName, nullptr, nullptr, data, &size);
    RegCloseKey(key);
    if (read != ERROR_SUCCESS) {
        *value = defaultValue;
        return FALSE;
    }
    std::memcpy(value, data, sizeof(data));
    return TRUE;
}

BOOL WriteAdapterParm(LPCWSTR deviceName, LPCWSTR valueName, ULONG value) {
    if (deviceName == nullptr || valueName == nullptr) {
        return FALSE;
    }
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_LOCAL_MACHINE, ParmsKey(deviceName).c_str(), 0, KEY_WRITE, &key) !=
        ERROR_SUCCESS) {
        return FALSE;
    }
    BYTE data[4];
    std::memcpy(data, &value, sizeof(data));
    const LONG written = RegSetValueExW(key, valueName, 0, REG_NONE, data, sizeof(data));
    RegCloseKey(key);
    return written == ERROR_SUCCESS ? TRUE : FALSE;
}
