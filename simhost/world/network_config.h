// One network in the air, as a scenario or the control interface describes it.
#pragma once

#include <array>
#include <vector>

#include "win32/types.h"

using MacAddress = std::array<BYTE, 6>;

enum class NetworkKind { Infrastructure, AdHoc };
// How an access point lets stations in: open system, or shared key only.
enum class NetworkAuthentication { Open, Shared };

inline constexpr size_t MaxSsidLength = 32;
inline constexpr size_t MaxRateCount = 16;
// A rate byte with this bit set is one every station of the network must support.
inline constexpr BYTE BasicRateBit = 0x80;

struct NetworkConfig {
    std::vector<BYTE> ssid;  // up to 32 bytes, any values
    MacAddress bssid{};
    ULONG channelPosition = 6;  // 1-based position in the channel table
    LONG rssiDbm = -50;         // the signal as heard before drift
    bool privacy = false;
    std::vector<BYTE> wepKey;  // the key every station must use when privacy is on; empty:
                               // a key nobody knows
    NetworkAuthentication authentication = NetworkAuthentication::Open;
    NetworkKind kind = NetworkKind::Infrastructure;
    std::vector<BYTE> rates;   // units of 500 kbit/s with BasicRateBit; empty: the band's usual set
    ULONG beaconPeriod = 100;  // time units of 1024 microseconds
    ULONG atimWindow = 0;

    bool operator==(const NetworkConfig&) const = default;
};

// A network the air can carry: SSID of at most 32 bytes, a channel of the table, at most 16
// rates, a WEP key of 5, 13 or 29 bytes (or none) and only with privacy, shared-key
// authentication only with privacy, a beacon period of 1 to 65535.
bool IsValidNetwork(const NetworkConfig& network);

bool IsFiveGigahertzPosition(ULONG channelPosition);

// The network's rates, or the usual set of its band when the scenario gave none: 802.11b/g
// (an ad hoc cell 802.11b only) on 2.4 GHz, 802.11a otherwise. Rates given without any basic-rate
// bit get the band's mandatory ones marked: 1, 2, 5.5 and 11 Mbit/s on 2.4 GHz, 6, 12 and 24
// Mbit/s otherwise.
std::vector<BYTE> EffectiveRates(const NetworkConfig& network);

// NDIS_802_11_NETWORK_TYPE of the network's band and rates: 1 DS (802.11b), 2 OFDM5 (802.11a),
// 3 OFDM24 (802.11g).
ULONG NetworkTypeOf(const NetworkConfig& network);

// The fastest rate the network offers, in units of 500 kbit/s.
BYTE HighestRate(const NetworkConfig& network);
