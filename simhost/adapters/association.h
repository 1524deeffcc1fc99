// Whether an adapter with given settings can join a network, as the 802.11 handshakes decide
// it: the mode must fit, and privacy and key must fit.
#pragma once

#include <vector>

#include "world/network_config.h"

enum class JoinResult {
    Refused,
    Joins,
    JoinsWrongKey,  // open authentication with a key the network does not use: associated, but
                    // no data frame gets through
};

struct JoinSettings {
    ULONG infrastructureMode = 1;   // 0 ad hoc, 1 infrastructure, 2 automatic
    ULONG authMode = 0;             // 0 open, 1 shared, 2 automatic; WPA modes join nothing
    ULONG wepStatus = 1;            // 0 WEP enabled, 1 disabled; TKIP and AES join nothing
    std::vector<BYTE> transmitKey;  // empty: no key
};

JoinResult JoinResultOf(const NetworkConfig& network, const JoinSettings& settings);

// An empty desired SSID matches every network; otherwise length and bytes must be equal.
bool SsidMatches(const std::vector<BYTE>& desired, const NetworkConfig& network);
