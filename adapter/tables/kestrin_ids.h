// The maker's PCI vendor id and the three adapter identifiers (the answer of the private
// identifier OID: vendor id in the low 16 bits, device id in the high 16 bits). They are build
// settings, the same in every program of the suite and in the simulated adapters; CMake may
// override them. The code relies on AdapterId11b < AdapterIdAX20 < AdapterIdAX10.
#pragma once

#include "win32/types.h"

#ifndef KESTRIN_VENDOR_ID
#define KESTRIN_VENDOR_ID 0x17E4
#endif
#ifndef KESTRIN_DEVICE_11B
#define KESTRIN_DEVICE_11B 0x0B11
#endif
#ifndef KESTRIN_DEVICE_AX20
#define KESTRIN_DEVICE_AX20 0x2020
#endif
#ifndef KESTRIN_DEVICE_AX10
#define KESTRIN_DEVICE_AX10 0x3010
#endif

inline constexpr ULONG KestrinVendorId = KESTRIN_VENDOR_ID;

constexpr ULONG MakeAdapterId(ULONG vendorId, ULONG deviceId) {
    return (deviceId << 16) | (vendorId & 0xFFFF);
}

inline constexpr ULONG AdapterId11b = MakeAdapterId(KestrinVendorId, KESTRIN_DEVICE_11B);
inline constexpr ULONG AdapterIdAX20 = MakeAdapterId(KestrinVendorId, KESTRIN_DEVICE_AX20);
inline constexpr ULONG AdapterIdAX10 = MakeAdapterId(KestrinVendorId, KESTRIN_DEVICE_AX10);

static_assert(KestrinVendorId <= 0xFFFF);
static_assert(AdapterId11b < AdapterIdAX20 && AdapterIdAX20 < AdapterIdAX10,
              "the slot and Config page code compares identifiers in this order");

constexpr bool IsKestrinAdapterId(ULONG adapterId) {
    return (adapterId & 0xFFFF) == KestrinVendorId;
}
