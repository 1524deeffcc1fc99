/*
 * Finds the wireless service's interface for a device by its description, and reads or switches
 * its enabled flag. LoadWzcApi fills three function pointers shared by the whole file, and the
 * query and the set refuse to run until all three are there. Both then walk the service's table
 * through ForEachInterface, each with its own visitor and its own answer to a failed query.
 * UnloadWzcApi must run before the caller frees the module, or the pointers would outlast the code
 * they point to.
 */
#include "wzc_control.h"

#include <cstring>

#include "win32/errors.h"
#include "wzc/wzcsapi.h"

namespace {

PFN_WZCEnumInterfaces enumInterfaces = nullptr;
PFN_WZCQueryInterface queryInterface = nullptr;
PFN_WZCSetInterface setInterface = nullptr;

bool Loaded() {
    return enumInterfaces != nullptr && queryInterface != nullptr && setInterface != nullptr;
}

bool SameText(LPCWSTR a, LPCWSTR b) {
    if (a == nullptr || b == nullptr) {
        return false;
    }
    while (*a != 0 && *a == *b) {
        ++a;
        ++b;
    }
    // The loop stops at the first difference or at the end of `a`, so this is true only when both
    // texts end together: "ab" against "abc" compares 0 with 'c' and fails.
    return *a == *b;
}

// Each interface of the service in turn, queried whole; `visit` returns true to stop.
template <class Visit>
DWORD ForEachInterface(Visit visit, bool stopOnQueryFailure) {
    INTFS_KEY_TABLE table{};
    if (enumInterfaces(nullptr, &table) != 0) {
        return GetLastError();
    }
    for (DWORD i = 0; i < table.dwNumIntfs; ++i) {
        INTF_ENTRY entry;
        std::memset(&entry, 0, sizeof(entry));
        // The GUID is the key by which the service finds the interface; the other fields start at
        // zero and are filled by the query.
        entry.wszGuid = table.pIntfs[i].wszGuid;
        DWORD flags = 0;
        if (queryInterface(nullptr, INTF_ALL, &entry, &flags) != 0) {
            // The query reports a failure at once, while the set skips an interface that cannot be
            // read, so that one bad entry does not keep it from a later match.
            if (stopOnQueryFailure) {
                return GetLastError();
            }
            continue;
        }
        DWORD result = 0;
        if (visit(entry, &result)) {
            return result;
        }
    }
    // Also reached for an empty table or when no visitor stopped, which is why 0 does not mean
    // that a match was found.
    return 0;
}

}  // namespace

DWORD LoadWzcApi(HMODULE* module) {
    *module = LoadLibraryW(u"wzcsapi.dll");
    if (*module == nullptr) {
        return GetLastError();
    }
    enumInterfaces =
        reinterpret_cast<PFN_WZCEnumInterfaces>(GetProcAddress(*module, "WZCEnumInterfaces"));
    setInterface =
        reinterpret_cast<PFN_WZCSetInterface>(GetProcAddress(*module, "WZCSetInterface"));
    queryInterface =
        reinterpret_cast<PFN_WZCQueryInterface>(GetProcAddress(*module, "WZCQueryInterface"));
    return Loaded() ? 0 : GetLastError();
}

void UnloadWzcApi() {
    enumInterfaces = nullptr;
    queryInterface = nullptr;
    setInterface = nullptr;
}

DWORD WzcQueryEnabled(LPCWSTR deviceName, BOOL* enabled) {
    if (!Loaded()) {
        return static_cast<DWORD>(-1);
    }
    return ForEachInterface(
        [&](const INTF_ENTRY& entry, DWORD*) {
            if (SameText(entry.wszDescr, deviceName)) {
                *enabled = (entry.dwCtlFlags & INTFCTL_ENABLED) != 0 ? TRUE : FALSE;
            }
            return false;  // on through the table
        },
        true);
}

DWORD WzcSetEnabled(LPCWSTR deviceName, BOOL enable) {
    if (!Loaded()) {
        return static_cast<DWORD>(-1);
    }
    return ForEachInterface(
        [&](INTF_ENTRY& entry, DWORD* result) {
            if (!SameText(entry.wszDescr, deviceName)) {
                return false;
            }
            // Only the enabled bit changes; the other control flags go back as they were read.
            entry.dwCtlFlags = enable ? (entry.dwCtlFlags | INTFCTL_ENABLED)
                                      : (entry.dwCtlFlags & ~INTFCTL_ENABLED);
            DWORD flags = 0;
            *result = setInterface(nullptr, INTF_ENABLED, &entry, &flags) == 0 ? 0 : GetLastError();
            return true;  // the first match only
        },
        false);
}
