/*
 * Runs a SetupAPI-style conversation over one fixed list of devices. GetClassDevs makes a numbered
 * set for an owner, EnumDeviceInfo and GetDeviceRegistryProperty read through it, and
 * SetClassInstallParams stores a change that CallClassInstaller later hands to ChangeState. Calls
 * that name a set go through FindSet first, and device numbers are positions in devices_ plus one,
 * which hold because the list keeps its length and order after construction. ChangeState and
 * SetPresent note whether a device was up before they alter it, and NotifyChange tells the
 * listeners only when that answer has flipped.
 */
#include "device_manager.h"

#include <cstring>
#include <utility>

#include "svcctl/service_errors.h"
#include "text_compare.h"

namespace {

constexpr DWORD kRegSz = 1;  // REG_SZ, as the registry numbers value types

// The text of a property, or nothing when the device does not have it.
std::optional<std::string> PropertyText(const DeviceRecord& device, DWORD property) {
    switch (property) {
        case SPDRP_DEVICEDESC:
            return device.description;
        case SPDRP_CLASS:
            return device.className;
        case SPDRP_CLASSGUID:
            return device.classGuid;
        case SPDRP_DRIVER:
            return device.driverKey;
        case SPDRP_MFG:
            return device.manufacturer;
        default:
            return std::nullopt;
    }
}

}  // namespace

// The order of `devices` fixes the device numbers for the manager's lifetime. `adapters` is kept
// by reference and must outlive this object.
DeviceManager::DeviceManager(std::vector<DeviceRecord> devices, AdapterControl& adapters)
    : devices_(std::move(devices)), adapters_(adapters) {}

DWORD DeviceManager::GetClassDevs(DeviceOwner owner, const std::string* classGuid, DWORD flags,
                                  DeviceInfoSet* set) {
    if (!set) {
        return ERROR_INVALID_PARAMETER;
    }
    const bool allClasses = (flags & DIGCF_ALLCLASSES) != 0;
    // Device interfaces are not kept here; a class is needed unless all classes are asked for.
    if ((flags & DIGCF_DEVICEINTERFACE) || (!allClasses && !classGuid)) {
        return ERROR_INVALID_PARAMETER;
    }
    // From here on the shared state is touched, so the argument checks that need none of it come
    // first.
    std::lock_guard lock(mutex_);
    // The first call of an owner creates its count at 0. The reference stays good through the rest
    // of the method, and the count is raised only once the set is stored.
    std::size_t& held = setCounts_[owner];
    if (held >= kMaxHandlesPerProcess) {
        return ERROR_NOT_ENOUGH_QUOTA;
    }
    InfoSet info;
    info.owner = owner;
    for (size_t i = 0; i < devices_.size(); ++i) {
        const DeviceRecord& device = devices_[i];
        if (!allClasses && !EqualsNoCase(device.classGuid, *classGuid)) {
            continue;
        }
        if ((flags & DIGCF_PRESENT) && !device.present) {
            continue;
        }
        // Numbering from 1 keeps 0 from naming a device. With the catalog's two devices before the
        // adapters, a scenario with two adapters gives a network class set the members 3 and 4.
        // When nothing matches, the caller still gets a usable set, an empty one.
        info.members.push_back(static_cast<DWORD>(i + 1));
    }
    *set = nextSet_;
    // Numbers only move forward (0x1000, 0x1004, ...), so a destroyed set's number is not handed
    // to the next set and a stale one fails in FindSet.
    nextSet_ += 4;
    sets_.emplace(*set, std::move(info));
    ++held;
    return ERROR_SUCCESS;
}

DWORD DeviceManager::EnumDeviceInfo(DeviceOwner owner, DeviceInfoSet set, DWORD index,
                                    DeviceInfoData* data) const {
    std::lock_guard lock(mutex_);
    const InfoSet* info = FindSet(owner, set);
    if (!info) {
        return ERROR_INVALID_HANDLE;
    }
    if (!data) {
        return ERROR_INVALID_USER_BUFFER;
    }
    // `index` counts within the set, not within devices_. An empty set ends the caller's loop here
    // at index 0.
    if (index >= info->members.size()) {
        return ERROR_NO_MORE_ITEMS;
    }
    const DWORD devInst = info->members[index];
    // FindDevice needs no null check: members were numbered from devices_, which does not shrink.
    data->classGuid = FindDevice(devInst)->classGuid;
    data->devInst = devInst;
    return ERROR_SUCCESS;
}

DWORD DeviceManager::GetDeviceRegistryProperty(DeviceOwner owner, DeviceInfoSet set, DWORD devInst,
                                               DWORD property, DWORD* regDataType, BYTE* buffer,
                                               DWORD bufferSize, DWORD* requiredSize) const {
    std::lock_guard lock(mutex_);
    const InfoSet* info = FindSet(owner, set);
    if (!info) {
        return ERROR_INVALID_HANDLE;
    }
    // A device that exists but lies outside this set is refused too. Passing this check is also
    // what makes the dereference of FindDevice below valid.
    bool member = false;
    for (DWORD m : info->members) {
        member = member || m == devInst;
    }
    if (!member) {
        return ERROR_NO_SUCH_DEVINST;
    }
    if (!buffer && bufferSize != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    const std::optional<std::string> text = PropertyText(*FindDevice(devInst), property);
    if (!text) {
        return ERROR_INVALID_DATA;
    }
    // Type and size are written before the buffer is judged, so a first call with a null buffer
    // and size 0 learns what to allocate. For "Net" that is 4 bytes; a buffer of 3 gets the error
    // and the 4, and no partial text.
    const DWORD needed = static_cast<DWORD>(text->size() + 1);
    if (regDataType) {
        *regDataType = kRegSz;
    }
    if (requiredSize) {
        *requiredSize = needed;
    }
    if (!buffer || bufferSize < needed) {
        return ERROR_INSUFFICIENT_BUFFER;
    }
    std::memcpy(buffer, text->c_str(), needed);
    return ERROR_SUCCESS;
}

// Nothing is stored until every check has passed, so a failed call leaves the earlier parameters
// in force.
DWORD DeviceManager::SetClassInstallParams(DeviceOwner owner, DeviceInfoSet set,
                                           const DWORD* devInst, const BYTE* params,
                                           DWORD paramsSize) {
    std::lock_guard lock(mutex_);
    InfoSet* found = FindSet(owner, set);
    if (found == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    InfoSet& info = *found;
    if (devInst) {
        bool member = false;
        for (DWORD m : info.members) {
            member = member || m == *devInst;
        }
        if (!member) {
            return ERROR_NO_SUCH_DEVINST;
        }
    }
    if (!params) {
        if (paramsSize != 0) {
            return ERROR_INVALID_PARAMETER;
        }
        // Clearing a device's own parameters uncovers those of the whole set, if there are any;
        // clearing the set's leaves the devices' own alone.
        if (devInst) {
            info.memberParams.erase(*devInst);
        } else {
            info.setParams.reset();
        }
        return ERROR_SUCCESS;
    }
    SP_CLASSINSTALL_HEADER header{};
    if (paramsSize < sizeof header) {
        return ERROR_INVALID_PARAMETER;
    }
    // Copied out instead of cast, because the caller's bytes need not be aligned for the
    // structure. The size check above keeps the copy within them.
    std::memcpy(&header, params, sizeof header);
    // cbSize is the size of the header alone, not of the whole parameter block.
    if (header.cbSize != sizeof header) {
        return ERROR_INVALID_USER_BUFFER;
    }
    // Only the property change has parameters here; they are exactly one SP_PROPCHANGE_PARAMS.
    if (header.InstallFunction != DIF_PROPERTYCHANGE ||
        paramsSize != sizeof(SP_PROPCHANGE_PARAMS)) {
        return ERROR_INVALID_PARAMETER;
    }
    SP_PROPCHANGE_PARAMS change{};
    std::memcpy(&change, params, sizeof change);
    // Relies on the DICS_ values being consecutive from enable to stop. Start and stop are
    // accepted and stored here; ChangeState is what turns them down later.
    const bool knownChange = change.StateChange >= DICS_ENABLE && change.StateChange <= DICS_STOP;
    const bool knownScope = change.Scope == DICS_FLAG_GLOBAL ||
                            change.Scope == DICS_FLAG_CONFIGSPECIFIC ||
                            change.Scope == DICS_FLAG_CONFIGGENERAL;
    if (!knownChange || !knownScope) {
        return ERROR_INVALID_FLAGS;
    }
    if (devInst) {
        info.memberParams[*devInst] = change;
    } else {
        info.setParams = change;
    }
    return ERROR_SUCCESS;
}

DWORD DeviceManager::CallClassInstaller(DeviceOwner owner, DWORD installFunction, DeviceInfoSet set,
                                        const DWORD* devInst) {
    std::lock_guard lock(mutex_);
    const InfoSet* info = FindSet(owner, set);
    if (!info) {
        return ERROR_INVALID_HANDLE;
    }
    if (installFunction != DIF_PROPERTYCHANGE) {
        return ERROR_NOT_SUPPORTED;
    }
    // A property change acts on one device.
    if (!devInst) {
        return ERROR_INVALID_PARAMETER;
    }
    bool member = false;
    for (DWORD m : info->members) {
        member = member || m == *devInst;
    }
    if (!member) {
        return ERROR_NO_SUCH_DEVINST;
    }
    // A device's own parameters win over the set's. They are read, not used up, so a second call
    // applies the same change again.
    std::optional<SP_PROPCHANGE_PARAMS> change = info->setParams;
    if (auto own = info->memberParams.find(*devInst); own != info->memberParams.end()) {
        change = own->second;
    }
    if (!change) {
        return ERROR_NO_CLASSINSTALL_PARAMS;
    }
    // One hardware profile exists: the current one, 0.
    if (change->Scope != DICS_FLAG_GLOBAL && change->HwProfile != 0) {
        return ERROR_INVALID_PARAMETER;
    }
    return ChangeState(*FindDevice(*devInst), change->StateChange);
}

DWORD DeviceManager::DestroyDeviceInfoList(DeviceOwner owner, DeviceInfoSet set) {
    std::lock_guard lock(mutex_);
    if (FindSet(owner, set) == nullptr) {
        return ERROR_INVALID_HANDLE;
    }
    sets_.erase(set);
    // The count moves together with the set, and the entry goes at zero, so owners without sets
    // leave nothing behind in the map.
    if (--setCounts_[owner] == 0) {
        setCounts_.erase(owner);
    }
    return ERROR_SUCCESS;
}

void DeviceManager::ReleaseOwner(DeviceOwner owner) {
    std::lock_guard lock(mutex_);
    // Sets and count go under the same lock; dropping only one would leave the quota out of step
    // with the sets held.
    std::erase_if(sets_, [owner](const auto& entry) { return entry.second.owner == owner; });
    setCounts_.erase(owner);
}

void DeviceManager::SetPresent(const std::string& deviceName, bool present) {
    std::lock_guard lock(mutex_);
    for (DeviceRecord& device : devices_) {
        if (!device.deviceName.empty() && device.deviceName == deviceName) {
            // Must be read before `present` changes, or NotifyChange would have nothing to
            // compare. For a disabled device both answers are false, so plugging it in stays
            // silent.
            const bool wasUp = IsUp(device);
            device.present = present;
            NotifyChange(device, wasUp);
        }
    }
}

bool DeviceManager::IsEnabled(const std::string& deviceName) const {
    std::lock_guard lock(mutex_);
    for (const DeviceRecord& device : devices_) {
        if (!device.deviceName.empty() && device.deviceName == deviceName) {
            return device.enabled;
        }
    }
    // An unknown name counts as disabled.
    return false;
}

// The pointer is not owned and there is no call to remove it, so the listener must outlive its use
// here. It is called with the lock held and must not call back into this manager on the same
// thread, as the mutex is not recursive. Joining and replaying under one lock lets no change slip
// in between.
void DeviceManager::AddInterfaceListener(NetworkInterfaceListener* listener) {
    std::lock_guard lock(mutex_);
    listeners_.push_back(listener);
    for (const DeviceRecord& device : devices_) {
        if (IsUp(device)) {
            listener->OnInterfaceArrived({device.deviceName, device.description, device.wireless});
        }
    }
}

std::vector<DeviceRecord> DeviceManager::Devices() const {
    std::lock_guard lock(mutex_);
    return devices_;
}

// Another owner's set looks just like one that does not exist.
const DeviceManager::InfoSet* DeviceManager::FindSet(DeviceOwner owner, DeviceInfoSet set) const {
    auto found = sets_.find(set);
    return found == sets_.end() || found->second.owner != owner ? nullptr : &found->second;
}

DeviceManager::InfoSet* DeviceManager::FindSet(DeviceOwner owner, DeviceInfoSet set) {
    return const_cast<InfoSet*>(std::as_const(*this).FindSet(owner, set));
}

DeviceRecord* DeviceManager::FindDevice(DWORD devInst) {
    return devInst >= 1 && devInst <= devices_.size() ? &devices_[devInst - 1] : nullptr;
}

const DeviceRecord* DeviceManager::FindDevice(DWORD devInst) const {
    return devInst >= 1 && devInst <= devices_.size() ? &devices_[devInst - 1] : nullptr;
}

bool DeviceManager::IsUp(const DeviceRecord& device) {
    return !device.deviceName.empty() && device.present && device.enabled;
}

// Expects the caller to hold the lock, which is why it can call itself for a restart without
// taking it again.
DWORD DeviceManager::ChangeState(DeviceRecord& device, DWORD stateChange) {
    bool enable = false;
    switch (stateChange) {
        case DICS_ENABLE:
            enable = true;
            break;
        case DICS_DISABLE:
            break;
        case DICS_PROPCHANGE:
            // A restart in one step: the adapter goes and comes back.
            if (IsUp(device)) {
                // Listeners hear a removal and then an arrival. If the disable fails the device
                // stays up; if the enable fails it stays disabled and the error is returned.
                if (DWORD rc = ChangeState(device, DICS_DISABLE); rc != ERROR_SUCCESS) {
                    return rc;
                }
                return ChangeState(device, DICS_ENABLE);
            }
            // A device that is down is left as it is, so a restart does not enable a disabled one.
            return ERROR_SUCCESS;
        default:
            // Starting and stopping without disabling is not modelled.
            return ERROR_NOT_SUPPORTED;
    }
    if (device.enabled == enable) {
        return ERROR_SUCCESS;
    }
    const bool wasUp = IsUp(device);
    // An adapter that is not plugged has nothing to take away or bring back: only its setting
    // changes, and a later plug honours it.
    if (!device.deviceName.empty() && device.present) {
        // The adapter moves first and the setting follows only on success, so a failure leaves
        // `enabled` unchanged and the listeners untold.
        const DWORD rc =
            enable ? adapters_.Enable(device.deviceName) : adapters_.Disable(device.deviceName);
        if (rc != ERROR_SUCCESS) {
            return rc;
        }
    }
    device.enabled = enable;
    NotifyChange(device, wasUp);
    return ERROR_SUCCESS;
}

// Call after the device has changed, with its state from before; a change that does not alter
// IsUp, such as disabling an unplugged adapter, ends here.
void DeviceManager::NotifyChange(const DeviceRecord& device, bool wasUp) {
    const bool up = IsUp(device);
    if (up == wasUp) {
        return;
    }
    for (NetworkInterfaceListener* listener : listeners_) {
        if (up) {
            listener->OnInterfaceArrived({device.deviceName, device.description, device.wireless});
        } else {
            listener->OnInterfaceRemoved(device.deviceName);
        }
    }
}
