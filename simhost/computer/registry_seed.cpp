#include "computer/registry_seed.h"

#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>
#include <vector>

#include "computer/scenario_convert.h"
#include "registry/registry.h"

namespace {

constexpr const char* kNetClassKeyNt =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetClassKey9x = "System\\CurrentControlSet\\Services\\Class\\Net";

constexpr const char* kDesiredSsid = "DesiredSSID";
constexpr const char* kChannel = "Channel";
constexpr const char* kConnectionRate = "ConnectionRate";
constexpr const char* kRadioControl = "RadioControl";

class Key {
  public:
    Key() = default;
    ~Key() {
        if (handle != nullptr) {
            RegCloseKey(handle);
        }
    }
    Key(const Key&) = delete;
    Key& operator=(const Key&) = delete;
    HKEY* Out() { return &handle; }
    HKEY Get() const { return handle; }

  private:
    HKEY handle = nullptr;
};

std::string RegistryError(const std::string& what, LONG code) {
    return what + ": registry error " + std::to_string(code);
}

// Sets a REG_SZ value (with its NUL, as setup programs write them) unless it exists.
LONG AddStringIfAbsent(HKEY key, const char* name, const std::string& text) {
    DWORD type = 0;
    DWORD size = 0;
    const LONG found = RegQueryValueExA(key, name, nullptr, &type, nullptr, &size);
    if (found == ERROR_SUCCESS) {
        return ERROR_SUCCESS;
    }
    if (found != ERROR_FILE_NOT_FOUND) {
        return found;
    }
    return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                          static_cast<DWORD>(text.size() + 1));
}

// Sets a 4-byte number unless the value exists: CE's miniport parameters.
LONG AddNumberIfAbsent(HKEY key, const char* name, ULONG number) {
    const LONG found = RegQueryValueExA(key, name, nullptr, nullptr, nullptr, nullptr);
    if (found == ERROR_SUCCESS) {
        return ERROR_SUCCESS;
    }
    if (found != ERROR_FILE_NOT_FOUND) {
        return found;
    }
    return RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number),
                          sizeof(number));
}

// CE's Parms key holds the miniport's parameters as 4-byte numbers (the reader checked them).
std::string SeedCeParameters(HKEY key, const std::string& path,
                             const ScenarioAdapterParameters& p) {
    for (const auto& [name, value] :
         {std::pair{"OperationMode", &p.operationMode}, std::pair{kRadioControl, &p.radioControl},
          std::pair{kChannel, &p.channel}, std::pair{kConnectionRate, &p.connectionRate},
          std::pair{"FragThreshold", &p.fragThreshold},
          std::pair{"RTSThreshold", &p.rtsThreshold}}) {
        if (!value->has_value()) {
            continue;
        }
        const LONG rc = AddNumberIfAbsent(key, name, StoredNumber(**value).value_or(0));
        if (rc != ERROR_SUCCESS) {
            return RegistryError("HKLM\\" + path + "\\" + name, rc);
        }
    }
    return {};
}

std::string SeedAdapter(const ScenarioOs& os, const ScenarioAdapter& adapter) {
    const std::string path = AdapterKeyPath(os, adapter);
    Key key;
    DWORD disposition = 0;
    LONG rc = RegCreateKeyExA(HKEY_LOCAL_MACHINE, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                              KEY_READ | KEY_WRITE, nullptr, key.Out(), &disposition);
    if (rc != ERROR_SUCCESS) {
        return RegistryError("HKLM\\" + path, rc);
    }
    std::vector<std::pair<const char*, std::string>> values{
        {"DriverDesc", adapter.description},
        {"NetCfgInstanceId", adapter.deviceName},
    };
    const ScenarioAdapterParameters& p = adapter.parameters;
    const bool ce = os.platformId == kPlatformWin32Ce;
    if (ce) {
        std::string error = SeedCeParameters(key.Get(), path, p);
        if (!error.empty()) {
            return error;
        }
    }
    for (const auto& [name, value] :
         {std::pair{kDesiredSsid, &p.desiredSsid}, std::pair{kChannel, &p.channel},
          std::pair{kConnectionRate, &p.connectionRate},
          std::pair{kRadioControl, &p.radioControl}}) {
        if (value->has_value() && (!ce || name == kDesiredSsid)) {
            values.emplace_back(name, **value);
        }
    }
    for (const auto& [name, value] : values) {
        rc = AddStringIfAbsent(key.Get(), name, value);
        if (rc != ERROR_SUCCESS) {
            return RegistryError("HKLM\\" + path + "\\" + name, rc);
        }
    }
    return {};
}

// A stored value as text: REG_SZ up to its first NUL; a REG_DWORD as its decimal text, which
// the driver's reader accepts as well.
std::optional<std::string> ReadText(HKEY key, const char* name) {
    DWORD type = 0;
    DWORD size = 0;
    if (RegQueryValueExA(key, name, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    std::vector<BYTE> data(size);
    if (size > 0 &&
        RegQueryValueExA(key, name, nullptr, &type, data.data(), &size) != ERROR_SUCCESS) {
        return std::nullopt;
    }
    data.resize(size);
    // RavlanCE writes its 4-byte numbers with type REG_NONE.
    if ((type == REG_DWORD || type == REG_NONE) && data.size() == sizeof(DWORD)) {
        DWORD number = 0;
        std::memcpy(&number, data.data(), sizeof(number));
        return std::to_string(number);
    }
    if (type != REG_SZ && type != REG_EXPAND_SZ) {
        return std::nullopt;
    }
    std::string text(data.begin(), data.end());
    return text.substr(0, text.find('\0'));
}

}  // namespace

std::string AdapterKeyPath(const ScenarioOs& os, const ScenarioAdapter& adapter) {
    if (os.platformId == kPlatformWin32Ce) {
        return "Comm\\" + adapter.deviceName + "\\Parms";
    }
    char instance[16];
    std::snprintf(instance, sizeof(instance), "%04u", static_cast<unsigned>(adapter.instance));
    const char* classKey = os.platformId == kPlatformWin32Windows ? kNetClassKey9x : kNetClassKeyNt;
    return std::string(classKey) + "\\" + instance;
}

// The Run key of the desktop systems, with the values the installation put there. Like the
// adapters' values, an entry is added only where it is absent: one the user changed stays as it
// is, and one taken away (Skylet's "Exit and do not Launch at Start Up") is back when the
// computer starts again, as the scenario describes the installation.
std::string SeedRunKey(const Scenario& scenario) {
    if (scenario.os.platformId == kPlatformWin32Ce) {
        return {};
    }
    Key key;
    const LONG rc =
        RegCreateKeyExA(HKEY_LOCAL_MACHINE, kRunKeyPath, 0, nullptr, REG_OPTION_NON_VOLATILE,
                        KEY_ALL_ACCESS, nullptr, key.Out(), nullptr);
    if (rc != ERROR_SUCCESS) {
        return RegistryError(kRunKeyPath, rc);
    }
    for (const ScenarioRunEntry& entry : scenario.run) {
        if (const LONG added = AddStringIfAbsent(key.Get(), entry.name.c_str(), entry.command);
            added != ERROR_SUCCESS) {
            return RegistryError(std::string(kRunKeyPath) + "\\" + entry.name, added);
        }
    }
    return {};
}

std::string SeedRegistry(const Scenario& scenario) {
    // The installation wrote the adapters' keys with the right to; the scenario's user may not
    // have it, so the right is set last.
    LONG rc = RegistrySetAdministrator(TRUE);
    if (rc != ERROR_SUCCESS) {
        return RegistryError("the administrator right", rc);
    }
    for (const ScenarioAdapter& adapter : scenario.adapters) {
        std::string error = SeedAdapter(scenario.os, adapter);
        if (!error.empty()) {
            return error;
        }
    }
    if (std::string error = SeedRunKey(scenario); !error.empty()) {
        return error;
    }
    rc = RegistrySetUser(scenario.user.name.c_str());
    if (rc != ERROR_SUCCESS) {
        return RegistryError("the user \"" + scenario.user.name + "\"", rc);
    }
    rc = RegistrySetAdministrator(scenario.user.administrator ? TRUE : FALSE);
    if (rc != ERROR_SUCCESS) {
        return RegistryError("the administrator right", rc);
    }
    return {};
}

StoredParameters ReadStoredParameters(const ScenarioOs& os, const ScenarioAdapter& adapter) {
    StoredParameters stored;
    Key key;
    if (RegOpenKeyExA(HKEY_LOCAL_MACHINE, AdapterKeyPath(os, adapter).c_str(), 0, KEY_READ,
                      key.Out()) != ERROR_SUCCESS) {
        return stored;
    }
    if (auto text = ReadText(key.Get(), kDesiredSsid)) {
        stored.desiredSsid = StoredSsid(*text);
    }
    if (auto text = ReadText(key.Get(), kChannel)) {
        stored.channel = StoredNumber(*text);
    }
    if (auto text = ReadText(key.Get(), kConnectionRate)) {
        stored.connectionRate = StoredNumber(*text);
    }
    if (auto text = ReadText(key.Get(), kRadioControl)) {
        stored.radioControl = StoredNumber(*text);
    }
    return stored;
}
