// The system services of a simulated computer, wired to it: the device manager over its
// adapters (disabling a device unplugs its adapter from NDIS and the air, enabling plugs it in
// again with its stored parameters re-read), the service manager with the kernel drivers it can
// load into the computer's kernel, the zero-configuration and WLAN services steering the
// adapters they manage, the operating system's answers and the emulated drive C:.
//
// The control interface's plug and unplug go through here as well, so the device manager knows
// which hardware is present and a disabled adapter stays down when it is plugged in.
#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "computer/sim_computer.h"
#include "device_manager.h"
#include "emulated_drive.h"
#include "os_version.h"
#include "pci_bus.h"
#include "service_manager.h"
#include "wlan_service.h"
#include "zero_config.h"

// A kernel driver the service manager can start: its entry point, linked into simhost, found by
// the service's name (any letter case), or, for a driver a program installs under a name of its
// choosing, by the file its service's ImagePath names ("ntsim.sys"): that file must then be on
// the emulated drive, as Windows would need it to load the driver.
struct DriverImage {
    DriverImage(std::string serviceName, PDRIVER_INITIALIZE driverEntry)
        : serviceName(std::move(serviceName)), driverEntry(driverEntry) {}
    static DriverImage ForFile(std::string fileName, PDRIVER_INITIALIZE driverEntry) {
        DriverImage image({}, driverEntry);
        image.fileName = std::move(fileName);
        return image;
    }

    std::string serviceName;
    PDRIVER_INITIALIZE driverEntry = nullptr;
    std::string fileName;  // set instead of serviceName
};

class ComputerServices;

struct CreatedServices {
    std::unique_ptr<ComputerServices> services;
    std::string error;

    explicit operator bool() const { return services != nullptr; }
};

class ComputerServices final : private AdapterControl, private DriverLoader {
  public:
    // Seeds the registry values of the services, the WLAN interfaces and the operating system
    // (only what is absent), makes drive_c/ in `stateDirectory` with the scenario's module
    // files, loads the service database and starts what the scenario has running: Ferrox5 by
    // default, so programs can open its device at once.
    static CreatedServices Create(SimComputer& computer, const std::string& stateDirectory,
                                  std::vector<DriverImage> drivers);
    // Stops the services; the kernel unloads what drivers are left when the computer goes.
    ~ComputerServices() override;
    ComputerServices(const ComputerServices&) = delete;
    ComputerServices& operator=(const ComputerServices&) = delete;

    SimComputer& Computer() { return computer; }
    DeviceManager& Devices() { return *devices; }
    ServiceManager& Services() { return *services; }
    ZeroConfigService& ZeroConfig() { return *zeroConfig; }
    WlanService& Wlan() { return *wlan; }
    const EmulatedDrive& Drive() const { return drive; }
    // The PCI configuration ports, which programs of the 9x family reach with port I/O.
    PciConfigPorts& PciPorts() { return pciPorts; }
    OsVersionAnswer VersionEx() const { return GetVersionExAnswer(computer.GetScenario().os); }
    DWORD Version() const { return GetVersionAnswer(computer.GetScenario().os); }

    // The hardware comes and goes. A device disabled in the device manager is not brought up
    // when its adapter is plugged in; it comes up when it is enabled.
    ControlResult Plug(std::string_view adapter);
    ControlResult Unplug(std::string_view adapter);
    // The wireless services' periodic pass over the adapters they manage.
    void Reassert();
    // A process went away: its device information sets and service handles go with it.
    void ReleaseOwner(ULONG owner);

  private:
    ComputerServices(SimComputer& computer, const std::string& stateDirectory,
                     std::vector<DriverImage> drivers);
    std::string Start();
    // CE's user-mode I/O driver, bound to every adapter, with the adapters' descriptions.
    std::string StartNdisUio();

    DWORD Disable(const std::string& deviceName) override;
    DWORD Enable(const std::string& deviceName) override;
    DWORD SetSsid(const std::string& service, const std::string& deviceName,
                  const std::string& ssid) override;
    bool OnNetwork(const std::string& deviceName, const std::string& ssid) override;
    DWORD LoadDriver(const std::string& serviceName, const std::string& imagePath) override;
    DWORD UnloadDriver(const std::string& serviceName) override;

    bool IsPresent(const std::string& deviceName) const;
    bool ImageMatches(const DriverImage& image, const std::string& serviceName,
                      const std::string& imagePath) const;

    SimComputer& computer;
    const std::vector<DriverImage> drivers;
    EmulatedDrive drive;
    PciConfigPorts pciPorts;
    std::mutex driversMutex;
    std::map<std::string, PDRIVER_OBJECT> loaded;  // by folded service name
    // The services refer to each other in this order; they are destroyed the other way round.
    std::unique_ptr<ZeroConfigService> zeroConfig;
    std::unique_ptr<WlanService> wlan;
    std::unique_ptr<DeviceManager> devices;
    std::unique_ptr<ServiceManager> services;
};
