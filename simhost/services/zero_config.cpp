/*
 * Holds one record of control flags for each present wireless adapter and steers the managed ones
 * to the preferred network. The scenario is turned into settings first; arrivals then create
 * records with flags from InitialFlags, and SetInterface changes them. Manages combines the
 * running state with a record's enabled bit and decides every steering. The public calls that
 * touch the records take the mutex, and the private helpers rely on it being held already.
 */
#include "zero_config.h"

#include <algorithm>
#include <utility>

#include "os_variants.h"
#include "preferred_network.h"
#include "service_seed.h"
#include "svcctl/service_errors.h"
#include "text_compare.h"

IntfEntryLayout IntfEntryLayoutFor(const ScenarioOs& os) {
    const bool server = os.major == 5 && os.minor == 2;
    // The first service pack with the later layout: 1 for version 5.2, otherwise 2. So 5.1 with
    // service pack 1 gets FlagsAt32 (1 < 2), while 5.2 with service pack 1 gets FlagsAt36 (1 is
    // not below 1).
    const ULONG firstOfLaterLayout = server ? 1 : 2;
    return os.servicePack < firstOfLaterLayout ? IntfEntryLayout::FlagsAt32
                                               : IntfEntryLayout::FlagsAt36;
}

ZeroConfigSettings ZeroConfigSettingsFor(const Scenario& scenario) {
    ZeroConfigSettings settings;
    for (const ScenarioAdapter& adapter : scenario.adapters) {
        // Wired adapters are listed too, without effect: an arrival that is not wireless returns
        // before the flags are looked up.
        settings.enabled[adapter.deviceName] = adapter.zeroConfig;
    }
    settings.enabledByDefault = scenario_file::ZeroConfigOnByDefault(scenario.os);
    settings.preferredSsid = PreferredNetworkFor(scenario);
    settings.ceForm = scenario.os.platformId == kPlatformWin32Ce;
    settings.layout = IntfEntryLayoutFor(scenario.os);
    return settings;
}

ZeroConfigService::ZeroConfigService(AdapterControl& adapters, ZeroConfigSettings settings)
    : adapters_(adapters), settings_(std::move(settings)) {}

DWORD ZeroConfigService::Start() {
    std::lock_guard lock(mutex_);
    // Must come before the loop, since Manages is false for every interface until running_ is set.
    running_ = true;
    for (const Interface& item : interfaces_) {
        if (Manages(item)) {
            Steer(item);
        }
    }
    return ERROR_SUCCESS;
}

void ZeroConfigService::Stop() {
    std::lock_guard lock(mutex_);
    // Interfaces and their flags outlive the stop, so the next Start steers the same managed
    // adapters.
    running_ = false;
}

void ZeroConfigService::OnInterfaceArrived(const NetworkInterface& networkInterface) {
    if (!networkInterface.wireless) {
        return;
    }
    std::lock_guard lock(mutex_);
    // A second arrival under the same name, in any ASCII case, must not reset flags a client has
    // changed.
    if (Find(networkInterface.deviceName)) {
        return;
    }
    Interface item{networkInterface, InitialFlags(networkInterface.deviceName)};
    if (settings_.ceForm) {
        item.adapter.description = item.adapter.deviceName;
    }
    interfaces_.push_back(item);
    if (Manages(item)) {
        Steer(item);
    }
}

void ZeroConfigService::OnInterfaceRemoved(const std::string& deviceName) {
    std::lock_guard lock(mutex_);
    if (const Interface* item = Find(deviceName)) {
        // Saved before the erase, which destroys the record item points to. The key is the stored
        // spelling rather than the caller's, because Find ignores case but the map does not.
        rememberedFlags_[item->adapter.deviceName] = item->ctlFlags;
    }
    std::erase_if(interfaces_, [&](const Interface& item) {
        return EqualsNoCase(item.adapter.deviceName, deviceName);
    });
}

DWORD ZeroConfigService::EnumInterfaces(std::vector<std::string>* guids) const {
    std::lock_guard lock(mutex_);
    // The stopped state is reported ahead of bad arguments, so even a null list gets
    // RPC_S_SERVER_UNAVAILABLE.
    if (!running_) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (!guids) {
        return ERROR_INVALID_PARAMETER;
    }
    // The caller's old contents are replaced; with no adapter present the call succeeds with an
    // empty list.
    guids->clear();
    for (const Interface& item : interfaces_) {
        guids->push_back(item.adapter.deviceName);
    }
    return ERROR_SUCCESS;
}

DWORD ZeroConfigService::QueryInterface(const std::string& guid, DWORD inFlags,
                                        ZeroConfigInterface* entry, DWORD* outFlags) const {
    std::lock_guard lock(mutex_);
    if (!running_) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    if (!entry) {
        return ERROR_INVALID_PARAMETER;
    }
    const Interface* item = Find(guid);
    if (!item) {
        return ERROR_FILE_NOT_FOUND;
    }
    // Written only once every check has passed, so a failed query leaves both the entry and
    // outFlags untouched.
    entry->guid = item->adapter.deviceName;
    entry->description = item->adapter.description;
    entry->ctlFlags = item->ctlFlags;
    entry->capabilities = kIntfCapabilities;
    if (outFlags) {
        *outFlags = inFlags;
    }
    return ERROR_SUCCESS;
}

DWORD ZeroConfigService::SetInterface(const std::string& guid, DWORD inFlags, DWORD ctlFlags,
                                      DWORD* outFlags) {
    std::lock_guard lock(mutex_);
    if (!running_) {
        return RPC_S_SERVER_UNAVAILABLE;
    }
    Interface* item = Find(guid);
    if (!item) {
        return ERROR_FILE_NOT_FOUND;
    }
    DWORD applied = 0;
    if (inFlags & INTF_ENABLED) {
        // Taken before the flags change, so that only a switch from unmanaged to managed steers;
        // enabling an enabled interface again does not.
        const bool wasManaged = Manages(*item);
        // Replaces the enabled bit alone. With OIDSSUPP and ENABLED held, a request with ctlFlags
        // 0 leaves OIDSSUPP.
        item->ctlFlags = (item->ctlFlags & ~INTFCTL_ENABLED) | (ctlFlags & INTFCTL_ENABLED);
        applied |= INTF_ENABLED;
        // Taking an adapter over steers it at once; giving it up leaves it where it is, for the
        // program that asked to set it.
        if (!wasManaged && Manages(*item)) {
            Steer(*item);
        }
    }
    // A request without INTF_ENABLED still succeeds, with 0 reported and nothing changed.
    if (outFlags) {
        *outFlags = applied;
    }
    return ERROR_SUCCESS;
}

bool ZeroConfigService::IsRunning() const {
    std::lock_guard lock(mutex_);
    return running_;
}

bool ZeroConfigService::IsManaging(const std::string& deviceName) const {
    std::lock_guard lock(mutex_);
    const Interface* item = Find(deviceName);
    return item && Manages(*item);
}

void ZeroConfigService::Reassert() {
    std::lock_guard lock(mutex_);
    for (const Interface& item : interfaces_) {
        // Manages is tested first, so AdapterControl is not asked about unmanaged adapters, nor
        // about any while the service is stopped.
        if (Manages(item) &&
            !adapters_.OnNetwork(item.adapter.deviceName, settings_.preferredSsid)) {
            Steer(item);
        }
    }
}

void ZeroConfigService::SteerArrived(const std::string& deviceName) {
    std::lock_guard lock(mutex_);
    if (const Interface* item = Find(deviceName); item != nullptr && Manages(*item)) {
        Steer(*item);
    }
}

// The result points into interfaces_: use it only under the lock and before the vector gains or
// loses an element.
const ZeroConfigService::Interface* ZeroConfigService::Find(const std::string& guid) const {
    for (const Interface& item : interfaces_) {
        if (EqualsNoCase(item.adapter.deviceName, guid)) {
            return &item;
        }
    }
    return nullptr;
}

ZeroConfigService::Interface* ZeroConfigService::Find(const std::string& guid) {
    // as_const selects the const overload; without it this function would call itself forever.
    // Casting const away is sound because the object is not const in this overload.
    return const_cast<Interface*>(std::as_const(*this).Find(guid));
}

bool ZeroConfigService::Manages(const Interface& item) const {
    return running_ && (item.ctlFlags & INTFCTL_ENABLED) != 0;
}

void ZeroConfigService::Steer(const Interface& item) {
    adapters_.SetSsid(kZeroConfigServiceName, item.adapter.deviceName, settings_.preferredSsid);
}

// The flags remembered from a removal win over the scenario's setting for the adapter, which wins
// over the default. An adapter configured as enabled but switched off by a client therefore comes
// back switched off.
DWORD ZeroConfigService::InitialFlags(const std::string& deviceName) const {
    if (auto remembered = rememberedFlags_.find(deviceName); remembered != rememberedFlags_.end()) {
        return remembered->second;
    }
    bool enabled = settings_.enabledByDefault;
    if (auto configured = settings_.enabled.find(deviceName);
        configured != settings_.enabled.end()) {
        enabled = configured->second;
    }
    return INTFCTL_OIDSSUPP | (enabled ? INTFCTL_ENABLED : 0);
}
