#include "profile_list.h"

#include <cstdio>
#include <vector>

#include "profile_store.h"
#include "profile_store_paths.h"
#include "registry/registry_lock.h"
#include "registry_value_path.h"

namespace {

RegistryValuePath ProfileValue(int number) {
    char path[64];
    std::snprintf(path, sizeof path, ProfilePathFormat, number);
    return RegistryValuePath(HKEY_LOCAL_MACHINE, path);
}

// The first missing number: where a new profile goes.
int ProfileCount() {
    int number = 0;
    while (ProfileValue(number).Exists()) {
        ++number;
    }
    return number;
}

// Moves profile<from> to profile<from - 1> as it is stored: a value that is no whole record (not
// written by us) keeps its bytes and type, so the numbering closes up without a gap around it.
bool MoveDown(int from) {
    const RegistryValuePath source = ProfileValue(from);
    DWORD type = 0;
    DWORD size = 0;
    if (!source.Exists(&type, &size)) {
        return false;
    }
    std::vector<BYTE> data(size);
    DWORD bytes = size;
    if (!source.Read(data.data(), &bytes, &type)) {
        return false;
    }
    if (!ProfileValue(from - 1).Write(type, data.data(), bytes)) {
        return false;
    }
    return DeleteProfileRecord(from);
}

}  // namespace

int StoreProfileByName(const ProfileRecord& record) {
    const RegistryLock lock(ProfileStoreLockName);
    int number = FindProfileByName(ProfileName(record));
    if (number < 0) {
        number = ProfileCount();
    }
    return WriteProfileRecord(number, record) ? number : -1;
}

int DeleteProfileByName(const std::string& name) {
    const RegistryLock lock(ProfileStoreLockName);
    const int deleted = FindProfileByName(name);
    if (deleted < 0 || !DeleteProfileRecord(deleted)) {
        return -1;
    }
    // A move the registry refuses stops here: the rest stays beyond a gap rather than being
    // written over.
    for (int number = deleted + 1; MoveDown(number); ++number) {
    }
    return deleted;
}

int DeleteAllProfileRecords() {
    const RegistryLock lock(ProfileStoreLockName);
    int count = 0;
    while (DeleteProfileRecord(count)) {
        ++count;
    }
    return count;
}
