// What the scenario says about one simulated adapter, and what its driver reads from the
// registry when it starts.
#pragma once

#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"
#include "world/network_config.h"

enum class AdapterModel {
    AX10,             // the maker's PCI adapter, 802.11a/b/g
    AX20,             // the maker's USB adapter, 802.11b/g
    Kestrin11b,       // the maker's 802.11b-only adapter (AdapterId11b)
    ForeignWireless,  // a wireless adapter of another maker
    WiredEthernet,    // a wired Ethernet adapter
};

struct AdapterConfig {
    AdapterModel model = AdapterModel::AX10;
    MacAddress mac{};
    std::string deviceName;    // the NDIS device name, a GUID in braces
    std::string description;   // OID_GEN_VENDOR_DESCRIPTION; empty: the model's own
    ULONG instanceNumber = 0;  // the instance part of the adapter's network class key (0007)
    ULONG zone = 0;            // regulatory zone code at power-on
    bool hardwareRadioSwitch = false;  // a switch on the case that software cannot move
    bool hardwareRadioOff = false;     // that switch stands at off
    ULONG driverVersion = 0x00020001;  // major in the high 16 bits, minor in the low
    ULONG driverBuild = 15;
    bool pendRequests = false;  // the glue completes this adapter's requests asynchronously
    ULONG lookAheadSize = 256;  // bytes of a received frame indicated with it
    ULONG foreignAdapterId = 0x0001'1B0F;  // what the foreign adapter answers as identifier
    ULONG64 trafficSeed = 0;               // 0: derived from the MAC address
    // A faulty adapter, so the programs can be tried against one: every query or set of an OID
    // in `failOids` fails with NDIS_STATUS_FAILURE; a query of one in `garbageOids` that would
    // succeed answers nonsense of the same size instead (GarbleAnswer). Sets of garbage OIDs
    // work as usual. An OID is in one of the two at most.
    std::set<NDIS_OID> failOids;
    std::set<NDIS_OID> garbageOids;
};

// The stored parameters of the adapter's network class key, as its driver reads them at
// start. Absent values leave the power-on defaults.
struct StoredParameters {
    std::optional<std::vector<BYTE>> desiredSsid;
    std::optional<ULONG> channel;
    std::optional<ULONG> connectionRate;
    std::optional<ULONG> radioControl;
};

// The values are REG_SZ decimal texts ("%d"); the driver takes digits with optional leading
// blanks and a sign, as its registry reader does, and nothing else.
std::optional<ULONG> ParseDecimalParameter(std::string_view text);

std::string DefaultDescription(AdapterModel model);
