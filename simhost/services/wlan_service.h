// The WLAN service (Vista and later). It runs or not through the service manager; which
// adapters it may manage is the "ControlFlags" REG_DWORD under HKLM
// "Software\MicroSoft\WLANSVC\Interfaces\<adapter name>", bit 15 (0x8000) set: managed. The
// utility writes that flag when the user decides; the service reads it whenever it takes an
// adapter up (at its start and when an adapter arrives), and steers a managed adapter to its
// preferred network.
//
// Thread-safe; AdapterControl is called with the service's lock held.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "scenario.h"
#include "service_hooks.h"

inline constexpr const char* kWlanInterfacesKey = "Software\\MicroSoft\\WLANSVC\\Interfaces";
inline constexpr DWORD kWlanManagedFlag = 0x8000;

// Writes each wireless adapter's absent "ControlFlags" on Vista and later: 0x8000 when the
// scenario has the service manage it, else 0.
LONG SeedWlanInterfaceKeys(const Scenario& scenario);
// Bit 15 of the adapter's "ControlFlags"; false when the value is missing.
bool ReadWlanManagedFlag(const std::string& deviceName);

class WlanService : public ServiceProgram, public NetworkInterfaceListener {
  public:
    WlanService(AdapterControl& adapters, std::string preferredSsid);

    DWORD Start() override;
    void Stop() override;
    void OnInterfaceArrived(const NetworkInterface& networkInterface) override;
    void OnInterfaceRemoved(const std::string& deviceName) override;

    bool IsRunning() const;
    // Running, the adapter present and its flag set.
    bool IsManaging(const std::string& deviceName) const;
    // The periodic pass: steers every managed adapter again, reading the flags afresh.
    void Reassert();
    // The adapter of a known interface is plugged in now (as ZeroConfigService::SteerArrived).
    void SteerArrived(const std::string& deviceName);

  private:
    void SteerIfManaged(const std::string& deviceName);

    mutable std::mutex mutex_;
    AdapterControl& adapters_;
    std::string preferredSsid_;
    bool running_ = false;
    std::vector<std::string> interfaces_;  // present wireless adapters
};
