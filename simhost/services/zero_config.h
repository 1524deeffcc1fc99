// The zero-configuration service (XP family and CE): one interface per present wireless
// adapter, named by the adapter's GUID (its device name), each with control flags. While the
// service runs and an interface's INTFCTL_ENABLED is set, the service manages that adapter: it
// steers it to its own preferred network, so a program that wants the adapter for itself has
// to take it away from the service first.
//
// The calls are the client API's, answered the way the service answers them; a stopped
// service answers every call with RPC_S_SERVER_UNAVAILABLE. The client stand-in builds the
// entry records from what these return (platform/wzc/wzc_defs.h has both forms).
//
// Thread-safe; AdapterControl is called with the service's lock held.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "scenario.h"
#include "service_hooks.h"
#include "wzc/wzc_defs.h"

struct ZeroConfigSettings {
    // INTFCTL_ENABLED at first, by device name; adapters not listed take `enabledByDefault`.
    std::map<std::string, bool> enabled;
    bool enabledByDefault = false;
    std::string preferredSsid;
    // On CE the interfaces' key and description are both the miniport's name.
    bool ceForm = false;
    // The entry layout the desktop client library writes.
    IntfEntryLayout layout = IntfEntryLayout::FlagsAt36;
};

// What the scenario says: each adapter's zero-config flag, the OS's default for new ones, the
// preferred network, and the entry layout of the OS's service pack.
ZeroConfigSettings ZeroConfigSettingsFor(const Scenario& scenario);
// The earlier layout on XP before SP2 and on Server 2003 before SP1.
IntfEntryLayout IntfEntryLayoutFor(const ScenarioOs& os);

// One interface as a query answers it.
struct ZeroConfigInterface {
    std::string guid;
    std::string description;
    DWORD ctlFlags = 0;
    DWORD capabilities = 0;
};

class ZeroConfigService : public ServiceProgram, public NetworkInterfaceListener {
  public:
    ZeroConfigService(AdapterControl& adapters, ZeroConfigSettings settings);

    DWORD Start() override;
    void Stop() override;
    void OnInterfaceArrived(const NetworkInterface& networkInterface) override;
    void OnInterfaceRemoved(const std::string& deviceName) override;

    // WZCEnumInterfaces: the GUID strings of the present wireless adapters, in arrival order.
    DWORD EnumInterfaces(std::vector<std::string>* guids) const;
    // WZCQueryInterface: the interface whose GUID the entry names (ERROR_FILE_NOT_FOUND for an
    // unknown one). `outFlags` gets the fields filled: all that were asked for.
    DWORD QueryInterface(const std::string& guid, DWORD inFlags, ZeroConfigInterface* entry,
                         DWORD* outFlags) const;
    // WZCSetInterface: applies the fields named by `inFlags`; only INTF_ENABLED (the
    // INTFCTL_ENABLED bit of `ctlFlags`) is kept here, and `outFlags` names what was applied.
    DWORD SetInterface(const std::string& guid, DWORD inFlags, DWORD ctlFlags, DWORD* outFlags);

    bool IsRunning() const;
    // Whether the service steers this adapter now.
    bool IsManaging(const std::string& deviceName) const;
    IntfEntryLayout Layout() const { return settings_.layout; }
    // Steers every managed adapter that is not on the preferred network back to it, as the
    // service's periodic pass does; the computer calls it on its own schedule.
    void Reassert();
    // The adapter of a known interface is plugged in now: steered if the service manages it.
    // The interface arrives before the adapter is, so programs never see an adapter the service
    // does not know; its steering then found nothing to steer.
    void SteerArrived(const std::string& deviceName);

  private:
    struct Interface {
        NetworkInterface adapter;
        DWORD ctlFlags = 0;
    };

    const Interface* Find(const std::string& guid) const;
    Interface* Find(const std::string& guid);
    bool Manages(const Interface& item) const;
    void Steer(const Interface& item);
    DWORD InitialFlags(const std::string& deviceName) const;

    mutable std::mutex mutex_;
    AdapterControl& adapters_;
    ZeroConfigSettings settings_;
    bool running_ = false;
    std::vector<Interface> interfaces_;
    // The flags of adapters that went away, so a disable and enable keeps the user's choice.
    std::map<std::string, DWORD> rememberedFlags_;
};
