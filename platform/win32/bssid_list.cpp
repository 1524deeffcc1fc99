/*
 * Reads and builds BSSID lists as raw bytes: a 4-byte count, then items that each begin with their
 * own length. The reader steps from item to item by that length, while the writer appends at
 * `used` and updates the count as it goes.
 */
#include "win32/bssid_list.h"

#include <algorithm>
#include <cstring>

#include "win32/le.h"

BssidListReader::BssidListReader(std::span<const BYTE> list) : list(list) {
    // A buffer too short for the count gives 0, so Next fails at once.
    statedCount = le::ReadU32(list, 0).value_or(0);
}

bool BssidListReader::Next(NDIS_WLAN_BSSID_EX& item, std::span<const BYTE>* ies) {
    if (taken >= statedCount) {
        return false;
    }
    const std::optional<ULONG> length = le::ReadU32(list, offset);
    if (!length || *length < NDIS_WLAN_BSSID_EX_FIXED_SIZE ||
        !le::FitsIn(list.size(), offset, *length)) {
        taken = statedCount;  // a malformed item ends the walk for good
        return false;
    }
    const BYTE* start = list.data() + offset;
    item = {};
    std::memcpy(&item, start, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    if (ies != nullptr) {
        // If an item has 10 bytes after its fixed part but an IELength of 50, the caller gets 10.
        const std::size_t room = *length - NDIS_WLAN_BSSID_EX_FIXED_SIZE;
        *ies = {start + NDIS_WLAN_BSSID_EX_FIXED_SIZE, std::min<std::size_t>(item.IELength, room)};
    }
    offset += *length;
    ++taken;
    return true;
}

bool FindBssid(std::span<const BYTE> list, ULONG index, NDIS_WLAN_BSSID_EX& item) {
    BssidListReader reader(list);
    // `item` is overwritten at each step, so after a failed search it holds the last item walked.
    for (ULONG i = 0; reader.Next(item); ++i) {
        if (i == index) {
            return true;
        }
    }
    return false;
}

BssidListWriter::BssidListWriter(std::span<BYTE> buffer) : buffer(buffer) {
    if (le::WriteU32(buffer, 0, 0)) {
        used = 4;
    }
}

bool BssidListWriter::Append(const NDIS_WLAN_BSSID_EX& item, std::span<const BYTE> ies) {
    // The limit leaves room to add the fixed part and the rounding without overflowing the 32-bit
    // Length.
    if (used == 0 || ies.size() > 0xFFFFFF00u) {
        return false;
    }
    const std::size_t length = (NDIS_WLAN_BSSID_EX_FIXED_SIZE + ies.size() + 3) & ~std::size_t{3};
    if (!le::FitsIn(buffer.size(), used, length)) {
        return false;
    }
    BYTE* start = buffer.data() + used;
    std::memcpy(start, &item, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    le::StoreU32(start + offsetof(NDIS_WLAN_BSSID_EX, Length), static_cast<ULONG>(length));
    le::StoreU32(start + offsetof(NDIS_WLAN_BSSID_EX, IELength), static_cast<ULONG>(ies.size()));
    if (!ies.empty()) {
        std::memcpy(start + NDIS_WLAN_BSSID_EX_FIXED_SIZE, ies.data(), ies.size());
    }
    // Clears the padding, so old buffer contents do not travel with the item.
    std::memset(start + NDIS_WLAN_BSSID_EX_FIXED_SIZE + ies.size(), 0,
                length - NDIS_WLAN_BSSID_EX_FIXED_SIZE - ies.size());
    used += length;
    ++count;
    // Stored last, so the count covers only finished items.
    le::StoreU32(buffer.data(), count);
    return true;
}
