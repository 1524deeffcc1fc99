/*
 * Builds the entries of the Config page's network type, rate and channel lists and picks the
 * position to select in them. It works on plain values and holds no state: the page copies what it
 * needs from the slot, passes it in and fills the controls from the result. The choosing functions
 * rely on the order in which the builders add values.
 */
#include "config_lists.h"

#include <cstring>

#include "channel_table.h"
#include "kestrin_ids.h"
#include "private_oids.h"
#include "ravlan_ids.h"

namespace {

constexpr ULONG kTypeDs = 1;      // 802.11b
constexpr ULONG kTypeOfdm5 = 2;   // 802.11a
constexpr ULONG kTypeOfdm24 = 3;  // 802.11g
constexpr ULONG kTypeAuto = 4;
constexpr size_t kSupportedEntriesLooked = 5;

bool Supports(const BYTE (&supported)[24], ULONG type) {
    // Whatever the count says, the list has room for five entries after it and no more.
    for (size_t entry = 0; entry < kSupportedEntriesLooked; ++entry) {
        ULONG value = 0;
        // Copied bytewise, as a byte array promises no ULONG alignment. The last entry starts at 4
        // + 4 * 4 = 20 and ends at 24, the array's end.
        std::memcpy(&value, supported + 4 + entry * 4, sizeof value);
        if (value == type) {
            return true;
        }
    }
    return false;
}

// The index is both the value and the offset of its text, so the rate strings need consecutive
// ids.
ListEntry Rate(int rateIndex) {
    return {static_cast<UINT>(IDS_RATE_FIRST + rateIndex), {}, static_cast<ULONG>(rateIndex)};
}

}  // namespace

int RadioIndexOfMode(BYTE mode) {
    return mode < 4 ? ModeRadioTable[mode] : 1;
}

std::vector<ListEntry> NetworkTypeEntries(int radioIndex, const BYTE (&supported)[24]) {
    if (radioIndex != 1) {
        return {{IDS_NETWORK_11B, {}, kTypeDs}};
    }
    std::vector<ListEntry> entries{{IDS_NETWORK_AUTO, {}, kTypeAuto}};
    const ListEntry offered[] = {{IDS_NETWORK_11B, {}, kTypeDs},
                                 {IDS_NETWORK_11G, {}, kTypeOfdm24},
                                 {IDS_NETWORK_11A, {}, kTypeOfdm5}};
    for (const ListEntry& entry : offered) {
        if (Supports(supported, entry.value)) {
            entries.push_back(entry);
        }
    }
    return entries;
}

std::vector<ListEntry> RateEntries(BYTE networkType, ULONG adapterId) {
    const ULONG autoRate = adapterId == AdapterId11b ? KsRateIndexAuto11b : KsRateIndexAuto;
    std::vector<ListEntry> entries;
    switch (networkType) {
        case kTypeDs:
            for (int index = 0; index <= 3; ++index) {
                entries.push_back(Rate(index));
            }
            break;
        case kTypeOfdm5:
            for (int index = 4; index <= 11; ++index) {
                entries.push_back(Rate(index));
            }
            entries.push_back({IDS_AUTO_RATE, {}, KsRateIndexAuto});
            return entries;
        case kTypeOfdm24:
            for (int index = 0; index <= 11; ++index) {
                entries.push_back(Rate(index));
            }
            entries.push_back({IDS_AUTO_RATE, {}, KsRateIndexAuto});
            return entries;
        default:
            break;
    }
    // Reached by 802.11b and by types without a case: "Auto" (4) gets this single entry.
    entries.push_back({IDS_AUTO_RATE, {}, autoRate});
    return entries;
}

int ChooseRatePosition(const std::vector<ListEntry>& entries, ULONG desiredRate) {
    if (entries.empty()) {
        return -1;
    }
    ULONG wanted = desiredRate;
    // The first and last entries bound the range because values ascend. With 802.11a's 4 to 12, a
    // desired 2 becomes 12.
    if (wanted > entries.back().value || wanted < entries.front().value) {
        wanted = entries.back().value;
    }
    for (size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].value == wanted) {
            return static_cast<int>(position);
        }
    }
    // In range but not offered: rate 7 in the list 0, 1, 2, 3, 12 also ends at the last entry.
    return static_cast<int>(entries.size()) - 1;
}

std::vector<ListEntry> ChannelEntries(BYTE networkType, const BYTE (&availability)[56]) {
    std::vector<ListEntry> entries{{IDS_CHANNEL_DEFAULT, {}, 0}};
    ULONG first = 1;
    ULONG last = 14;  // 2.4 GHz
    if (networkType == kTypeOfdm5) {
        first = 15;
        last = ChannelCount;
    } else if (networkType == kTypeAuto) {
        last = ChannelCount;
    }
    for (ULONG position = first; position <= last; ++position) {
        // Positions count from 1, the availability bytes from 0: position 15 is looked up at index
        // 14.
        if (availability[position - 1] == 1) {
            entries.push_back({0, ChannelNameFromPosition(position), position});
        }
    }
    return entries;
}

int ChooseChannelPosition(const std::vector<ListEntry>& entries, ULONG desiredChannel) {
    ULONG wanted = desiredChannel;
    // Entry 0 is "Default", so entries[1] is the first real channel; the size test must come first
    // because a list with no usable channel lacks it. With 1, 6 and 11 offered, 14 becomes 0, and
    // 3, in range but absent, falls to position 0 at the end.
    if (entries.size() < 2 || wanted > entries.back().value || wanted < entries[1].value) {
        wanted = 0;
    }
    for (size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].value == wanted) {
            return static_cast<int>(position);
        }
    }
    return 0;
}
