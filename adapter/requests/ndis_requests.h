// The request functions: every exchange of the utility with an adapter is one NDIS query or set
// through the packet library. Callers pass a handle, an OID and a value or buffer and get the
// NDIS status back; the functions keep no state and may run on one handle from several threads
// at once. A handle of -1 or 0 means "no adapter" and fails with NDIS_STATUS_FAILURE without a
// request.
#pragma once

#include <span>
#include <string>

#include "ferrox.h"
#include "win32/ndis_wlan.h"
#include "win32/types.h"

inline constexpr ULONG RequestFailure = 0xC0000001;  // NDIS_STATUS_FAILURE

// A failed query stores 0xFFFFFFFF in *value (a missing handle leaves it untouched).
ULONG NdisQueryUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG* value);
// The buffer holds what the driver wrote; bytes it did not write keep their contents.
ULONG NdisQueryBuffer(W32N_HANDLE adapter, NDIS_OID oid, void* buffer, ULONG length);
// Item `item` of the adapter's private item space; *value receives payload byte 4 whether or
// not the request succeeded, so a failed read gives 0.
ULONG NdisQueryPrivateByte(W32N_HANDLE adapter, BYTE item, BYTE* value);
// One query of NdisQueryEach: as NdisQueryUlong when `ulong` is set (a failure stores
// 0xFFFFFFFF), else as NdisQueryBuffer; its NDIS status in `status` afterwards.
struct NdisQuery {
    NDIS_OID oid = 0;
    void* buffer = nullptr;
    ULONG length = 0;
    bool ulong = false;
    ULONG status = 0;
};
NdisQuery QueryUlong(NDIS_OID oid, ULONG* value);
NdisQuery QueryBuffer(NDIS_OID oid, void* buffer, ULONG length);
// Queries the caller would make one after the other whatever each answers, sent together: the
// adapter receives them in this order and answers each as it would alone, while simhost and
// the calling thread wake once for the lot instead of once per query.
void NdisQueryEach(W32N_HANDLE adapter, std::span<NdisQuery> queries);
ULONG NdisSetUlong(W32N_HANDLE adapter, NDIS_OID oid, ULONG value);
ULONG NdisSetBuffer(W32N_HANDLE adapter, NDIS_OID oid, const void* buffer, ULONG length);

// "00:0A:1B:2C:3D:4E": two upper-case hexadecimal digits per byte.
std::string FormatMacAddress(const BYTE address[6]);
// An NDIS_802_11_CONFIGURATION with the frequency of the channel-table position.
NDIS_802_11_CONFIGURATION MakeConfiguration(ULONG beaconPeriod, ULONG atimWindow, ULONG position);
