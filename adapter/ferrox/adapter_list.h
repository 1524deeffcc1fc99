// The library's adapter list, also for our tools: the installed adapters of the network class
// key and the names Ferrox5 has bindings for.
#pragma once

#include <span>
#include <string>
#include <vector>

#include "ferrox_internal.h"

namespace ferrox {

struct InstalledAdapter {
    ULONG instance = 0;       // the class key's instance number (7 for "0007")
    std::string description;  // DriverDesc
    std::string instanceId;   // NetCfgInstanceId, "{GUID}"
    std::string deviceName;   // "\Device\{GUID}"
};

// The names of a binding list answer (OID_DRV_BINDING_LIST); entries whose name lies outside
// the buffer are left out.
std::vector<std::string> ParseBindingList(std::span<const BYTE> list);

// The NDIS device names Ferrox5 has a binding for, asked through `device` (the driver's control
// device, which this ties to the first of `installed` that has a binding); empty when the
// device is INVALID_HANDLE_VALUE or the driver binds none of them.
std::vector<std::string> BoundAdapterNames(HANDLE device,
                                           const std::vector<InstalledAdapter>& installed,
                                           const SystemVersion& system);

// The records W32N_GetFirst/NextAdapterRegistryInfo hand out, in the class key's order.
std::vector<AdapterInfoRecord> ListAdapters();

}  // namespace ferrox
