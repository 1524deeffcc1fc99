// Reading, writing, deleting and listing values.
#include "registry/core.h"
#include "registry/registry.h"
#include "registry/text.h"

namespace registry {
namespace {

// A value name, like Win32's, holds at most 16383 characters.
constexpr size_t kMaxValueNameLength = 16383;

bool IsStringType(DWORD type) {
    return type == REG_SZ || type == REG_EXPAND_SZ || type == REG_MULTI_SZ;
}

// Opens the transaction's view of the handle and checks it carries `needed`.
LONG ResolveWith(Connection& connection, HKEY handle, REGSAM needed, bool forWrite,
                 ResolvedKey* key) {
    const MachineSettings settings = ReadSettings(connection);
    if (const LONG rc = ResolveKey(connection, handle, settings, forWrite, key);
        rc != ERROR_SUCCESS) {
        return rc;
    }
    return (key->access & needed) == needed ? ERROR_SUCCESS : ERROR_ACCESS_DENIED;
}

}  // namespace

void PresentFor(Family family, StoredValue* value) {
    if (!IsStringType(value->type) || value->wide == (family == Family::Wide))
        return;
    value->data = family == Family::Wide ? AnsiDataToWide(value->data.data(), value->data.size())
                                         : WideDataToAnsi(value->data.data(), value->data.size());
    value->wide = family == Family::Wide;
}

LONG ReadValue(HKEY handle, std::string_view name, Family family, StoredValue* value) {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Read);
        ResolvedKey key;
        if (const LONG rc = ResolveWith(connection, handle, KEY_QUERY_VALUE, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (!registry::ReadValue(connection, key.key, name, value))
            return ERROR_FILE_NOT_FOUND;
        transaction.Commit();
        PresentFor(family, value);
        return ERROR_SUCCESS;
    });
}

LONG SetValue(HKEY handle, std::string_view name, Family family, DWORD type, const BYTE* data,
              DWORD size) {
    if (size > REGISTRY_MAX_VALUE_SIZE || (!data && size != 0))
        return ERROR_INVALID_PARAMETER;
    if (Utf8ToWide(name).size() > kMaxValueNameLength)
        return ERROR_INVALID_PARAMETER;
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Write);
        ResolvedKey key;
        if (const LONG rc = ResolveWith(connection, handle, KEY_SET_VALUE, true, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        WriteValue(connection, key.key, name, type, family == Family::Wide, data, size);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LONG DeleteValue(HKEY handle, std::string_view name) {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Write);
        ResolvedKey key;
        if (const LONG rc = ResolveWith(connection, handle, KEY_SET_VALUE, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (!DeleteValueRow(connection, key.key, name))
            return ERROR_FILE_NOT_FOUND;
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

LONG EnumValue(HKEY handle, DWORD index, Family family, StoredValue* value) {
    return Guarded([&]() -> LONG {
        Connection& connection = Connection::ForThisThread();
        Transaction transaction(connection, Transaction::Kind::Read);
        ResolvedKey key;
        if (const LONG rc = ResolveWith(connection, handle, KEY_QUERY_VALUE, false, &key);
            rc != ERROR_SUCCESS) {
            return rc;
        }
        if (!ValueAt(connection, key.key, index, value))
            return ERROR_NO_MORE_ITEMS;
        transaction.Commit();
        PresentFor(family, value);
        return ERROR_SUCCESS;
    });
}

}  // namespace registry
