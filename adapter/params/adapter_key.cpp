// Finding the adapter's key under the network class key: the device manager's driver key of
// each present network device ("{class GUID}\0007") against the instance number in the title
// the packet library gives the adapter ("[7] ...").
#include <cstring>
#include <optional>

#include "adapter_params.h"
#include "ferrox.h"
#include "setupapi_module.h"

namespace {

constexpr const char* kNtNetworkClassKey =
    "System\\CurrentControlSet\\Control\\Class\\{4D36E972-E325-11CE-BFC1-08002BE10318}";
constexpr const char* kNetworkClassKey9x = "System\\CurrentControlSet\\Services\\Class\\Net";
constexpr DWORD kDriverKeyBytes = 1024;

// The decimal number at the start of `text`; nothing without a digit there. Numbers too long
// for an instance are no instance number at all.
std::optional<unsigned long> LeadingNumber(const char* text, const char** end) {
    unsigned long number = 0;
    int digits = 0;
    for (; *text >= '0' && *text <= '9'; ++text, ++digits) {
        if (digits == 9) {
            return std::nullopt;
        }
        number = number * 10 + static_cast<unsigned long>(*text - '0');
    }
    if (digits == 0) {
        return std::nullopt;
    }
    *end = text;
    return number;
}

// "[7] Halvo AX10 ...": the number after the first "[", which must be followed by "]".
std::optional<unsigned long> TitleInstance(const AdapterInfoRecord& info) {
    const char* title = info.title;
    const void* terminator = std::memchr(title, '\0', sizeof info.title);
    if (terminator == nullptr) {
        return std::nullopt;  // not text: no key to find
    }
    const char* open = std::strchr(title, '[');
    if (open == nullptr) {
        return std::nullopt;
    }
    const char* end = nullptr;
    std::optional<unsigned long> number = LeadingNumber(open + 1, &end);
    if (!number || *end != ']') {
        return std::nullopt;
    }
    return number;
}

}  // namespace

std::string NetworkClassKey() {
    return (W32N_IsWindowsNT() & 0xFF) != 0 ? kNtNetworkClassKey : kNetworkClassKey9x;
}

int FindAdapterKey(const AdapterInfoRecord& info, std::string* keyPath) {
    SetupApiModule setupApi;
    if (!setupApi.Loaded() || setupApi.getClassDevs == nullptr) {
        return 0;
    }
    const std::optional<unsigned long> wanted = TitleInstance(info);
    DeviceInfoList devices(
        setupApi, setupApi.getClassDevs(&GUID_DEVCLASS_NET, nullptr, nullptr, DIGCF_PRESENT));
    if (!devices.Valid() || !wanted) {
        return 0;
    }
    SP_DEVINFO_DATA data{};
    for (DWORD index = 0; devices.Device(index, &data); ++index) {
        std::string driverKey;
        if (!devices.TextProperty(&data, SPDRP_DRIVER, kDriverKeyBytes, &driverKey)) {
            continue;
        }
        const size_t backslash = driverKey.find('\\');
        if (backslash == std::string::npos) {
            continue;
        }
        const std::string instancePart = driverKey.substr(backslash + 1);
        const char* end = nullptr;
        if (LeadingNumber(instancePart.c_str(), &end) == wanted) {
            *keyPath = NetworkClassKey() + "\\" + instancePart;
            return 1;
        }
    }
    return 0;
}
