/*
 * Turns raw 802.11 and NDIS values into display text; values without a text of their own end the
 * rate list or read "Unknown".
 */
#include "network_texts.h"

#include <algorithm>
#include <iterator>

std::string SupportedRatesText(const BYTE rates[16]) {
    // Rates count in units of 500 kb/s, so 11 is 5.5M. Both arrays share one index and must change
    // together.
    static constexpr BYTE kRates[] = {2, 4, 11, 22, 12, 18, 24, 36, 48, 72, 96, 108};
    static const char* const kNames[] = {"1M ",  "2M ",  "5.5M ", "11M ", "6M ",  "9M ",
                                         "12M ", "18M ", "24M ",  "36M ", "48M ", "54M "};
    std::string text;
    for (int i = 0; i < 16; ++i) {
        const BYTE rate = rates[i] & 0x7F;  // the basic-rate bit does not change the rate
        const BYTE* found = std::find(std::begin(kRates), std::end(kRates), rate);
        if (found == std::end(kRates)) {
            // Zero padding ends the list here too: {0x82, 0x84, 0, ...} gives "1M 2M " with its
            // trailing space.
            break;
        }
        text += kNames[found - std::begin(kRates)];
    }
    return text;
}

const char* NetworkKindText(ULONG infrastructureMode) {
    switch (infrastructureMode) {
        case 0:
            return "AdHoc";
        case 1:
            return "Infrastructure";
        case 2:
            return "Auto Mode";
        default:
            return "Unknown";
    }
}

const char* PrivacyText(ULONG privacy) {
    return privacy == 0 ? "NO" : privacy == 1 ? "YES" : "Unknown";
}
