// What the system services act on, as narrow interfaces the simulated computer implements: the
// adapters (taken away and brought back, given an SSID), the kernel (a driver loaded when its
// service starts), and the news of network interfaces coming and going.
//
// The services call these with their own lock held, so an implementation must never call back
// into the service that called it.
#pragma once

#include <cstddef>
#include <string>

#include "win32/types.h"

// The most handles of one kind (service-manager and service handles; device information sets)
// one process may hold at once. Beyond it a call is refused with ERROR_NOT_ENOUGH_QUOTA, so a
// process that opens without closing runs out alone instead of taking the computer's memory.
inline constexpr std::size_t kMaxHandlesPerProcess = 4096;

// The adapters as the system services may touch them, named by their NDIS device name
// ("{GUID}" on desktop systems).
class AdapterControl {
  public:
    virtual ~AdapterControl() = default;
    // Takes the adapter away from NDIS and the air while its hardware stays plugged: what
    // disabling the device does. Must not report a plug change back to the device manager.
    // Returns ERROR_SUCCESS or a Win32 error.
    virtual DWORD Disable(const std::string& deviceName) = 0;
    // Brings it back; the adapter re-reads its stored parameters as a fresh start does.
    virtual DWORD Enable(const std::string& deviceName) = 0;
    // The wireless service `service` ("WZCSVC", "WLANSVC") steers an adapter it manages to its
    // preferred network; the adapter's request trace names the service as the asker.
    virtual DWORD SetSsid(const std::string& service, const std::string& deviceName,
                          const std::string& ssid) = 0;
    // Whether the adapter wishes for the network `ssid` and is associated with it: the services'
    // periodic pass leaves such an adapter alone, since steering it again would break the link
    // for a new association.
    virtual bool OnNetwork(const std::string& deviceName, const std::string& ssid) = 0;
};

// The kernel side, for services of kernel-driver type.
class DriverLoader {
  public:
    virtual ~DriverLoader() = default;
    // Loads the driver and runs its DriverEntry; ERROR_SUCCESS or a Win32 error (a failed
    // DriverEntry, an unknown image).
    virtual DWORD LoadDriver(const std::string& serviceName, const std::string& imagePath) = 0;
    // Unloads it; ERROR_INVALID_SERVICE_CONTROL when the driver cannot be unloaded.
    virtual DWORD UnloadDriver(const std::string& serviceName) = 0;
};

// A network interface as the system's wireless services see one: an enabled network device
// whose adapter is plugged.
struct NetworkInterface {
    std::string deviceName;  // "{GUID}" on desktop systems, the miniport's name on CE
    std::string description;
    bool wireless = false;

    bool operator==(const NetworkInterface&) const = default;
};

class NetworkInterfaceListener {
  public:
    virtual ~NetworkInterfaceListener() = default;
    virtual void OnInterfaceArrived(const NetworkInterface& networkInterface) = 0;
    virtual void OnInterfaceRemoved(const std::string& deviceName) = 0;
};

// A service that runs inside simhost (the wireless services); the service manager starts and
// stops it. Start returns ERROR_SUCCESS or the error StartService reports.
class ServiceProgram {
  public:
    virtual ~ServiceProgram() = default;
    virtual DWORD Start() = 0;
    virtual void Stop() = 0;
};
