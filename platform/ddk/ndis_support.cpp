/*
 * Gives drivers memory, spin locks, interlocked counters, string conversion and the system time,
 * largely by passing calls on to Ke and Rtl routines. The two memory calls consult the current
 * kernel's NdisSystem, which can fail an allocation or keep freed blocks for reuse, and otherwise
 * use the C heap. The plain spin lock calls share the IRQL stored in the lock: acquire saves it
 * and release restores it.
 */
#include "ddk/ndis_support.h"

#include <atomic>
#include <cstdlib>

#include "ddk/ke_time.h"
#include "ddk/ndis_system.h"

NDIS_STATUS NdisAllocateMemory(PVOID* VirtualAddress, UINT Length, UINT /*MemoryFlags*/,
                               NDIS_PHYSICAL_ADDRESS /*HighestAcceptableAddress*/) {
    *VirtualAddress = nullptr;
    if (Length == 0) {
        return NDIS_STATUS_FAILURE;
    }
    // Zero-length requests have already returned, so they do not reach TakeAllocationFailure.
    if (Kernel* kernel = CurrentKernel();
        kernel != nullptr && NdisSystem::Of(*kernel).TakeAllocationFailure()) {
        return NDIS_STATUS_FAILURE;
    }
    // The global count is tested first, so the freed blocks are searched only while some kernel
    // reuses memory. A null result falls through to malloc.
    if (Kernel* kernel = CurrentKernel();
        kernel != nullptr && ndis_detail::kernelsReusingMemory.load() > 0) {
        *VirtualAddress = NdisSystem::Of(*kernel).TakeFreedBlock(Length);
        if (*VirtualAddress != nullptr) {
            return NDIS_STATUS_SUCCESS;
        }
    }
    *VirtualAddress = std::malloc(Length);
    return *VirtualAddress != nullptr ? NDIS_STATUS_SUCCESS : NDIS_STATUS_FAILURE;
}

// When KeepFreedBlock returns true the block has been kept and must not be freed here. Otherwise
// it goes to free, which accepts null.
void NdisFreeMemory(PVOID VirtualAddress, UINT Length, UINT /*MemoryFlags*/) {
    if (Kernel* kernel = CurrentKernel();
        kernel != nullptr && VirtualAddress != nullptr &&
        ndis_detail::kernelsReusingMemory.load() > 0 &&
        NdisSystem::Of(*kernel).KeepFreedBlock(VirtualAddress, Length)) {
        return;
    }
    std::free(VirtualAddress);
}

void NdisAllocateSpinLock(PNDIS_SPIN_LOCK SpinLock) {
    KeInitializeSpinLock(&SpinLock->SpinLock);
    SpinLock->OldIrql = PASSIVE_LEVEL;
}

void NdisFreeSpinLock(PNDIS_SPIN_LOCK /*SpinLock*/) {}

void NdisAcquireSpinLock(PNDIS_SPIN_LOCK SpinLock) {
    KIRQL previous = PASSIVE_LEVEL;
    KeAcquireSpinLock(&SpinLock->SpinLock, &previous);
    // Written only once the lock is ours, so a contender cannot overwrite the holder's level.
    SpinLock->OldIrql = previous;
}

void NdisReleaseSpinLock(PNDIS_SPIN_LOCK SpinLock) {
    KeReleaseSpinLock(&SpinLock->SpinLock, SpinLock->OldIrql);
}

// Leaves OldIrql untouched, so pair it with NdisDprReleaseSpinLock: the plain release would
// restore a level this call never saved.
void NdisDprAcquireSpinLock(PNDIS_SPIN_LOCK SpinLock) {
    KeAcquireSpinLockAtDpcLevel(&SpinLock->SpinLock);
}

void NdisDprReleaseSpinLock(PNDIS_SPIN_LOCK SpinLock) {
    KeReleaseSpinLockFromDpcLevel(&SpinLock->SpinLock);
}

LONG NdisInterlockedIncrement(LONG* Addend) {
    // fetch_add returns the old value, so one is added to report the new: 4 becomes 5 and 5 is
    // returned.
    return std::atomic_ref<LONG>(*Addend).fetch_add(1) + 1;
}

LONG NdisInterlockedDecrement(LONG* Addend) {
    return std::atomic_ref<LONG>(*Addend).fetch_sub(1) - 1;
}

NDIS_STATUS NdisUnicodeStringToAnsiString(PANSI_STRING DestinationString,
                                          PNDIS_STRING SourceString) {
    // The last argument, 0, means no buffer is allocated: the destination must bring its own. Any
    // failure is reported as an overflow.
    return RtlUnicodeStringToAnsiString(DestinationString, SourceString, 0) == STATUS_SUCCESS
               ? NDIS_STATUS_SUCCESS
               : NDIS_STATUS_BUFFER_OVERFLOW;
}

NDIS_STATUS NdisAnsiStringToUnicodeString(PNDIS_STRING DestinationString,
                                          PANSI_STRING SourceString) {
    return RtlAnsiStringToUnicodeString(DestinationString, SourceString, 0) == STATUS_SUCCESS
               ? NDIS_STATUS_SUCCESS
               : NDIS_STATUS_BUFFER_OVERFLOW;
}

void NdisGetCurrentSystemTime(PLARGE_INTEGER pSystemTime) {
    KeQuerySystemTime(pSystemTime);
}
