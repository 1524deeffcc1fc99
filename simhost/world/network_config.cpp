/*
 * Checks network descriptions and derives radio properties from them, keeping no state of its own.
 * The channel position decides the band, band and kind decide the default rates, and
 * EffectiveRates feeds both the network type and the highest rate.
 */
#include "world/network_config.h"

#include <algorithm>

#include "channel_table.h"

namespace {

// A position in the channel table, not a channel number: 1 to 14 count as 2.4 GHz.
constexpr ULONG FirstFiveGigahertzPosition = 15;

bool IsWepKeyLength(size_t length) {
    return length == 5 || length == 13 || length == 29;
}

// The basic-rate bit is masked off first, so 0x96 becomes 22 (11 Mbit/s) and is not OFDM, while
// 0x0C stays 12 and is.
bool IsOfdmRate(BYTE rate) {
    BYTE value = rate & ~BasicRateBit;
    return value != 2 && value != 4 && value != 11 && value != 22;
}

}  // namespace

bool IsValidNetwork(const NetworkConfig& network) {
    if (network.ssid.size() > MaxSsidLength || network.rates.size() > MaxRateCount) {
        return false;
    }
    if (network.channelPosition < 1 || network.channelPosition > ChannelCount) {
        return false;
    }
    // Privacy with an empty key passes; a key without privacy does not.
    if (!network.wepKey.empty() && (!network.privacy || !IsWepKeyLength(network.wepKey.size()))) {
        return false;
    }
    if (network.authentication == NetworkAuthentication::Shared && !network.privacy) {
        return false;
    }
    return network.beaconPeriod >= 1 && network.beaconPeriod <= 0xFFFF &&
           network.atimWindow <= 0xFFFF;
}

bool IsFiveGigahertzPosition(ULONG channelPosition) {
    return channelPosition >= FirstFiveGigahertzPosition;
}

std::vector<BYTE> EffectiveRates(const NetworkConfig& network) {
    bool fiveGigahertz = IsFiveGigahertzPosition(network.channelPosition);
    if (network.rates.empty()) {
        if (fiveGigahertz) {
            return {0x8C, 0x12, 0x98, 0x24, 0xB0, 0x48, 0x60, 0x6C};
        }
        if (network.kind == NetworkKind::AdHoc) {
            return {0x82, 0x84, 0x8B, 0x96};
        }
        return {0x82, 0x84, 0x8B, 0x96, 0x0C, 0x12, 0x18, 0x24, 0x30, 0x48, 0x60, 0x6C};
    }
    std::vector<BYTE> rates = network.rates;
    // A single basic rate is enough to leave the given list as it is. Otherwise no byte carries
    // the bit, so the loop can compare plain values: on 2.4 GHz {2, 12} becomes {0x82, 12}.
    if (std::none_of(rates.begin(), rates.end(), [](BYTE r) { return (r & BasicRateBit) != 0; })) {
        for (BYTE& rate : rates) {
            bool mandatory =
                fiveGigahertz ? rate == 12 || rate == 24 || rate == 48 : !IsOfdmRate(rate);
            if (mandatory) {
                rate |= BasicRateBit;
            }
        }
    }
    return rates;
}

ULONG NetworkTypeOf(const NetworkConfig& network) {
    if (IsFiveGigahertzPosition(network.channelPosition)) {
        return 2;
    }
    std::vector<BYTE> rates = EffectiveRates(network);
    // One OFDM rate is enough for type 3. With no rates given, an infrastructure network on 2.4
    // GHz gets 3 and an ad hoc one 1.
    return std::any_of(rates.begin(), rates.end(), IsOfdmRate) ? 3 : 1;
}

BYTE HighestRate(const NetworkConfig& network) {
    BYTE highest = 0;
    for (BYTE rate : EffectiveRates(network)) {
        // Without the mask a basic 1 Mbit/s, 0x82 or 130, would beat 54 Mbit/s, which is 108.
        highest = std::max<BYTE>(highest, rate & ~BasicRateBit);
    }
    return highest;
}
