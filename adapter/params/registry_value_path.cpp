#include "registry_value_path.h"

#include <vector>

namespace {

// Closes the key at the end of the one read or write it was opened for.
class OpenKey {
  public:
    OpenKey() = default;
    ~OpenKey() {
        if (key != nullptr) {
            RegCloseKey(key);
        }
    }
    OpenKey(const OpenKey&) = delete;
    OpenKey& operator=(const OpenKey&) = delete;

    HKEY key = nullptr;
};

bool OpenForReading(HKEY root, const std::string& keyPath, OpenKey* open) {
    return RegOpenKeyExA(root, keyPath.c_str(), 0, KEY_READ, &open->key) == ERROR_SUCCESS;
}

}  // namespace

RegistryValuePath::RegistryValuePath(HKEY root, const std::string& path) : root(root) {
    const size_t split = path.rfind('\\');
    if (split == std::string::npos) {
        valueName = path;
    } else {
        keyPath = path.substr(0, split);
        valueName = path.substr(split + 1);
    }
}

bool RegistryValuePath::Exists(DWORD* type, DWORD* size) const {
    OpenKey open;
    if (!OpenForReading(root, keyPath, &open)) {
        return false;
    }
    DWORD valueType = 0;
    DWORD valueSize = 0;
    if (RegQueryValueExA(open.key, valueName.c_str(), nullptr, &valueType, nullptr, &valueSize) !=
        ERROR_SUCCESS) {
        return false;
    }
    if (type != nullptr) {
        *type = valueType;
    }
    if (size != nullptr) {
        *size = valueSize;
    }
    return true;
}

bool RegistryValuePath::Read(void* data, DWORD* size, DWORD* type) const {
    OpenKey open;
    if (!OpenForReading(root, keyPath, &open)) {
        return false;
    }
    DWORD valueType = 0;
    DWORD bytes = *size;
    if (RegQueryValueExA(open.key, valueName.c_str(), nullptr, &valueType, static_cast<BYTE*>(data),
                         &bytes) != ERROR_SUCCESS) {
        return false;
    }
    *size = bytes;
    if (type != nullptr) {
        *type = valueType;
    }
    return true;
}

bool RegistryValuePath::ReadString(std::string* text) const {
    DWORD type = 0;
    DWORD size = 0;
    // Only text reads as text: a number or binary value under a text's name is not one.
    if (!Exists(&type, &size) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    std::vector<char> buffer(size + 1, '\0');
    DWORD bytes = size;
    if (!Read(buffer.data(), &bytes, &type) || (type != REG_SZ && type != REG_EXPAND_SZ)) {
        return false;
    }
    // The stored terminating zero, if any, and anything after an embedded one are not text.
    text->assign(buffer.data());
    return true;
}

bool RegistryValuePath::ReadDword(DWORD* value) const {
    DWORD answer = 0;
    DWORD size = sizeof answer;
    if (!Read(&answer, &size) || size != sizeof answer) {
        return false;
    }
    *value = answer;
    return true;
}

bool RegistryValuePath::Write(DWORD type, const void* data, DWORD size) const {
    OpenKey open;
    char noClass[] = "";
    if (RegCreateKeyExA(root, keyPath.c_str(), 0, noClass, REG_OPTION_NON_VOLATILE, KEY_WRITE,
                        nullptr, &open.key, nullptr) != ERROR_SUCCESS) {
        // A key that cannot be written is opened for reading, so the set below fails and
        // nothing is written.
        open.key = nullptr;
        if (!OpenForReading(root, keyPath, &open)) {
            return false;
        }
    }
    return RegSetValueExA(open.key, valueName.c_str(), 0, type, static_cast<const BYTE*>(data),
                          size) == ERROR_SUCCESS;
}

bool RegistryValuePath::WriteString(const std::string& text) const {
    return Write(REG_SZ, text.c_str(), static_cast<DWORD>(text.size() + 1));
}

bool RegistryValuePath::WriteDword(DWORD value) const {
    return Write(REG_DWORD, &value, sizeof value);
}
