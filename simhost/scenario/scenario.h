// One simulated computer, as a scenario file describes it: the operating system, the emulated
// user, the adapters, the networks in the air, the installed module files and the services.
// Every field is resolved: what the file leaves out is filled with the default for the OS or the
// model, so the rest of simhost never has to guess (docs/scenario.md has the file format).
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "win32/types.h"

using MacAddress = std::array<BYTE, 6>;

// GetVersionEx's platform ids.
inline constexpr ULONG kPlatformWin32Windows = 1;  // the 9x family
inline constexpr ULONG kPlatformWin32Nt = 2;
inline constexpr ULONG kPlatformWin32Ce = 3;

struct ScenarioOs {
    std::string name;  // one of OsVariantNames() ("xp", "server2003", "ce", ...)
    ULONG platformId = kPlatformWin32Nt;
    ULONG major = 0;
    ULONG minor = 0;
    ULONG build = 0;
    ULONG servicePack = 0;
    std::string csdVersion;                 // "Service Pack 2"; empty without one
    std::string productType;                // "WinNT", "ServerNT", "LanmanNT"; empty off NT
    std::vector<std::string> productSuite;  // multi-string "ProductSuite"
    bool server = false;
    // The kernel side: NDIS refusing the 5.0 protocol characteristics makes a protocol driver
    // fall back to 4.0; the WDM version is what IoIsWdmVersionAvailable compares against.
    bool ndisRefuses50 = false;
    ULONG wdmMajor = 0;
    ULONG wdmMinor = 0;
    // The clock interrupt's period in 100-ns units, as GetSystemTimeAdjustment reports it: a
    // Sleep or a timed wait ends on a tick, so a sleep of 1 ms lasts a whole tick.
    ULONG timeIncrement = 0;

    bool operator==(const ScenarioOs&) const = default;
};

struct ScenarioUser {
    std::string name;
    bool administrator = true;

    bool operator==(const ScenarioUser&) const = default;
};

enum class ScenarioModel { AX10, AX20, B11, Foreign, Ethernet };

// The values the adapter's installation put into its key under the network class key. Absent
// ones were never created, and the utility never adds them (it only rewrites existing values).
struct ScenarioAdapterParameters {
    std::optional<std::string> desiredSsid;     // "DesiredSSID"
    std::optional<std::string> channel;         // "Channel"
    std::optional<std::string> connectionRate;  // "ConnectionRate"
    std::optional<std::string> radioControl;    // "RadioControl"
    // CE only: the miniport's further parameters under Comm\<device>\Parms.
    std::optional<std::string> operationMode;  // "OperationMode"
    std::optional<std::string> fragThreshold;  // "FragThreshold"
    std::optional<std::string> rtsThreshold;   // "RTSThreshold"

    bool operator==(const ScenarioAdapterParameters&) const = default;
};

// OIDs the adapter gets wrong, so the programs can be tried against a faulty adapter: queries
// and sets of a `fail` OID fail with NDIS_STATUS_FAILURE; a query of a `garbage` OID answers
// nonsense of its answer's size (every byte 0xFF). In the order the file lists them.
struct ScenarioAdapterFaults {
    std::vector<ULONG> fail;
    std::vector<ULONG> garbage;

    bool operator==(const ScenarioAdapterFaults&) const = default;
};

// The adapter's IP configuration, as the IP helper reports it once the adapter is associated (a
// wired adapter: while it is plugged); before that its address is "0.0.0.0".
struct ScenarioAdapterIp {
    bool dhcp = true;
    std::string address;  // dotted quads
    std::string mask;
    std::string gateway;

    bool operator==(const ScenarioAdapterIp&) const = default;
};

struct ScenarioAdapter {
    ScenarioModel model = ScenarioModel::AX10;
    MacAddress mac{};
    std::string deviceName;  // NDIS device name, "{GUID}" on desktop systems
    std::string description;
    ULONG instance = 0;  // in the network class key: 7 is "0007"
    bool plugged = true;
    ULONG zone = 0;                 // regulatory zone code
    bool hardwareSwitch = false;    // the radio has a switch software cannot move
    bool hardwareRadioOff = false;  // that switch stands at off
    bool pend = false;              // requests pend and complete later instead of at once
    ULONG lookAhead = 256;          // bytes of a received frame indicated with the header
    ScenarioAdapterParameters parameters;
    ULONG driverMajor = 0;
    ULONG driverMinor = 0;
    ULONG driverBuild = 0;
    bool zeroConfig = false;  // the system's wireless service manages the adapter
    ScenarioAdapterFaults faults;
    ScenarioAdapterIp ip;

    bool operator==(const ScenarioAdapter&) const = default;
};

enum class ScenarioAuth { Open, Shared };
enum class ScenarioNetworkMode { Infrastructure, AdHoc };

struct ScenarioNetwork {
    std::string ssid;  // up to 32 bytes, may be empty (a hidden network)
    MacAddress bssid{};
    ULONG channel = 1;  // 1-based position in the channel table
    LONG rssi = -60;    // dBm
    bool privacy = false;
    std::vector<BYTE> wepKey;  // 5, 13 or 29 bytes; may be empty with privacy (key unknown)
    ScenarioAuth authentication = ScenarioAuth::Open;
    ScenarioNetworkMode mode = ScenarioNetworkMode::Infrastructure;
    std::vector<BYTE> rates;   // supported rates in units of 500 kbit/s, as 802.11 counts them
    ULONG beaconPeriod = 100;  // time units of 1024 us
    ULONG atimWindow = 0;

    bool operator==(const ScenarioNetwork&) const = default;
};

enum class ScenarioFileLocation { System, Program };

// A module file on the emulated drive: "wzcsapi.dll" in the system directory, "Ravres.dll" in the
// suite's program directory. LoadLibrary finds a module only when its file is there.
struct ScenarioFile {
    std::string name;
    ScenarioFileLocation location = ScenarioFileLocation::System;

    bool operator==(const ScenarioFile&) const = default;
};

enum class ScenarioServiceType { Kernel, Win32 };
enum class ScenarioServiceStart { Boot, System, Auto, Demand, Disabled };

struct ScenarioService {
    std::string name;
    ScenarioServiceType type = ScenarioServiceType::Win32;
    ScenarioServiceStart start = ScenarioServiceStart::Demand;
    bool running = false;
    // The service key's "ImagePath"; empty: the system's own path for the service.
    std::string imagePath;
    // The reference count of the service's file under SharedDLLs, which the uninstall helper
    // reads before it removes the driver; none: no value is written. The protocol driver's is 1
    // (one product uses it) unless the file says otherwise.
    std::optional<ULONG> sharedDlls;

    bool operator==(const ScenarioService&) const = default;
};

// A value under HKEY_LOCAL_MACHINE's Run key as the suite's installation left it: the user's
// log-on starts its command (docs/scenario.md).
struct ScenarioRunEntry {
    std::string name;
    std::string command;

    bool operator==(const ScenarioRunEntry&) const = default;
};

// A function on the PCI bus beside the adapters' own (docs/scenario.md): another controller of
// the maker, a PCI-to-PCI bridge (class 0x06, sub-class 0x04, with the bus it leads to), or
// anything else the scan must pass over.
struct ScenarioPciFunction {
    ULONG bus = 0;       // 0-255
    ULONG device = 0;    // 0-31
    ULONG function = 0;  // 0-7
    ULONG vendorId = 0;
    ULONG deviceId = 0;
    ULONG classCode = 0x02;
    ULONG subClass = 0x80;
    ULONG subsystemVendorId = 0;
    ULONG subsystemId = 0;
    ULONG revision = 0;
    ULONG secondaryBus = 0;  // a bridge's: the bus behind it; 0 for anything else

    bool operator==(const ScenarioPciFunction&) const = default;
};

// The simulated shell: what ShellExecute answers for opening a document or address. Without an
// answer the desktop's own opener answers (docs/scenario.md).
struct ScenarioShell {
    std::optional<LONG> openResult;

    bool operator==(const ScenarioShell&) const = default;
};

struct Scenario {
    std::string comment;
    ScenarioOs os;
    ScenarioUser user;
    std::vector<ScenarioAdapter> adapters;
    std::vector<ScenarioNetwork> networks;
    std::vector<ScenarioFile> files;
    std::vector<ScenarioService> services;
    // The Run key's values, written when the key is first made; and whether the emulated user
    // logs on once the computer is up, which starts what the Run key then holds.
    std::vector<ScenarioRunEntry> run;
    bool logon = true;
    std::vector<ScenarioPciFunction> pci;  // beyond the host bridge and the adapters' functions
    ScenarioShell shell;

    bool operator==(const Scenario&) const = default;
};

// The result of reading a scenario: the scenario, or a message that names the field and the
// reason, for example `adapters[1].mac: malformed MAC address "00:0A:1B"`.
struct ParsedScenario {
    std::optional<Scenario> scenario;
    std::string error;

    explicit operator bool() const { return scenario.has_value(); }
};

ParsedScenario ParseScenario(std::string_view text);
// Reads and parses a file; an unreadable file is an error naming the path.
ParsedScenario LoadScenarioFile(const std::string& path);

// The computer `simhost serve` runs when it is given no scenario.
Scenario DefaultScenario();

// The resolved scenario as a scenario file (every field written), for `simhost scenario show`.
// Reading it back gives the same scenario.
std::string ScenarioToJson(const Scenario& scenario);
