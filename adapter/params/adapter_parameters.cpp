// The adapter's stored parameters: string values in its key under the network class key. The
// utility only keeps values in step that the adapter's installation created; it never adds one.
#include <optional>

#include "adapter_params.h"
#include "registry_value_path.h"

namespace {

// The parameter's value when the adapter's key is found and the value exists there.
std::optional<RegistryValuePath> ExistingParameter(const AdapterInfoRecord& info,
                                                   const char* valueName) {
    std::string keyPath;
    if (FindAdapterKey(info, &keyPath) == 0) {
        return std::nullopt;
    }
    RegistryValuePath value(HKEY_LOCAL_MACHINE, keyPath + "\\" + valueName);
    if (!value.Exists()) {
        return std::nullopt;
    }
    return value;
}

}  // namespace

int WriteAdapterParameter(const AdapterInfoRecord& info, const char* valueName,
                          const std::string& text) {
    const std::optional<RegistryValuePath> value = ExistingParameter(info, valueName);
    if (!value) {
        return 0;
    }
    // A key that can only be opened for reading makes the write fail silently; the attempt
    // still counts.
    value->WriteString(text);
    return 1;
}

int ReadAdapterParameter(const AdapterInfoRecord& info, const char* valueName, std::string* text) {
    const std::optional<RegistryValuePath> value = ExistingParameter(info, valueName);
    return value && value->ReadString(text) ? 1 : 0;
}
