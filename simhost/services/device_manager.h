// The device manager behind SetupAPI: the computer's devices by setup class, with their
// descriptions and driver keys, present or not, enabled or disabled. The SetupAPI calls'
// semantics live here (device information sets enumerated by index, properties with their
// required sizes, class install parameters, the property-change installer), so the client
// stand-in only forwards its arguments.
//
// Disabling a network device really takes its adapter away (AdapterControl::Disable) and
// enabling brings it back; listeners hear of network interfaces coming and going.
//
// Thread-safe: one lock guards everything and is held across the calls out to AdapterControl
// and the listeners, so disable and enable of one device never overtake each other.
#pragma once

#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "scenario.h"
#include "service_hooks.h"
#include "setupapi/setupapi_defs.h"
#include "win32/types.h"

// One device of the computer as the device manager knows it.
struct DeviceRecord {
    std::string classGuid;    // "{4D36E972-...}"
    std::string className;    // "Net"
    std::string description;  // SPDRP_DEVICEDESC
    std::string manufacturer;
    std::string driverKey;   // SPDRP_DRIVER: "{class GUID}\0007"
    std::string deviceName;  // the NDIS device name of a network adapter, else empty
    bool wireless = false;
    bool present = true;  // its hardware is plugged
    bool enabled = true;
};

// The devices of a scenario's computer in the system's order: a few devices of other classes,
// with the network adapters in the order the scenario lists them among them.
std::vector<DeviceRecord> DevicesForScenario(const Scenario& scenario);

// A device information set as the caller sees one; never 0 and never reused.
using DeviceInfoSet = ULONG;
// The id of the process that owns sets, so that its sets go when it does.
using DeviceOwner = ULONG;

// What SetupDiEnumDeviceInfo gives for one member of a set.
struct DeviceInfoData {
    std::string classGuid;
    DWORD devInst = 0;
};

class DeviceManager {
  public:
    DeviceManager(std::vector<DeviceRecord> devices, AdapterControl& adapters);
    DeviceManager(const DeviceManager&) = delete;
    DeviceManager& operator=(const DeviceManager&) = delete;

    // --- SetupAPI, each returning ERROR_SUCCESS or the error SetupAPI sets ---
    // A set is its owner's alone: named by another process it is ERROR_INVALID_HANDLE. A
    // process holds at most kMaxHandlesPerProcess sets; beyond, ERROR_NOT_ENOUGH_QUOTA.

    // SetupDiGetClassDevs: the devices of `classGuid` (compared case-insensitively), or of all
    // classes with DIGCF_ALLCLASSES; only present ones with DIGCF_PRESENT. The set is a
    // snapshot of membership; properties are read when asked for.
    DWORD GetClassDevs(DeviceOwner owner, const std::string* classGuid, DWORD flags,
                       DeviceInfoSet* set);
    // SetupDiEnumDeviceInfo: ERROR_NO_MORE_ITEMS past the last member.
    DWORD EnumDeviceInfo(DeviceOwner owner, DeviceInfoSet set, DWORD index,
                         DeviceInfoData* data) const;
    // SetupDiGetDeviceRegistryPropertyA: the property as REG_SZ bytes with their NUL. A short
    // or absent buffer gives ERROR_INSUFFICIENT_BUFFER with the required size and the type; a
    // property the device does not have gives ERROR_INVALID_DATA.
    DWORD GetDeviceRegistryProperty(DeviceOwner owner, DeviceInfoSet set, DWORD devInst,
                                    DWORD property, DWORD* regDataType, BYTE* buffer,
                                    DWORD bufferSize, DWORD* requiredSize) const;
    // SetupDiSetClassInstallParamsA: for one member (devInst) or the whole set (null); null
    // params clear them. The bytes begin with an SP_CLASSINSTALL_HEADER.
    DWORD SetClassInstallParams(DeviceOwner owner, DeviceInfoSet set, const DWORD* devInst,
                                const BYTE* params, DWORD paramsSize);
    // SetupDiCallClassInstaller: DIF_PROPERTYCHANGE with the parameters set before.
    DWORD CallClassInstaller(DeviceOwner owner, DWORD installFunction, DeviceInfoSet set,
                             const DWORD* devInst);
    // SetupDiDestroyDeviceInfoList.
    DWORD DestroyDeviceInfoList(DeviceOwner owner, DeviceInfoSet set);
    // The process ended: its sets go with it.
    void ReleaseOwner(DeviceOwner owner);

    // --- The simulated computer's side ---

    // The adapter's hardware was plugged in or pulled out (by the control interface). A
    // disabled device stays disabled: the computer asks IsEnabled before bringing a newly
    // plugged adapter up.
    void SetPresent(const std::string& deviceName, bool present);
    bool IsEnabled(const std::string& deviceName) const;
    // The listener hears at once of every interface that is up now, then of every change.
    void AddInterfaceListener(NetworkInterfaceListener* listener);
    std::vector<DeviceRecord> Devices() const;

  private:
    struct InfoSet {
        DeviceOwner owner = 0;
        std::vector<DWORD> members;  // devInst values, in the system's order
        std::optional<SP_PROPCHANGE_PARAMS> setParams;
        std::map<DWORD, SP_PROPCHANGE_PARAMS> memberParams;
    };

    // The owner's set, or null when the number names none of the owner's.
    const InfoSet* FindSet(DeviceOwner owner, DeviceInfoSet set) const;
    InfoSet* FindSet(DeviceOwner owner, DeviceInfoSet set);
    DeviceRecord* FindDevice(DWORD devInst);
    const DeviceRecord* FindDevice(DWORD devInst) const;
    static bool IsUp(const DeviceRecord& device);
    // Applies DICS_ENABLE/DICS_DISABLE to one device.
    DWORD ChangeState(DeviceRecord& device, DWORD stateChange);
    void NotifyChange(const DeviceRecord& device, bool wasUp);

    mutable std::mutex mutex_;
    std::vector<DeviceRecord> devices_;  // devInst is the position + 1
    std::map<DeviceInfoSet, InfoSet> sets_;
    std::map<DeviceOwner, std::size_t> setCounts_;
    DeviceInfoSet nextSet_ = 0x1000;
    AdapterControl& adapters_;
    std::vector<NetworkInterfaceListener*> listeners_;
};
