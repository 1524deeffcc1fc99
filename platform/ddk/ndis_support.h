// NDIS's library calls for drivers: memory, spin locks, strings, interlocked counters and time.
#pragma once

#include <cstring>

#include "ddk/ndis_types.h"

// Non-paged memory for any physical address; the content is undefined, as on Windows (drivers
// zero it). NDIS_STATUS_FAILURE for a length of 0, or when the kernel was told to fail
// allocations (NdisSystem::FailNextAllocations).
NDIS_STATUS NdisAllocateMemory(PVOID* VirtualAddress, UINT Length, UINT MemoryFlags,
                               NDIS_PHYSICAL_ADDRESS HighestAcceptableAddress);
void NdisFreeMemory(PVOID VirtualAddress, UINT Length, UINT MemoryFlags);

inline void NdisZeroMemory(PVOID destination, SIZE_T length) {
    std::memset(destination, 0, length);
}
inline void NdisMoveMemory(PVOID destination, const void* source, SIZE_T length) {
    std::memmove(destination, source, length);
}
inline BOOLEAN NdisEqualMemory(const void* a, const void* b, SIZE_T length) {
    return std::memcmp(a, b, length) == 0 ? 1 : 0;
}

// The highest acceptable physical address "anything": all ones.
inline NDIS_PHYSICAL_ADDRESS NdisAnyPhysicalAddress() {
    NDIS_PHYSICAL_ADDRESS address;
    address.QuadPart = -1;
    return address;
}

void NdisAllocateSpinLock(PNDIS_SPIN_LOCK SpinLock);
void NdisFreeSpinLock(PNDIS_SPIN_LOCK SpinLock);
// Raises to DISPATCH_LEVEL and keeps the previous level in the lock for the release.
void NdisAcquireSpinLock(PNDIS_SPIN_LOCK SpinLock);
void NdisReleaseSpinLock(PNDIS_SPIN_LOCK SpinLock);
// For callers already at DISPATCH_LEVEL (receive and completion handlers).
void NdisDprAcquireSpinLock(PNDIS_SPIN_LOCK SpinLock);
void NdisDprReleaseSpinLock(PNDIS_SPIN_LOCK SpinLock);

LONG NdisInterlockedIncrement(LONG* Addend);
LONG NdisInterlockedDecrement(LONG* Addend);

// Converts into the destination's own buffer (MaximumLength bytes); NDIS_STATUS_BUFFER_OVERFLOW
// when the text does not fit. A NUL is added when room remains, as Rtl does.
NDIS_STATUS NdisUnicodeStringToAnsiString(PANSI_STRING DestinationString,
                                          PNDIS_STRING SourceString);
NDIS_STATUS NdisAnsiStringToUnicodeString(PNDIS_STRING DestinationString,
                                          PANSI_STRING SourceString);
inline void NdisInitUnicodeString(PNDIS_STRING Destination, PCWSTR Source) {
    RtlInitUnicodeString(Destination, Source);
}
inline BOOLEAN NdisEqualString(PNDIS_STRING String1, PNDIS_STRING String2,
                               BOOLEAN CaseInsensitive) {
    return RtlEqualUnicodeString(String1, String2, CaseInsensitive);
}

// 100-ns units since 1 January 1601 UTC, from the platform's one clock.
void NdisGetCurrentSystemTime(PLARGE_INTEGER pSystemTime);
