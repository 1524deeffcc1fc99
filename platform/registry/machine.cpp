// Our own calls: which file is the registry, and the simulated computer's user and right.
#include <cstring>

#include "registry/core.h"
#include "registry/registry.h"

namespace {

// A user's name is one key name under the users' root.
bool IsValidUserName(const char* name) {
    if (!name || !*name)
        return false;
    // The limit counts bytes, not characters: 200 letters of two UTF-8 bytes each make 400 and are
    // refused.
    const size_t length = std::strlen(name);
    // UserRoot looks the name up as a single key, so a backslash, which separates keys in a path,
    // cannot be part of it.
    return length <= 255 && std::strchr(name, '\\') == nullptr;
}

// Commit comes after the row is written, so a write that throws never reaches it; Guarded's result
// goes straight to the caller.
LONG WriteSetting(const char* name, const std::string& value) {
    return registry::Guarded([&]() -> LONG {
        registry::Connection& connection = registry::Connection::ForThisThread();
        registry::Transaction transaction(connection, registry::Transaction::Kind::Write);
        registry::WriteSetting(connection, name, value);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

// Both settings come from one read transaction, even when the caller wants only one of them.
LONG ReadSettings(registry::MachineSettings* settings) {
    return registry::Guarded([&]() -> LONG {
        registry::Connection& connection = registry::Connection::ForThisThread();
        registry::Transaction transaction(connection, registry::Transaction::Kind::Read);
        *settings = registry::ReadSettings(connection);
        transaction.Commit();
        return ERROR_SUCCESS;
    });
}

}  // namespace

LONG RegistrySetDatabasePath(const char* path) {
    return registry::Guarded([&]() -> LONG {
        registry::SetDatabasePath(path ? path : "");
        return ERROR_SUCCESS;
    });
}

// With no error code to return, a failure shows only as an empty string.
std::string RegistryGetDatabasePath() {
    try {
        return registry::DatabasePath();
    } catch (...) {
        return std::string();
    }
}

LONG RegistrySetUser(const char* userName) {
    if (!IsValidUserName(userName))
        return ERROR_INVALID_PARAMETER;
    return WriteSetting("user", userName);
}

LONG RegistryGetUser(std::string* userName) {
    if (!userName)
        return ERROR_INVALID_PARAMETER;
    registry::MachineSettings settings;
    // Reading into a local first leaves the caller's string untouched when the read fails.
    const LONG rc = ReadSettings(&settings);
    if (rc == ERROR_SUCCESS)
        *userName = settings.user;
    return rc;
}

LONG RegistrySetAdministrator(BOOL isAdministrator) {
    // Any nonzero BOOL is stored as "1"; on reading, only "0" means no right.
    return WriteSetting("administrator", isAdministrator ? "1" : "0");
}

LONG RegistryIsAdministrator(BOOL* isAdministrator) {
    if (!isAdministrator)
        return ERROR_INVALID_PARAMETER;
    registry::MachineSettings settings;
    const LONG rc = ReadSettings(&settings);
    if (rc == ERROR_SUCCESS)
        *isAdministrator = settings.administrator ? TRUE : FALSE;
    return rc;
}
