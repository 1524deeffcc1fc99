// What `simhost status` shows of a simulated computer: the operating system, each adapter with
// its state and association, and the networks in the air; and its JSON form
// (docs/computer.md).
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "scenario/scenario.h"

struct AdapterReport {
    std::string name;  // the NDIS device name, "{GUID}" on desktop systems
    ScenarioModel model = ScenarioModel::AX10;
    MacAddress mac{};
    std::string description;
    ULONG instance = 0;
    bool plugged = false;
    bool radio = false;  // on: neither switched off nor held off by a hardware switch
    bool hardwareSwitch = false;
    bool associated = false;
    bool accessPoint = false;
    std::string ssid;                 // of the network it is associated with or beacons
    std::optional<MacAddress> bssid;  // while associated
    ULONG channel = 0;                // channel-table position; 0 when none
    std::optional<LONG> rssi;         // dBm, while associated
};

struct ComputerStatus {
    ScenarioOs os;
    std::vector<AdapterReport> adapters;
    std::vector<ScenarioNetwork> networks;  // the networks the scenario and the control put up
};

std::string ComputerStatusToJson(const ComputerStatus& status);
