// Opening, creating, deleting and listing keys, and the access rules that go with them.
#include <algorithm>
#include <vector>

#include "registry/core.h"
#include "registry/registry.h"
#include "registry/text.h"

namespace registry {
namespace {

// Rights that are not ours to declare in registry.h, by value.
constexpr REGSAM kDelete = 0x00010000;
constexpr REGSAM kWriteDac = 0x00040000;
constexpr REGSAM kWriteOwner = 0x00080000;
constexpr REGSAM kMaximumAllowed = 0x02000000;
constexpr REGSAM kGenericAll = 0x10000000;
constexpr REGSAM kGenericExecute = 0x20000000;
constexpr REGSAM kGenericWrite = 0x40000000;
constexpr REGSAM kGenericRead = 0x80000000;

constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

// A key name, like Win32's, holds at most 255 characters.
constexpr size_t kMaxKeyNameLength = 255;

enum class Root { None, ClassesRoot, CurrentUser, LocalMachine };

// Win32 looks only at the low 32 bits of a predefined handle.
Root PredefinedRoot(HKEY handle) {
    const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    switch (low) {
        case 0x80000000u:
            return Root::ClassesRoot;
        case 0x80000001u:
            return Root::CurrentUser;
        case 0x80000002u:
            return Root::LocalMachine;
        default:
            return Root::None;
    }
}

bool MayWrite(Hive hive, const MachineSettings& settings) {
    return hive == Hive::User || settings.administrator;
}

// The rights a request for `desired` is granted, or false where the emulated user may not have
// them: writing under the machine's tree is for the administrator.
bool GrantAccess(REGSAM desired, Hive hive, const MachineSettings& settings, DWORD* granted) {
    REGSAM access = desired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    if (access & kGenericRead)
        access |= KEY_READ;
    if (access & kGenericWrite)
        access |= KEY_WRITE;
    if (access & kGenericExecute)
        access |= KEY_EXECUTE;
    if (access & kGenericAll)
        access |= KEY_ALL_ACCESS;
    access &= ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
    if (access & kMaximumAllowed) {
        access &= ~kMaximumAllowed;
        access |= MayWrite(hive, settings) ? KEY_ALL_ACCESS : KEY_READ;
    }
    if ((access & kWriteRights) && !MayWrite(hive, settings))
        return false;
    *granted = access;
    return true;
}

LONG SplitPath(const char* subKey, std::vector<std::string>* components) {
    if (!subKey) {
        components->clear();
        return ERROR_SUCCESS;
    }
    return SplitKeyPath(subKey, components) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
}

LONG StoreHandle(const ResolvedKey& key, DWORD access, PHKEY result) {
    const HKEY handle = InsertHandle(HandleEntry{key.key, key.hive, access});
    if (!handle)
        return ERROR_NOT_ENOUGH_MEMORY;
    *result = handle;
    return ERROR_SUCCESS;
}

}  // namespace

LONG ErrorFromDatabase(const DatabaseError& error) {
    switch (error.SqliteCode() & 0xFF) {
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return ERROR_REGISTRY_CORRUPT;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return ERROR_CANTOPEN;
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

DWORD NameLength(std::string_view name, Family family) {
    return static_cast<DWORD>(family == Family::Ansi ? name.size() : Utf8ToWide(name).size());
}

LONG ResolveKey(Connection& connection, HKEY handle, const MachineSettings& settings,
                bool createUserRoot, ResolvedKey* resolved) {
    const Root root = PredefinedRoot(handle);
    if (root != Root::None) {
        resolved->predefined = true;
        switch (root) {
            case Root::LocalMachine:
                resolved->key = kMachineRootId;
                resolved->hive = Hive::Machine;
                break;
            case Root::ClassesRoot:
                resolved->key = ClassesRoot(connection);
                resolved->hive = Hive::Machine;
                break;
            default:
                resolved->key = UserRoot(connection, settings.user, createUserRoot);
                resolved->hive = Hive::User;
                break;
        }
        resolved->access = MayWrite(resolved->hive, settings) ? KEY_ALL_ACCESS : KEY_READ;
        return ERROR_SUCCESS;
    }
    HandleEntry entry;
    if (!LookupHandle(handle, &entry))
        return ERROR_INVALID_HANDLE;
    if (!KeyExists(connection, entry.key))
        return ERROR_KEY_DELETED;
    resolved->key = entry.key;
    resolved->hive = entry.hive;
    resolved->access = entry.access;
    resolved->predefined = false;
    return ERROR_SUCCESS;
}

LONG OpenKey(HKEY parent, const char* subKey, REGSAM desired, PHKEY result) {
    if (!result)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        *result = nullptr;
        std::vector<std::string> components;
        if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
            return rc;
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Read);
        const MachineSettings settings = ReadSettings(connection);
        ResolvedKey key;
        if (const LONG rc = ResolveKey(connection, parent, settings, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        // An empty path on a root gives the root itself, as Win32 does.
        if (key.predefined && (!subKey || *subKey == '\0')) {
            *result = parent;
            return ERROR_SUCCESS;
        }
        for (const std::string& name : components) {
            key.key = FindSubkey(connection, key.key, name);
            if (key.key == kNoKey)
                return ERROR_FILE_NOT_FOUND;
        }
        DWORD granted = 0;
        if (!GrantAccess(desired, key.hive, settings, &granted))
            return ERROR_ACCESS_DENIED;
        transaction.Commit();
        return StoreHandle(key, granted, result);
    });
}

LONG CreateKey(HKEY parent, const char* subKey, REGSAM desired, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_BADKEY;
    return Guarded([&]() -> LONG {
        *result = nullptr;
        std::vector<std::string> components;
        if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
            return rc;
        for (const std::string& name : components) {
            if (Utf8ToWide(name).size() > kMaxKeyNameLength)
                return ERROR_INVALID_PARAMETER;
        }
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Write);
        const MachineSettings settings = ReadSettings(connection);
        ResolvedKey key;
        if (const LONG rc = ResolveKey(connection, parent, settings, true, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (key.predefined && components.empty()) {
            transaction.Commit();  // HKEY_CURRENT_USER may just have been made
            *result = parent;
            if (disposition)
                *disposition = REG_OPENED_EXISTING_KEY;
            return ERROR_SUCCESS;
        }
        bool created = false;
        for (const std::string& name : components) {
            const std::int64_t found = FindSubkey(connection, key.key, name);
            if (found != kNoKey) {
                key.key = found;
                continue;
            }
            if (!MayWrite(key.hive, settings))
                return ERROR_ACCESS_DENIED;
            key.key = CreateSubkey(connection, key.key, name);
            created = true;
        }
        DWORD granted = 0;
        if (!GrantAccess(desired, key.hive, settings, &granted))
            return ERROR_ACCESS_DENIED;
        transaction.Commit();
        if (disposition)
            *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
        return StoreHandle(key, granted, result);
    });
}

// Win32 removes only a key without subkeys; the handle's own key goes when the path is empty
// and the handle was opened with DELETE.
LONG DeleteKey(HKEY parent, const char* subKey) {
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        std::vector<std::string> components;
        if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
            return rc;
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Write);
        const MachineSettings settings = ReadSettings(connection);
        ResolvedKey key;
        if (const LONG rc = ResolveKey(connection, parent, settings, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (components.empty()) {
            if (key.predefined || !(key.access & kDelete))
                return ERROR_ACCESS_DENIED;
        }
        for (const std::string& name : components) {
            key.key = FindSubkey(connection, key.key, name);
            if (key.key == kNoKey)
                return ERROR_FILE_NOT_FOUND;
        }
        if (!MayWrite(key.hive, settings) || HasSubkeys(connection, key.key)) {
            return ERROR_ACCESS_DENIED;
        }
        DeleteKeyRow(connection, key.key);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LONG CloseKey(HKEY handle) {
    if (PredefinedRoot(handle) != Root::None)
        return ERROR_SUCCESS;
    return RemoveHandle(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG EnumKey(HKEY handle, DWORD index, std::string* name) {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Read);
        const MachineSettings settings = ReadSettings(connection);
        ResolvedKey key;
        if (const LONG rc = ResolveKey(connection, handle, settings, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (!(key.access & KEY_ENUMERATE_SUB_KEYS))
            return ERROR_ACCESS_DENIED;
        if (!SubkeyAt(connection, key.key, index, name))
            return ERROR_NO_MORE_ITEMS;
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LONG QueryKeyInfo(HKEY handle, Family family, KeyInfo* info) {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Read);
        const MachineSettings settings = ReadSettings(connection);
        ResolvedKey key;
        if (const LONG rc = ResolveKey(connection, handle, settings, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (!(key.access & KEY_QUERY_VALUE))
            return ERROR_ACCESS_DENIED;
        *info = KeyInfo{};
        for (const std::string& name : SubkeyNames(connection, key.key)) {
            ++info->subKeys;
            info->maxSubKeyLength = std::max(info->maxSubKeyLength, NameLength(name, family));
        }
        for (StoredValue& value : AllValues(connection, key.key)) {
            ++info->values;
            info->maxValueNameLength =
                std::max(info->maxValueNameLength, NameLength(value.name, family));
            PresentFor(family, &value);
            info->maxValueLength =
                std::max(info->maxValueLength, static_cast<DWORD>(value.data.size()));
        }
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

}  // namespace registry
