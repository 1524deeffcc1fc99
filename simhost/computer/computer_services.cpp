/*
 * Builds the service layer of a simulated computer and carries requests between it and the
 * computer's adapters and kernel. Create constructs the object and runs Start, which seeds the
 * registry, prepares the drive and loads the service database before it starts any service. The
 * object hands itself to the services as AdapterControl and DriverLoader, so what they want done
 * to an adapter or a driver comes back into the private overrides here. Presence is held by the
 * device manager and the plugged state by the adapter; Plug and Unplug keep the two in step.
 */
#include "computer/computer_services.h"

#include <algorithm>
#include <cstring>

#include "ddk/io_manager.h"
#include "ndisuio/ndisuio_driver.h"
#include "preferred_network.h"
#include "registry/registry.h"
#include "service_seed.h"
#include "svcctl/service_errors.h"
#include "text_compare.h"
#include "win32/clock.h"
#include "win32/file_status.h"
#include "win32/le.h"
#include "win32/ndis_oids.h"

namespace {

// Copies char by char with no decoding, so the text is expected to be ASCII.
std::u16string Widened(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

CreatedServices ComputerServices::Create(SimComputer& computer, const std::string& stateDirectory,
                                         std::vector<DriverImage> drivers) {
    CreatedServices created;
    std::unique_ptr<ComputerServices> services(
        new ComputerServices(computer, stateDirectory, std::move(drivers)));
    // When Start reports an error the object is destroyed on return, so the destructor has to work
    // after a Start that stopped at any step.
    created.error = services->Start();
    if (created.error.empty()) {
        created.services = std::move(services);
    }
    return created;
}

ComputerServices::ComputerServices(SimComputer& computer, const std::string& stateDirectory,
                                   std::vector<DriverImage> drivers)
    : computer(computer),
      drivers(std::move(drivers)),
      drive(stateDirectory, computer.GetScenario().os),
      pciPorts(computer.GetKernel()) {
    const Scenario& scenario = computer.GetScenario();
    const std::string preferred = PreferredNetworkFor(scenario);
    // The bases are private, so the conversion has to happen here, inside the class; make_unique
    // could not convert *this itself.
    AdapterControl& adapters = *this;
    DriverLoader& loader = *this;
    zeroConfig = std::make_unique<ZeroConfigService>(adapters, ZeroConfigSettingsFor(scenario));
    wlan = std::make_unique<WlanService>(adapters, preferred);
    devices = std::make_unique<DeviceManager>(DevicesForScenario(scenario), adapters);
    services = std::make_unique<ServiceManager>(loader);
}

std::string ComputerServices::Start() {
    const Scenario& scenario = computer.GetScenario();
    // The installation wrote these with the right to; the scenario's user may not have it.
    RegistrySetAdministrator(TRUE);
    LONG rc = SeedServiceKeys(scenario);
    if (rc == ERROR_SUCCESS) {
        rc = SeedWlanInterfaceKeys(scenario);
    }
    if (rc == ERROR_SUCCESS) {
        rc = SeedOsRegistryValues(scenario.os);
    }
    // Put back before rc is looked at, so that a failed seeding cannot return with administrator
    // rights still on. rc holds the first error, since each later step is skipped once one has
    // failed.
    RegistrySetAdministrator(scenario.user.administrator ? TRUE : FALSE);
    if (rc != ERROR_SUCCESS) {
        return "cannot seed the services' registry values (error " + std::to_string(rc) + ")";
    }
    InstallPciBus(computer.GetKernel(), scenario);
    if (drive.Prepare(scenario.files) != ERROR_SUCCESS) {
        return "cannot make the emulated drive in " + drive.Root().string();
    }
    // Has to follow the seeding above, which writes the keys this reads.
    rc = static_cast<LONG>(services->LoadFromRegistry());
    if (rc != ERROR_SUCCESS) {
        return "cannot read the service database (error " + std::to_string(rc) + ")";
    }
    // Programs and listeners are connected before anything starts, on CE as well as on the desktop
    // systems, so a service is never started without its program.
    services->AttachProgram(kZeroConfigServiceName, zeroConfig.get());
    services->AttachProgram(kWlanServiceName, wlan.get());
    devices->AddInterfaceListener(zeroConfig.get());
    devices->AddInterfaceListener(wlan.get());
    if (scenario.os.platformId == kPlatformWin32Ce) {
        // CE has no service manager; its zero-configuration service simply runs, and its
        // user-mode I/O driver is part of the system.
        zeroConfig->Start();
        return StartNdisUio();
    }
    // The first failure ends the start. Services already running by then are stopped by the
    // destructor when Create drops the object.
    for (const std::string& name : ServicesRunningAtStart(scenario)) {
        const DWORD started = services->Start(name);
        if (started != ERROR_SUCCESS) {
            return "service " + name + " did not start (error " + std::to_string(started) + ")";
        }
    }
    // An empty string means success, here and in StartNdisUio; Create tests for just that.
    return {};
}

std::string ComputerServices::StartNdisUio() {
    // By folded device name: NDIS compares adapter names without regard to case.
    std::map<std::string, std::u16string> descriptions;
    for (const ScenarioAdapter& adapter : computer.GetScenario().adapters) {
        descriptions[FoldedCopy(adapter.deviceName)] = Widened(adapter.description);
    }
    // The callback owns the map, so it does not depend on this function's locals after the return.
    // It is set before the driver loads, so the descriptions are ready when the driver binds its
    // adapters.
    SetNdisUioDescriptions(
        computer.GetKernel(), [descriptions = std::move(descriptions)](std::u16string_view name) {
            std::string narrow(name.begin(), name.end());
            auto found = descriptions.find(FoldedCopy(narrow));
            // An adapter the scenario does not list is described by its own name.
            return found != descriptions.end() ? found->second : std::u16string(name);
        });
    const NTSTATUS status = computer.LoadDriver(u"NDISUIO", &NdisUioDriverEntry, nullptr);
    if (!NT_SUCCESS(status)) {
        return "NDISUIO did not load (status " + std::to_string(status) + ")";
    }
    return {};
}

ComputerServices::~ComputerServices() {
    for (const ServiceSnapshot& service : services->Services()) {
        if (service.state == SERVICE_RUNNING) {
            services->Stop(service.config.name);
        }
    }
    // On CE the zero-configuration service was started directly and not through the service
    // manager, so the loop above may not see it. Elsewhere this can come after the loop has
    // already stopped it.
    zeroConfig->Stop();
}

// Compares names exactly, letter case included, which is why Plug and Unplug pass the adapter's
// configured name and not the text they were given. A device the manager does not know counts as
// absent.
bool ComputerServices::IsPresent(const std::string& deviceName) const {
    for (const DeviceRecord& device : devices->Devices()) {
        if (device.deviceName == deviceName) {
            return device.present;
        }
    }
    return false;
}

ControlResult ComputerServices::Plug(std::string_view name) {
    SimMiniport* adapter = computer.FindAdapter(name);
    if (adapter == nullptr) {
        return ControlResult::Failed("no adapter \"" + std::string(name) + "\"");
    }
    const std::string& deviceName = adapter->Config().deviceName;
    if (IsPresent(deviceName)) {
        return ControlResult::Failed("adapter \"" + deviceName + "\" is already plugged");
    }
    // Only the presence is recorded and the adapter itself stays unplugged. Enabling the device
    // later reaches Enable, which finds the adapter down and plugs it in then.
    if (!devices->IsEnabled(deviceName)) {
        devices->SetPresent(deviceName, true);
        return ControlResult::Done("plugged " + deviceName +
                                   " (disabled in the device manager: it stays down until it is "
                                   "enabled)");
    }
    // The services learn of the adapter first: the driver binds it as it is plugged in, and a
    // program that finds it then and asks the zero-configuration service about it at once must
    // find it known there. Unplugging goes the other way round for the same reason.
    devices->SetPresent(deviceName, true);
    ControlResult plugged = computer.Plug(deviceName);
    if (!plugged) {
        // Takes the presence back, so a refused plug can be tried again instead of failing as
        // already plugged.
        devices->SetPresent(deviceName, false);
        return plugged;
    }
    // Steering waits until the adapter is up: SetSsid turns away an adapter that is not plugged,
    // so the earlier SetPresent was too soon for it.
    zeroConfig->SteerArrived(deviceName);
    wlan->SteerArrived(deviceName);
    return ControlResult::Done("plugged " + deviceName);
}

ControlResult ComputerServices::Unplug(std::string_view name) {
    SimMiniport* adapter = computer.FindAdapter(name);
    if (adapter == nullptr) {
        return ControlResult::Failed("no adapter \"" + std::string(name) + "\"");
    }
    const std::string& deviceName = adapter->Config().deviceName;
    if (!IsPresent(deviceName)) {
        return ControlResult::Failed("adapter \"" + deviceName + "\" is not plugged");
    }
    // A present device whose adapter is down, such as a disabled one, has only its presence to
    // clear. If the adapter refuses to unplug, the device stays present and both sides still
    // agree.
    if (adapter->Plugged()) {
        ControlResult unplugged = computer.Unplug(deviceName);
        if (!unplugged) {
            return unplugged;
        }
    }
    devices->SetPresent(deviceName, false);
    return ControlResult::Done("unplugged " + deviceName);
}

void ComputerServices::Reassert() {
    zeroConfig->Reassert();
    wlan->Reassert();
}

void ComputerServices::ReleaseOwner(ULONG owner) {
    devices->ReleaseOwner(owner);
    services->ReleaseOwner(owner);
}

DWORD ComputerServices::Disable(const std::string& deviceName) {
    SimMiniport* adapter = computer.FindAdapter(deviceName);
    if (adapter == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Already down (pulled out at the same moment): disabling it has nothing left to do.
    if (adapter->Plugged() && !computer.Unplug(deviceName)) {
        return ERROR_GEN_FAILURE;
    }
    return ERROR_SUCCESS;
}

// Mirrors Disable: an adapter already in the wanted state is a success without a call to the
// computer, so repeating the request does no harm.
DWORD ComputerServices::Enable(const std::string& deviceName) {
    SimMiniport* adapter = computer.FindAdapter(deviceName);
    if (adapter == nullptr) {
        return ERROR_FILE_NOT_FOUND;
    }
    if (!adapter->Plugged() && !computer.Plug(deviceName)) {
        return ERROR_GEN_FAILURE;
    }
    return ERROR_SUCCESS;
}

DWORD ComputerServices::SetSsid(const std::string& service, const std::string& deviceName,
                                const std::string& ssid) {
    SimMiniport* adapter = computer.FindAdapter(deviceName);
    if (adapter == nullptr || !adapter->Plugged()) {
        return ERROR_DEVICE_NOT_CONNECTED;
    }
    // As the service's own driver request would: an NDIS_802_11_SSID record.
    BYTE record[36] = {};
    // The record is a 4-byte length followed by 32 bytes of name, 36 in all. "home" stores length
    // 4 and fills bytes 4 to 7, leaving the rest zero; a 40-byte name is cut to 32, which keeps
    // the copy inside the record.
    const ULONG length = static_cast<ULONG>(std::min<size_t>(ssid.size(), 32));
    le::Store<ULONG>(record, length);
    std::memcpy(record + 4, ssid.data(), length);
    const NDIS_STATUS status =
        adapter->ServiceSet(service, OID_802_11_SSID, record, sizeof(record));
    return status == NDIS_STATUS_SUCCESS ? ERROR_SUCCESS : ERROR_GEN_FAILURE;
}

bool ComputerServices::OnNetwork(const std::string& deviceName, const std::string& ssid) {
    SimMiniport* adapter = computer.FindAdapter(deviceName);
    if (adapter == nullptr || !adapter->Plugged()) {
        return false;
    }
    const AdapterStatus status = adapter->Model().Status(win32::CurrentClock().Now());
    // Cut at 32 bytes exactly as SetSsid does; otherwise a longer name could be set but would
    // never compare equal here.
    const std::vector<BYTE> wanted(ssid.begin(), ssid.begin() + std::min<size_t>(ssid.size(), 32));
    // Being associated with the network is not enough: an adapter that has since been asked to
    // join another one has a different desired SSID and does not count as on this one.
    return status.associated && status.ssid == wanted && status.desiredSsid == wanted;
}

bool ComputerServices::ImageMatches(const DriverImage& image, const std::string& serviceName,
                                    const std::string& imagePath) const {
    if (image.fileName.empty()) {
        // The suite's own drivers: linked in, so their path only names the file on Windows.
        return EqualsNoCase(image.serviceName, serviceName);
    }
    // "\??\C:\..." is the object manager's form of the same path.
    std::string path = imagePath.rfind("\\??\\", 0) == 0 ? imagePath.substr(4) : imagePath;
    const std::size_t slash = path.find_last_of('\\');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    return EqualsNoCase(file, image.fileName) && drive.FindPath(path).has_value();
}

// The first image that matches decides the outcome: if its driver fails to load, that error is
// returned and later images are not tried.
DWORD ComputerServices::LoadDriver(const std::string& serviceName, const std::string& imagePath) {
    for (const DriverImage& image : drivers) {
        if (!ImageMatches(image, serviceName, imagePath)) {
            continue;
        }
        PDRIVER_OBJECT driver = nullptr;
        const NTSTATUS status =
            computer.LoadDriver(Widened(serviceName), image.driverEntry, &driver);
        if (!NT_SUCCESS(status)) {
            return win32::Win32ErrorFromStatus(status);
        }
        // Taken only after the load, so the driver's entry point runs without this mutex held.
        std::lock_guard lock(driversMutex);
        loaded[FoldedCopy(serviceName)] = driver;
        return ERROR_SUCCESS;
    }
    return ERROR_FILE_NOT_FOUND;  // no driver file for this service on the computer
}

// Looks the driver up under the lock, unloads it without the lock, then locks again to forget it,
// so driver code does not run while the mutex is held. A service with no loaded driver counts as
// unloaded.
DWORD ComputerServices::UnloadDriver(const std::string& serviceName) {
    PDRIVER_OBJECT driver = nullptr;
    {
        std::lock_guard lock(driversMutex);
        auto found = loaded.find(FoldedCopy(serviceName));
        if (found == loaded.end()) {
            return ERROR_SUCCESS;  // nothing of it is loaded
        }
        driver = found->second;
    }
    KernelScope scope(computer.GetKernel());
    if (!NT_SUCCESS(computer.GetKernel().Io().UnloadDriver(driver))) {
        // The entry stays in the map when the kernel refuses, so a later stop can find the driver
        // and try again.
        return ERROR_INVALID_SERVICE_CONTROL;
    }
    std::lock_guard lock(driversMutex);
    loaded.erase(FoldedCopy(serviceName));
    return ERROR_SUCCESS;
}
