// The registry calls without their ANSI/wide dress: names as UTF-8, data as stored. The A- and
// W-calls of registry.h convert and fill the caller's buffers around these.
#pragma once

#include <cstdint>
#include <new>
#include <string>
#include <string_view>

#include "registry/database.h"
#include "registry/handles.h"
#include "registry/registry.h"
#include "registry/store.h"
#include "win32/errors.h"

namespace registry {

enum class Family { Ansi, Wide };

LONG ErrorFromDatabase(const DatabaseError& error);

// Runs the body of one registry call; no exception leaves it.
template <typename Body>
LONG Guarded(Body&& body) noexcept {
    try {
        return body();
    } catch (const DatabaseError& error) {
        // The connection may be left in a state no later call should meet.
        Connection::DropForThisThread();
        return ErrorFromDatabase(error);
    } catch (const std::bad_alloc&) {
        return ERROR_NOT_ENOUGH_MEMORY;
    } catch (...) {
        return ERROR_REGISTRY_IO_FAILED;
    }
}

// What a handle names, found inside the caller's transaction.
struct ResolvedKey {
    std::int64_t key = kNoKey;
    Hive hive = Hive::Machine;
    DWORD access = 0;
    bool predefined = false;
};
LONG ResolveKey(Connection& connection, HKEY handle, const MachineSettings& settings,
                bool createUserRoot, ResolvedKey* resolved);

// What the body of one call on a key works with, all read inside the call's transaction.
struct KeyScope {
    Connection& connection;
    MachineSettings settings;
    ResolvedKey key;
};

// Runs `body(scope)` for one call on `handle`: one transaction of `kind`, the handle resolved
// (HKEY_CURRENT_USER made first where `createUserRoot`) and found to carry the rights `needed`.
// The transaction commits when the body answers ERROR_SUCCESS and rolls back otherwise, so a
// call that fails half way leaves nothing behind.
template <typename Body>
LONG OnKey(HKEY handle, Transaction::Kind kind, REGSAM needed, bool createUserRoot,
           Body&& body) noexcept {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, kind);
        KeyScope scope{connection, ReadSettings(connection), {}};
        if (const LONG rc =
                ResolveKey(connection, handle, scope.settings, createUserRoot, &scope.key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if ((scope.key.access & needed) != needed)
            return ERROR_ACCESS_DENIED;
        const LONG rc = body(scope);
        if (rc == ERROR_SUCCESS)
            transaction.Commit();
        return rc;
    });
}

// subKey: nullptr where the caller passed none.
LONG OpenKey(HKEY parent, const char* subKey, REGSAM desired, PHKEY result);
LONG CreateKey(HKEY parent, const char* subKey, REGSAM desired, PHKEY result, LPDWORD disposition);
LONG DeleteKey(HKEY parent, const char* subKey);
LONG CloseKey(HKEY handle);
LONG EnumKey(HKEY handle, DWORD index, std::string* name);

// The value with its data as the given family of calls sees it.
LONG ReadValue(HKEY handle, std::string_view name, Family family, StoredValue* value);
LONG SetValue(HKEY handle, std::string_view name, Family family, DWORD type, const BYTE* data,
              DWORD size);
LONG DeleteValue(HKEY handle, std::string_view name);
LONG EnumValue(HKEY handle, DWORD index, Family family, StoredValue* value);

// Counts and longest lengths, in the family's units (bytes for ANSI names, UTF-16 units for
// wide ones; data in bytes).
struct KeyInfo {
    DWORD subKeys = 0;
    DWORD maxSubKeyLength = 0;
    DWORD values = 0;
    DWORD maxValueNameLength = 0;
    DWORD maxValueLength = 0;
};
LONG QueryKeyInfo(HKEY handle, Family family, KeyInfo* info);

// REG_SZ, REG_EXPAND_SZ and REG_MULTI_SZ: the types whose data is text.
bool IsStringType(DWORD type);

// Turns string data written by the other family into this family's form (UTF-8 for ANSI,
// UTF-16LE for wide); other types and same-family data stay byte for byte.
void PresentFor(Family family, StoredValue* value);

// Length of a name in the family's units.
DWORD NameLength(std::string_view name, Family family);

}  // namespace registry
