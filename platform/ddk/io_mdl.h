// Memory descriptor lists. An MDL over a process's buffer is locked with MmProbeAndLockPages,
// which succeeds only when the whole range lies inside the requesting process's I/O window (the
// process whose request the calling thread is serving); the kernel then reaches the buffer
// through MmGetSystemAddressForMdlSafe from any thread until MmUnlockPages.
#pragma once

#include "ddk/io_types.h"

enum LOCK_OPERATION { IoReadAccess, IoWriteAccess, IoModifyAccess };
enum MM_PAGE_PRIORITY { LowPagePriority, NormalPagePriority = 16, HighPagePriority = 32 };

// With an IRP, the MDL is appended to the IRP's MdlAddress chain and freed when it completes.
// Returns null for a length of 0 or when memory runs out.
PMDL IoAllocateMdl(PVOID virtualAddress, ULONG length, BOOLEAN secondaryBuffer, BOOLEAN chargeQuota,
                   PIRP irp);
// Freeing an MDL twice, or one still locked, is a bug check.
void IoFreeMdl(PMDL mdl);

// Windows raises an exception for a bad user range, which drivers catch; here the failure is
// the return value: STATUS_ACCESS_VIOLATION when the range is not wholly inside the current
// process's window (or there is no current process), STATUS_SUCCESS once locked. KernelMode
// locks an MDL over kernel memory as it is.
NTSTATUS MmProbeAndLockPages(PMDL mdl, KPROCESSOR_MODE accessMode, LOCK_OPERATION operation);
void MmUnlockPages(PMDL mdl);
// For an MDL over kernel memory (NDIS buffers): describes it as mapped, nothing to lock.
void MmBuildMdlForNonPagedPool(PMDL mdl);

// The kernel's pointer to a locked (or kernel-memory) MDL's bytes; null otherwise.
PVOID MmGetSystemAddressForMdlSafe(PMDL mdl, MM_PAGE_PRIORITY priority);

// The caller's address of the first byte (a user address for a process's buffer).
inline PVOID MmGetMdlVirtualAddress(PMDL mdl) {
    return reinterpret_cast<PVOID>(reinterpret_cast<ULONG_PTR>(mdl->StartVa) + mdl->ByteOffset);
}
inline ULONG MmGetMdlByteCount(PMDL mdl) {
    return mdl->ByteCount;
}
inline ULONG MmGetMdlByteOffset(PMDL mdl) {
    return mdl->ByteOffset;
}
