// The profile store's single values. Numbering is dense: a walk stops at the first number
// whose value is missing. A value of another size than a record's exists (so the walk goes on
// past it, and an added profile does not take its number) but is never read as a profile.
#include "profile_store.h"

#include <strings.h>
#include <cstdio>
#include <cstring>

#include "profile_store_paths.h"
#include "registry_value_path.h"

namespace {

RegistryValuePath ProfilePath(int number) {
    char path[64];
    std::snprintf(path, sizeof path, ProfilePathFormat, number);
    return RegistryValuePath(HKEY_LOCAL_MACHINE, path);
}

// The packet library's names on the NT family carry no "\Device\", but a caller may pass one
// that does; the store is keyed by the bare name either way.
std::string BareAdapterName(const char* adapterName) {
    constexpr const char prefix[] = "\\Device\\";
    constexpr size_t prefixLength = sizeof prefix - 1;
    if (strncasecmp(adapterName, prefix, prefixLength) == 0) {
        return adapterName + prefixLength;
    }
    return adapterName;
}

}  // namespace

bool ProfileExists(int number) {
    return number >= 0 && ProfilePath(number).Exists();
}

std::optional<ProfileRecord> ReadProfileRecord(int number) {
    const RegistryValuePath value = ProfilePath(number);
    DWORD size = 0;
    if (number < 0 || !value.Exists(nullptr, &size) || size != ProfileRecordBytes) {
        return std::nullopt;
    }
    ProfileRecord record{};
    DWORD bytes = ProfileRecordBytes;
    if (!value.Read(record.data(), &bytes) || bytes != ProfileRecordBytes) {
        return std::nullopt;
    }
    return record;
}

int FindProfileByName(const std::string& name) {
    for (int number = 0; ProfileExists(number); ++number) {
        const std::optional<ProfileRecord> record = ReadProfileRecord(number);
        if (record && ProfileName(*record) == name) {
            return number;
        }
    }
    return -1;
}

std::string ReadDefaultProfileName(const char* adapterName) {
    if (adapterName == nullptr) {
        return {};
    }
    std::string name;
    if (!RegistryValuePath(HKEY_LOCAL_MACHINE,
                           DefaultProfileDevicePath + BareAdapterName(adapterName))
             .ReadString(&name)) {
        return {};
    }
    return name;
}

int FindDefaultProfile(const char* adapterName) {
    const std::string name = ReadDefaultProfileName(adapterName);
    return name.empty() ? -1 : FindProfileByName(name);
}

int ReadAutoConnect() {
    DWORD size = 0;
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, AutoConnectPath);
    if (!value.Exists(nullptr, &size) || size == 0) {
        return 0;
    }
    // Only the low byte decides, whatever the value's type or size: 0x101 reads as on.
    BYTE data[16]{};
    DWORD bytes = sizeof data;
    if (size > sizeof data || !value.Read(data, &bytes)) {
        return 0;
    }
    return data[0] == 1 ? 1 : 0;
}

bool WriteProfileRecord(int number, const ProfileRecord& record) {
    return number >= 0 && ProfilePath(number).Write(REG_BINARY, record.data(), ProfileRecordBytes);
}

bool DeleteProfileRecord(int number) {
    if (number < 0) {
        return false;
    }
    const RegistryValuePath value = ProfilePath(number);
    HKEY key = nullptr;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, value.KeyPath().c_str(), 0, KEY_SET_VALUE, &key) !=
        ERROR_SUCCESS) {
        return false;
    }
    const LONG status = RegDeleteValueA(key, value.ValueName().c_str());
    RegCloseKey(key);
    return status == ERROR_SUCCESS;
}

bool WriteDefaultProfileName(const char* adapterName, const std::string& name) {
    return adapterName != nullptr &&
           RegistryValuePath(HKEY_LOCAL_MACHINE,
                             DefaultProfileDevicePath + BareAdapterName(adapterName))
               .WriteString(name);
}

bool WriteAutoConnect(int on) {
    return RegistryValuePath(HKEY_LOCAL_MACHINE, AutoConnectPath).WriteDword(on == 1 ? 1 : 0);
}

void LoadDefaultProfile(AdapterSlot& slot) {
    char adapterName[sizeof slot.state.boundInfo.name];
    {
        SlotLock lock(slot);
        if (slot.state.open == 0 || slot.state.handle == -1) {
            return;
        }
        std::memcpy(adapterName, slot.state.boundInfo.name, sizeof adapterName);
    }
    adapterName[sizeof adapterName - 1] = '\0';
    const int number = FindDefaultProfile(adapterName);
    if (number < 0) {
        return;
    }
    if (const std::optional<ProfileRecord> record = ReadProfileRecord(number)) {
        LoadProfileIntoSlot(slot, *record);
    }
}
