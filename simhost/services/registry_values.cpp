/*
 * Reads and writes registry values below HKEY_LOCAL_MACHINE by path. The setters turn their value
 * into raw bytes and meet in SetBytes, while the readers open the key themselves and turn a
 * failure into an empty result. Handles live in a local Key, so early returns close them too.
 * DeleteTree builds on SubkeyNames, which collects all names before anything is removed.
 */
#include "registry_values.h"

#include <cstring>

namespace service_registry {

namespace {

// One open key, closed when it goes out of scope.
class Key {
  public:
    ~Key() {
        if (key_) {
            RegCloseKey(key_);
        }
    }
    // Call Open or Create once per Key: a second call would overwrite key_ and leak the first
    // handle.
    LONG Open(const std::string& path, REGSAM access) {
        return RegOpenKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, access, &key_);
    }
    LONG Create(const std::string& path) {
        return RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr,
                               REG_OPTION_NON_VOLATILE, KEY_READ | KEY_WRITE, nullptr, &key_,
                               nullptr);
    }
    HKEY get() const { return key_; }

  private:
    HKEY key_ = nullptr;
};

LONG SetBytes(const std::string& keyPath, const char* name, DWORD type, const BYTE* data,
              DWORD size, bool onlyIfAbsent) {
    // A value that is kept counts as success, so the caller cannot tell it from one just written.
    if (onlyIfAbsent && ValueExists(keyPath, name)) {
        return ERROR_SUCCESS;
    }
    Key key;
    if (LONG rc = key.Create(keyPath); rc != ERROR_SUCCESS) {
        return rc;
    }
    return RegSetValueExA(key.get(), name, 0, type, data, size);
}

}  // namespace

LONG SetString(const std::string& keyPath, const char* name, const std::string& text, DWORD type,
               bool onlyIfAbsent) {
    // The size includes the terminating NUL: "ab" is stored as 3 bytes.
    return SetBytes(keyPath, name, type, reinterpret_cast<const BYTE*>(text.c_str()),
                    static_cast<DWORD>(text.size() + 1), onlyIfAbsent);
}

LONG SetDword(const std::string& keyPath, const char* name, DWORD value, bool onlyIfAbsent) {
    BYTE bytes[4];
    std::memcpy(bytes, &value, sizeof bytes);
    return SetBytes(keyPath, name, REG_DWORD, bytes, sizeof bytes, onlyIfAbsent);
}

LONG SetMultiString(const std::string& keyPath, const char* name,
                    const std::vector<std::string>& entries, bool onlyIfAbsent) {
    // Each entry ends in its own NUL and one more closes the list: {"a", "bc"} gives a, NUL, b, c,
    // NUL, NUL, 6 bytes.
    std::string data;
    for (const std::string& entry : entries) {
        data += entry;
        data += '\0';
    }
    if (entries.empty()) {
        data += '\0';
    }
    data += '\0';
    return SetBytes(keyPath, name, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(data.data()),
                    static_cast<DWORD>(data.size()), onlyIfAbsent);
}

std::optional<DWORD> ReadDword(const std::string& keyPath, const char* name) {
    Key key;
    if (key.Open(keyPath, KEY_READ) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD value = 0;
    DWORD size = sizeof value;
    // A value of another type or length counts as absent; a longer one already fails the query, as
    // only 4 bytes are offered.
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(&value), &size) !=
            ERROR_SUCCESS ||
        type != REG_DWORD || size != sizeof value) {
        return std::nullopt;
    }
    return value;
}

std::optional<std::string> ReadString(const std::string& keyPath, const char* name) {
    Key key;
    if (key.Open(keyPath, KEY_READ) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    DWORD type = 0;
    DWORD size = 0;
    // The first query fetches only type and size, the second the data itself.
    if (RegQueryValueExA(key.get(), name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS ||
        (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return std::nullopt;
    }
    std::string text(size, '\0');
    if (RegQueryValueExA(key.get(), name, nullptr, &type, reinterpret_cast<BYTE*>(text.data()),
                         &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    // The stored text may end in no NUL, one or several, hence the loop.
    text.resize(size);
    while (!text.empty() && text.back() == '\0') {
        text.pop_back();
    }
    return text;
}

bool ValueExists(const std::string& keyPath, const char* name) {
    Key key;
    if (key.Open(keyPath, KEY_READ) != ERROR_SUCCESS) {
        return false;
    }
    return RegQueryValueExA(key.get(), name, nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
}

std::vector<std::string> SubkeyNames(const std::string& keyPath) {
    std::vector<std::string> names;
    Key key;
    if (key.Open(keyPath, KEY_READ) != ERROR_SUCCESS) {
        return names;
    }
    for (DWORD index = 0;; ++index) {
        char name[256];
        // Set again on each turn, because the call replaces it with the length of the name found.
        DWORD length = sizeof name;
        if (RegEnumKeyExA(key.get(), index, name, &length, nullptr, nullptr, nullptr, nullptr) !=
            ERROR_SUCCESS) {
            break;
        }
        names.emplace_back(name, length);
    }
    return names;
}

LONG DeleteTree(const std::string& keyPath) {
    // Children go first, as RegDeleteKeyA on NT refuses a key that still has subkeys. The first
    // failure ends the walk and leaves the parent in place.
    for (const std::string& child : SubkeyNames(keyPath)) {
        if (LONG rc = DeleteTree(keyPath + "\\" + child); rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    return RegDeleteKeyA(HKEY_LOCAL_MACHINE, keyPath.c_str());
}

}  // namespace service_registry
