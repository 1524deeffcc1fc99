// The adapter's stored parameters: string values in its key under the network class key. The
// utility only keeps values in step that the adapter's installation created; it never adds one.
#include "adapter_params.h"
#include "registry_value_path.h"

namespace {

bool ValuePath(const AdapterInfoRecord& info, const char* valueName, std::string* path) {
    std::string keyPath;
    if (FindAdapterKey(info, &keyPath) == 0) {
        return false;
    }
    *path = keyPath + "\\" + valueName;
    return true;
}

}  // namespace

int WriteAdapterParameter(const AdapterInfoRecord& info, const char* valueName,
                          const std::string& text) {
    std::string path;
    if (!ValuePath(info, valueName, &path)) {
        return 0;
    }
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, path);
    if (!value.Exists()) {
        return 0;
    }
    // A key that can only be opened for reading makes the write fail silently; the attempt
    // still counts.
    value.WriteString(text);
    return 1;
}

int ReadAdapterParameter(const AdapterInfoRecord& info, const char* valueName, std::string* text) {
    std::string path;
    if (!ValuePath(info, valueName, &path)) {
        return 0;
    }
    const RegistryValuePath value(HKEY_LOCAL_MACHINE, path);
    if (!value.Exists()) {
        return 0;
    }
    return value.ReadString(text) ? 1 : 0;
}
