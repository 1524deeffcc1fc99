// The reading side of the profile store. Numbering is dense: a walk stops at the first number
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
    for (int number = 0; ProfilePath(number).Exists(); ++number) {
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
    const std::string name = ReadDefaultProfileName(adapterName);
    if (name.empty()) {
        return;
    }
    const int number = FindProfileByName(name);
    if (number < 0) {
        return;
    }
    if (const std::optional<ProfileRecord> record = ReadProfileRecord(number)) {
        LoadProfileIntoSlot(slot, *record);
    }
}
