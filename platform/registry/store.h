// Keys, values and settings as rows of the registry file. Every function runs inside the
// caller's transaction; names arrive as UTF-8.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "registry/database.h"
#include "registry/schema.h"
#include "win32/types.h"

namespace registry {

struct MachineSettings {
    std::string user = "User";
    bool administrator = true;
};
MachineSettings ReadSettings(Connection& connection);
void WriteSetting(Connection& connection, std::string_view name, std::string_view value);

bool KeyExists(Connection& connection, std::int64_t key);
std::int64_t FindSubkey(Connection& connection, std::int64_t parent, std::string_view name);
std::int64_t CreateSubkey(Connection& connection, std::int64_t parent, std::string_view name);
bool HasSubkeys(Connection& connection, std::int64_t key);
void DeleteKeyRow(Connection& connection, std::int64_t key);  // and its values
bool SubkeyAt(Connection& connection, std::int64_t key, DWORD index, std::string* name);
std::vector<std::string> SubkeyNames(Connection& connection, std::int64_t key);

// HKEY_CLASSES_ROOT is the machine's Software\Classes; HKEY_CURRENT_USER is the user's key
// under the users' root, made on the first write (kNoKey before that when create is false).
std::int64_t ClassesRoot(Connection& connection);
std::int64_t UserRoot(Connection& connection, std::string_view user, bool create);

struct StoredValue {
    std::string name;
    DWORD type = 0;
    bool wide = false;
    std::vector<BYTE> data;
};
bool ReadValue(Connection& connection, std::int64_t key, std::string_view name, StoredValue* value);
void WriteValue(Connection& connection, std::int64_t key, std::string_view name, DWORD type,
                bool wide, const BYTE* data, size_t size);
bool DeleteValueRow(Connection& connection, std::int64_t key, std::string_view name);
bool ValueAt(Connection& connection, std::int64_t key, DWORD index, StoredValue* value);
std::vector<StoredValue> AllValues(Connection& connection, std::int64_t key);

}  // namespace registry
