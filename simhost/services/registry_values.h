// Small helpers over the registry calls for the services' own keys under HKEY_LOCAL_MACHINE:
// one key opened per call and closed at once, Win32 error codes as results.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "registry/registry.h"

namespace service_registry {

// Writes a value, creating the key; with `onlyIfAbsent` an existing value is left as it is.
LONG SetString(const std::string& keyPath, const char* name, const std::string& text,
               DWORD type = REG_SZ, bool onlyIfAbsent = false);
LONG SetDword(const std::string& keyPath, const char* name, DWORD value, bool onlyIfAbsent = false);
// A multi-string from its entries (an empty list is the lone terminating NUL pair).
LONG SetMultiString(const std::string& keyPath, const char* name,
                    const std::vector<std::string>& entries, bool onlyIfAbsent = false);

std::optional<DWORD> ReadDword(const std::string& keyPath, const char* name);
// REG_SZ or REG_EXPAND_SZ text without its terminating NUL.
std::optional<std::string> ReadString(const std::string& keyPath, const char* name);
bool ValueExists(const std::string& keyPath, const char* name);
std::vector<std::string> SubkeyNames(const std::string& keyPath);
// Deletes the key and everything below it.
LONG DeleteTree(const std::string& keyPath);

}  // namespace service_registry
