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

// One of these bits is enough to make GrantAccess treat a request as a write. KEY_WRITE contains
// KEY_SET_VALUE and KEY_CREATE_SUB_KEY, so a mapped generic write is caught as well.
constexpr REGSAM kWriteRights =
    KEY_SET_VALUE | KEY_CREATE_SUB_KEY | KEY_CREATE_LINK | kDelete | kWriteDac | kWriteOwner;

// A key name, like Win32's, holds at most 255 characters.
constexpr size_t kMaxKeyNameLength = 255;

enum class Root { None, ClassesRoot, CurrentUser, LocalMachine };

// Win32 looks only at the low 32 bits of a predefined handle.
Root PredefinedRoot(HKEY handle) {
    // A 64-bit caller may pass a root sign-extended, as 0xFFFFFFFF80000002; the cast leaves
    // 0x80000002. Handles from the table stay below 0x80000000, so they cannot be mistaken for a
    // root.
    const auto low = static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(handle));
    switch (low) {
        case 0x80000000u:
            return Root::ClassesRoot;
        case 0x80000001u:
            return Root::CurrentUser;
        case 0x80000002u:
            return Root::LocalMachine;
        // A root not listed above, such as 0x80000003, also lands here; the handle table then
        // refuses it, and ResolveKey answers ERROR_INVALID_HANDLE.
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
    // The WOW64 flags choose a view and are no rights, so they stay out of the granted mask.
    REGSAM access = desired & ~(KEY_WOW64_64KEY | KEY_WOW64_32KEY);
    // Generic bits are unfolded before the write check below; tested first, a bare kGenericWrite
    // would match nothing in kWriteRights and slip through.
    if (access & kGenericRead)
        access |= KEY_READ;
    if (access & kGenericWrite)
        access |= KEY_WRITE;
    if (access & kGenericExecute)
        access |= KEY_EXECUTE;
    if (access & kGenericAll)
        access |= KEY_ALL_ACCESS;
    access &= ~(kGenericRead | kGenericWrite | kGenericExecute | kGenericAll);
    // "Maximum allowed" shrinks to KEY_READ where writing is barred, instead of failing. Write
    // bits asked for beside it still count: kMaximumAllowed | KEY_SET_VALUE on the machine hive is
    // refused to a non-administrator.
    if (access & kMaximumAllowed) {
        access &= ~kMaximumAllowed;
        access |= MayWrite(hive, settings) ? KEY_ALL_ACCESS : KEY_READ;
    }
    // A request is refused whole, never trimmed to its readable part, and *granted is then left
    // untouched.
    if ((access & kWriteRights) && !MayWrite(hive, settings))
        return false;
    *granted = access;
    return true;
}

// Callers split the path before they open a transaction, so a malformed one never takes a database
// lock. A null path gives no components, which means the handle's own key.
LONG SplitPath(const char* subKey, std::vector<std::string>* components) {
    return Guarded([&]() -> LONG {
        if (!subKey) {
            components->clear();
            return ERROR_SUCCESS;
        }
        return SplitKeyPath(subKey, components) ? ERROR_SUCCESS : ERROR_BAD_PATHNAME;
    });
}

// Walks the path down from the scope's key, which ends as the last component's key.
LONG Descend(KeyScope& scope, const std::vector<std::string>& components) {
    // Only the row id moves; hive, access and predefined still describe the starting handle. An
    // empty list leaves the key as it was, and after a failure the id is kNoKey, so callers must
    // stop there.
    for (const std::string& name : components) {
        scope.key.key = FindSubkey(scope.connection, scope.key.key, name);
        if (scope.key.key == kNoKey)
            return ERROR_FILE_NOT_FOUND;
    }
    return ERROR_SUCCESS;
}

// What an open or a create found, handed out once its transaction has committed.
struct Opened {
    bool root = false;  // the predefined handle itself, as Win32 gives for an empty path
    ResolvedKey key;
    DWORD granted = 0;
};

LONG HandOut(const Opened& opened, HKEY parent, PHKEY result) {
    // The caller gets its own handle value back and no slot is used; CloseKey accepts such a
    // handle without looking in the table.
    if (opened.root) {
        *result = parent;
        return ERROR_SUCCESS;
    }
    return Guarded([&]() -> LONG {  // a growing handle table may fail to allocate
        const HKEY handle =
            InsertHandle(HandleEntry{opened.key.key, opened.key.hive, opened.granted});
        if (!handle)
            return ERROR_NOT_ENOUGH_MEMORY;
        *result = handle;
        return ERROR_SUCCESS;
    });
}

// Rights are judged by hive and user alone. The parent handle's access is not consulted, so a
// parent opened with KEY_READ can still lead to a writable child handle.
LONG Grant(REGSAM desired, const KeyScope& scope, Opened* opened) {
    if (!GrantAccess(desired, scope.key.hive, scope.settings, &opened->granted))
        return ERROR_ACCESS_DENIED;
    opened->key = scope.key;
    return ERROR_SUCCESS;
}

}  // namespace

LONG ErrorFromDatabase(const DatabaseError& error) {
    // The low byte is SQLite's primary code, so extended codes sort with their family: 526 & 0xFF
    // is 14, SQLITE_CANTOPEN.
    switch (error.SqliteCode() & 0xFF) {
        case SQLITE_NOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB:
            return ERROR_REGISTRY_CORRUPT;
        case SQLITE_CANTOPEN:
        case SQLITE_PERM:
            return ERROR_CANTOPEN;
        // A lock still held when the busy time-out ends, SQLITE_BUSY, is reported this way too.
        default:
            return ERROR_REGISTRY_IO_FAILED;
    }
}

// The terminator is not counted. "é" is 2 for ANSI, its UTF-8 bytes, and 1 for wide.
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
        // A root's rights are worked out afresh on each call from the current settings, while a
        // handle from the table keeps those granted when it was opened.
        resolved->access = MayWrite(resolved->hive, settings) ? KEY_ALL_ACCESS : KEY_READ;
        return ERROR_SUCCESS;
    }
    HandleEntry entry;
    if (!LookupHandle(handle, &entry))
        return ERROR_INVALID_HANDLE;
    // A slot can outlive its key, which another handle or process may have deleted. Checking
    // inside the caller's transaction keeps the answer true for the body that follows.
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
    *result = nullptr;
    std::vector<std::string> components;
    if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
        return rc;
    Opened opened;
    // No right is demanded of the parent (needed is 0); Grant decides on the key reached.
    const LONG rc = OnKey(parent, Transaction::Kind::Read, 0, false, [&](KeyScope& scope) -> LONG {
        // With a handle from the table an empty path goes on instead: Descend does nothing and the
        // same key gets a second handle with rights of its own.
        if (scope.key.predefined && (!subKey || *subKey == '\0')) {
            opened.root = true;
            return ERROR_SUCCESS;
        }
        if (const LONG found = Descend(scope, components); found != ERROR_SUCCESS)
            return found;
        return Grant(desired, scope, &opened);
    });
    return rc == ERROR_SUCCESS ? HandOut(opened, parent, result) : rc;
}

LONG CreateKey(HKEY parent, const char* subKey, REGSAM desired, PHKEY result, LPDWORD disposition) {
    if (!result)
        return ERROR_BADKEY;
    *result = nullptr;
    std::vector<std::string> components;
    if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
        return rc;
    for (const std::string& name : components) {
        // The limit counts UTF-16 units, so 128 characters outside the basic plane make 256 and
        // are refused.
        if (Utf8ToWide(name).size() > kMaxKeyNameLength)
            return ERROR_INVALID_PARAMETER;
    }
    Opened opened;
    bool created = false;
    // The user's root is made first, so HKEY_CURRENT_USER exists once this commits.
    const LONG rc = OnKey(parent, Transaction::Kind::Write, 0, true, [&](KeyScope& scope) -> LONG {
        if (scope.key.predefined && components.empty()) {
            opened.root = true;
            return ERROR_SUCCESS;
        }
        for (const std::string& name : components) {
            const std::int64_t found = FindSubkey(scope.connection, scope.key.key, name);
            if (found != kNoKey) {
                scope.key.key = found;
                continue;
            }
            // Tested only where a component is missing, so a non-administrator can still open an
            // existing machine key through this call.
            if (!MayWrite(scope.key.hive, scope.settings))
                return ERROR_ACCESS_DENIED;
            scope.key.key = CreateSubkey(scope.connection, scope.key.key, name);
            // One new component is enough: for A\B\C with A present, B and C are made and the
            // disposition is REG_CREATED_NEW_KEY.
            created = true;
        }
        // A refusal here can only meet a path that already existed, since creating needed
        // MayWrite, and with that GrantAccess refuses nothing.
        return Grant(desired, scope, &opened);
    });
    if (rc != ERROR_SUCCESS)
        return rc;
    if (disposition)
        *disposition = created ? REG_CREATED_NEW_KEY : REG_OPENED_EXISTING_KEY;
    return HandOut(opened, parent, result);
}

// Win32 removes only a key without subkeys; the handle's own key goes when the path is empty
// and the handle was opened with DELETE.
LONG DeleteKey(HKEY parent, const char* subKey) {
    // Unlike open and create, a null path is an error here; only an empty string stands for the
    // handle's own key.
    if (!subKey)
        return ERROR_INVALID_PARAMETER;
    std::vector<std::string> components;
    if (const LONG rc = SplitPath(subKey, &components); rc != ERROR_SUCCESS)
        return rc;
    return OnKey(parent, Transaction::Kind::Write, 0, false, [&](KeyScope& scope) -> LONG {
        if (components.empty() && (scope.key.predefined || !(scope.key.access & kDelete)))
            return ERROR_ACCESS_DENIED;
        if (const LONG found = Descend(scope, components); found != ERROR_SUCCESS)
            return found;
        // The write transaction holds the lock from its start, so no other connection can add a
        // subkey between this test and the delete.
        if (!MayWrite(scope.key.hive, scope.settings) ||
            HasSubkeys(scope.connection, scope.key.key))
            return ERROR_ACCESS_DENIED;
        // Handles still open on the key keep their slots until closed; calls that resolve them
        // answer ERROR_KEY_DELETED.
        DeleteKeyRow(scope.connection, scope.key.key);
        return ERROR_SUCCESS;
    });
}

LONG CloseKey(HKEY handle) {
    if (PredefinedRoot(handle) != Root::None)
        return ERROR_SUCCESS;
    // The database is not touched, so a handle to a deleted key closes normally. A second close
    // fails, because the first freed the slot and changed its generation.
    return RemoveHandle(handle) ? ERROR_SUCCESS : ERROR_INVALID_HANDLE;
}

LONG EnumKey(HKEY handle, DWORD index, std::string* name) {
    return OnKey(handle, Transaction::Kind::Read, KEY_ENUMERATE_SUB_KEYS, false,
                 [&](KeyScope& scope) -> LONG {
                     // Each call is a transaction of its own, so keys added or removed between
                     // calls may shift what an index names.
                     return SubkeyAt(scope.connection, scope.key.key, index, name)
                                ? ERROR_SUCCESS
                                : ERROR_NO_MORE_ITEMS;
                 });
}

LONG QueryKeyInfo(HKEY handle, Family family, KeyInfo* info) {
    return OnKey(
        handle, Transaction::Kind::Read, KEY_QUERY_VALUE, false, [&](KeyScope& scope) -> LONG {
            *info = KeyInfo{};
            // Both loops read within one transaction, so counts and lengths describe the same
            // moment.
            for (const std::string& name : SubkeyNames(scope.connection, scope.key.key)) {
                ++info->subKeys;
                info->maxSubKeyLength = std::max(info->maxSubKeyLength, NameLength(name, family));
            }
            for (StoredValue& value : AllValues(scope.connection, scope.key.key)) {
                ++info->values;
                info->maxValueNameLength =
                    std::max(info->maxValueNameLength, NameLength(value.name, family));
                // Conversion must come before measuring: "abc" with its terminator, written by a
                // wide call, is 8 bytes as stored but 4 for an ANSI caller.
                PresentFor(family, &value);
                info->maxValueLength =
                    std::max(info->maxValueLength, static_cast<DWORD>(value.data.size()));
            }
            return ERROR_SUCCESS;
        });
}

}  // namespace registry
