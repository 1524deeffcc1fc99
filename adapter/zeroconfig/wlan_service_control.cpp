/*
 * Queries, starts and stops the WLAN service, and reduces an adapter name to the form used in that
 * service's registry keys. Each service call builds its own WlanServiceHandle, tests Get() for
 * null and leaves closing to the destructor, so no handle outlives a call. The name conversion
 * needs no service handle.
 */
#include "wlan_service_control.h"

#include <strings.h>
#include <cstring>

#include "svcctl/winsvc.h"

namespace {

constexpr const char* kDevicePrefix = "\\Device\\";
// The adapter information record's name field.
constexpr std::size_t kAdapterNameBytes = 264;

// The manager and the service, opened with full access for one call and closed with it.
class WlanServiceHandle {
  public:
    WlanServiceHandle() {
        manager = OpenSCManagerA(nullptr, nullptr, SC_MANAGER_ALL_ACCESS);
        if (manager != nullptr) {
            // If this fails, service stays null while manager is still closed by the destructor.
            service = OpenServiceA(manager, WlanServiceName, SERVICE_ALL_ACCESS);
        }
    }
    ~WlanServiceHandle() {
        if (service != nullptr) {
            CloseServiceHandle(service);
        }
        if (manager != nullptr) {
            CloseServiceHandle(manager);
        }
    }
    WlanServiceHandle(const WlanServiceHandle&) = delete;
    WlanServiceHandle& operator=(const WlanServiceHandle&) = delete;

    SC_HANDLE Get() const { return service; }

  private:
    SC_HANDLE manager = nullptr;
    SC_HANDLE service = nullptr;
};

}  // namespace

BOOL QueryWlanServiceState(DWORD* currentState) {
    WlanServiceHandle service;
    SERVICE_STATUS status{};
    if (service.Get() == nullptr || !QueryServiceStatus(service.Get(), &status)) {
        return FALSE;
    }
    *currentState = status.dwCurrentState;
    return TRUE;
}

BOOL StartWlanService() {
    WlanServiceHandle service;
    return service.Get() != nullptr && StartServiceA(service.Get(), 0, nullptr);
}

BOOL StopWlanService() {
    WlanServiceHandle service;
    SERVICE_STATUS status{};
    // Success means the stop request was accepted; the service may still be stopping on return.
    return service.Get() != nullptr && ControlService(service.Get(), SERVICE_CONTROL_STOP, &status);
}

std::string ServiceInterfaceName(const char* adapterName) {
    if (adapterName == nullptr) {
        return {};
    }
    // The bound keeps a name that fills its field without a terminator from being read past the
    // end.
    std::string name(adapterName, strnlen(adapterName, kAdapterNameBytes));
    const std::size_t prefix = std::strlen(kDevicePrefix);
    // Case is ignored: "\DEVICE\{A}" gives "{A}", and a name without the prefix stays as it is.
    if (name.size() >= prefix && strncasecmp(name.c_str(), kDevicePrefix, prefix) == 0) {
        name.erase(0, prefix);
    }
    return name;
}
