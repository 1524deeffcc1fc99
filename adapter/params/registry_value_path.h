// One registry value addressed by a root key and one path whose last component is the value
// name. Every access opens the key, does one read or write and closes it again. The adapter's
// stored parameters, the profile store and the tray program use it.
#pragma once

#include <string>

#include "registry/registry.h"
#include "win32/types.h"

class RegistryValuePath {
  public:
    // "Software\Halvo\Ravlan\profile0": key "Software\Halvo\Ravlan", value "profile0". A path
    // without a backslash names a value directly under the root.
    RegistryValuePath(HKEY root, const std::string& path);

    const std::string& KeyPath() const { return keyPath; }
    const std::string& ValueName() const { return valueName; }

    // The value's type and size without its data; false when the key or value is missing.
    bool Exists(DWORD* type = nullptr, DWORD* size = nullptr) const;
    // Reads up to *size bytes; on return *size holds the bytes read. False when missing or the
    // buffer is too small.
    bool Read(void* data, DWORD* size, DWORD* type = nullptr) const;
    bool ReadString(std::string* text) const;
    bool ReadDword(DWORD* value) const;
    // Creates the key for writing (or, when that fails, opens it for reading, so the write
    // fails) and sets the value.
    bool Write(DWORD type, const void* data, DWORD size) const;
    bool WriteString(const std::string& text) const;  // REG_SZ, with the terminating zero
    bool WriteDword(DWORD value) const;

  private:
    HKEY root;
    std::string keyPath;
    std::string valueName;
};
