// Walking and building OID_802_11_BSSID_LIST buffers. The list comes from an adapter and its
// item Lengths are not to be trusted: the reader follows each Length but stops at an item that
// is shorter than the fixed part of NDIS_WLAN_BSSID_EX (a Length of 0 would otherwise walk the
// same item forever) or that would reach past the buffer, and it copies items out (they may sit
// at any alignment).
#pragma once

#include <span>

#include "win32/ndis_wlan.h"
#include "win32/types.h"

class BssidListReader {
  public:
    explicit BssidListReader(std::span<const BYTE> list);

    // NumberOfItems as the buffer states it; 0 for a buffer too short to hold it.
    ULONG StatedCount() const { return statedCount; }

    // Copies the next item's fixed part into `item` (IEs[0] zeroed) and, when asked, points
    // `ies` at its information elements inside the buffer (clipped to the item's Length).
    // False once the stated count is reached or the next item is malformed; stays false.
    bool Next(NDIS_WLAN_BSSID_EX& item, std::span<const BYTE>* ies = nullptr);

  private:
    std::span<const BYTE> list;
    std::size_t offset = 4;
    ULONG statedCount = 0;
    ULONG taken = 0;
};

// Finds item `index` (from 0) by walking the list; false when the walk ends before it.
bool FindBssid(std::span<const BYTE> list, ULONG index, NDIS_WLAN_BSSID_EX& item);

// Builds a list into a caller's buffer, as an adapter answers OID_802_11_BSSID_LIST.
class BssidListWriter {
  public:
    // Writes NumberOfItems 0; a buffer shorter than 4 bytes takes no items.
    explicit BssidListWriter(std::span<BYTE> buffer);

    // Appends one item: the fixed part of `item` (its Length and IELength are set here) and
    // `ies`; the item's Length is rounded up to 4 bytes. False, and nothing written, when the
    // item does not fit.
    bool Append(const NDIS_WLAN_BSSID_EX& item, std::span<const BYTE> ies = {});

    ULONG Count() const { return count; }
    std::size_t BytesUsed() const { return used; }

  private:
    std::span<BYTE> buffer;
    std::size_t used = 0;
    ULONG count = 0;
};
