/*
 * Steers the present wireless adapters that the registry marks as managed to one preferred
 * network. Arrivals and removals keep the interfaces_ list; Start, an arrival, SteerArrived and
 * Reassert all end in SteerIfManaged, which reads the flag afresh, so a change in the registry
 * counts from the next of these calls. One mutex guards the list and the running state and stays
 * held during the calls into AdapterControl.
 */
#include "wlan_service.h"

#include <algorithm>

#include "registry_values.h"
#include "service_seed.h"
#include "text_compare.h"

namespace {

std::string InterfaceKey(const std::string& deviceName) {
    // Seeding and reading both build the key here, so they meet at the same place. The std::string
    // is needed because two C strings cannot be joined with +.
    return std::string(kWlanInterfacesKey) + "\\" + deviceName;
}

bool IsVistaOrLater(const ScenarioOs& os) {
    return os.platformId == kPlatformWin32Nt && os.major >= 6;
}

}  // namespace

LONG SeedWlanInterfaceKeys(const Scenario& scenario) {
    if (!IsVistaOrLater(scenario.os)) {
        return ERROR_SUCCESS;
    }
    for (const ScenarioAdapter& adapter : scenario.adapters) {
        if (adapter.model == ScenarioModel::Ethernet) {
            continue;
        }
        const DWORD flags = adapter.zeroConfig ? kWlanManagedFlag : 0;
        if (LONG rc = service_registry::SetDword(InterfaceKey(adapter.deviceName), "ControlFlags",
                                                 flags, true);
            rc != ERROR_SUCCESS) {
            // The first failure ends the seeding; adapters handled before it keep what was
            // written.
            return rc;
        }
    }
    return ERROR_SUCCESS;
}

bool ReadWlanManagedFlag(const std::string& deviceName) {
    const auto flags = service_registry::ReadDword(InterfaceKey(deviceName), "ControlFlags");
    // A missing value and a clear bit both read as unmanaged. Other bits are ignored: 0x8001 is
    // managed, 0x0001 is not.
    return flags && (*flags & kWlanManagedFlag) != 0;
}

WlanService::WlanService(AdapterControl& adapters, std::string preferredSsid)
    : adapters_(adapters), preferredSsid_(std::move(preferredSsid)) {}

DWORD WlanService::Start() {
    std::lock_guard lock(mutex_);
    // Set before the loop, because SteerIfManaged does nothing while running_ is false. The loop
    // catches up on adapters that arrived while the service was stopped.
    running_ = true;
    for (const std::string& deviceName : interfaces_) {
        SteerIfManaged(deviceName);
    }
    return ERROR_SUCCESS;
}

void WlanService::Stop() {
    std::lock_guard lock(mutex_);
    // The list stays and goes on following arrivals, so a later Start has the adapters to steer.
    running_ = false;
}

void WlanService::OnInterfaceArrived(const NetworkInterface& networkInterface) {
    if (!networkInterface.wireless) {
        return;
    }
    std::lock_guard lock(mutex_);
    for (const std::string& known : interfaces_) {
        if (EqualsNoCase(known, networkInterface.deviceName)) {
            return;
        }
    }
    interfaces_.push_back(networkInterface.deviceName);
    SteerIfManaged(networkInterface.deviceName);
}

void WlanService::OnInterfaceRemoved(const std::string& deviceName) {
    std::lock_guard lock(mutex_);
    std::erase_if(interfaces_,
                  [&](const std::string& known) { return EqualsNoCase(known, deviceName); });
}

bool WlanService::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool WlanService::IsManaging(const std::string& deviceName) const {
    std::lock_guard lock(mutex_);
    if (!running_) {
        return false;
    }
    for (const std::string& known : interfaces_) {
        if (EqualsNoCase(known, deviceName)) {
            return ReadWlanManagedFlag(known);
        }
    }
    return false;
}

void WlanService::Reassert() {
    std::lock_guard lock(mutex_);
    for (const std::string& deviceName : interfaces_) {
        // An adapter already on the preferred network is left alone.
        if (!adapters_.OnNetwork(deviceName, preferredSsid_)) {
            SteerIfManaged(deviceName);
        }
    }
}

void WlanService::SteerArrived(const std::string& deviceName) {
    std::lock_guard lock(mutex_);
    for (const std::string& known : interfaces_) {
        if (EqualsNoCase(known, deviceName)) {
            SteerIfManaged(known);
            return;
        }
    }
}

// The caller holds mutex_, which is not recursive: locking it again here would deadlock.
void WlanService::SteerIfManaged(const std::string& deviceName) {
    if (running_ && ReadWlanManagedFlag(deviceName)) {
        adapters_.SetSsid(kWlanServiceName, deviceName, preferredSsid_);
    }
}
