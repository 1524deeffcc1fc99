/*
 * Describes caller buffers with MDLs and makes them reachable from driver code. An MDL is
 * allocated for an address range, then locked or marked as nonpaged pool, which records the
 * address a driver may use; only then does the system-address lookup return it. Unlocking clears
 * that address, and freeing returns the block to whichever allocator made it.
 */
#include "ddk/io_mdl.h"

#include "ddk/io_manager.h"
#include "ddk/ke_bug.h"
#include "ddk/ke_status.h"
#include "ddk/kernel.h"

namespace {

ULONG_PTR Address(PVOID p) {
    return reinterpret_cast<ULONG_PTR>(p);
}

PVOID FirstByte(PMDL mdl) {
    return MmGetMdlVirtualAddress(mdl);
}

}  // namespace

PMDL AllocateMdlFor(IoManager* manager, PVOID virtualAddress, ULONG length) {
    if (length == 0) {
        return nullptr;
    }
    MdlInternals* block = nullptr;
    // Without a manager the block comes from the heap and must point to itself here, because the
    // lock, unlock and free calls reach their bookkeeping through Internals.
    if (manager != nullptr) {
        block = manager->AllocateMdl();
    } else if ((block = new (std::nothrow) MdlInternals) != nullptr) {
        block->mdl.Internals = block;
    }
    if (block == nullptr) {
        return nullptr;
    }
    MDL& mdl = block->mdl;
    mdl.Size = sizeof(MDL);
    // Splits the address into page base and offset: with 4 KB pages, 0x12345 gives StartVa 0x12000
    // and ByteOffset 0x345.
    mdl.StartVa = reinterpret_cast<PVOID>(Address(virtualAddress) & ~ULONG_PTR{PAGE_SIZE - 1});
    mdl.ByteOffset = static_cast<ULONG>(Address(virtualAddress) & (PAGE_SIZE - 1));
    mdl.ByteCount = length;
    return &mdl;
}

NTSTATUS LockMdlInProcess(PMDL mdl, const std::shared_ptr<UserMemory>& memory) {
    if ((mdl->MdlFlags & MDL_PAGES_LOCKED) != 0) {
        KeBugCheckMessage("MmProbeAndLockPages on an MDL that is already locked");
    }
    ULONG_PTR address = Address(FirstByte(mdl));
    // Process addresses are 32 bits wide. Without this check the cast below would turn 0x100001000
    // into 0x1000 and lock the wrong memory.
    if (memory == nullptr || address > 0xFFFFFFFFu) {
        return STATUS_ACCESS_VIOLATION;
    }
    BYTE* mapped = memory->Translate(static_cast<ULONG>(address), mdl->ByteCount);
    if (mapped == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    mdl->MappedSystemVa = mapped;
    mdl->MdlFlags |= MDL_PAGES_LOCKED;
    // Shares ownership of the process's memory, so the mapped pointer does not outlive it while
    // the MDL stays locked.
    mdl->Internals->pinned = memory;
    return STATUS_SUCCESS;
}

PMDL IoAllocateMdl(PVOID virtualAddress, ULONG length, BOOLEAN secondaryBuffer, BOOLEAN, PIRP irp) {
    IoManager* manager = nullptr;
    if (irp != nullptr) {
        // The IRP's own manager wins over the current kernel's, so this path works whichever
        // kernel is current.
        manager = irp->Internals->manager;
    } else if (Kernel* kernel = CurrentKernel()) {
        manager = &kernel->Io();
    }
    PMDL mdl = AllocateMdlFor(manager, virtualAddress, length);
    if (mdl != nullptr && irp != nullptr) {
        if (!secondaryBuffer || irp->MdlAddress == nullptr) {
            irp->MdlAddress = mdl;
        } else {
            PMDL last = irp->MdlAddress;
            while (last->Next != nullptr) {
                last = last->Next;
            }
            last->Next = mdl;
        }
    }
    return mdl;
}

void IoFreeMdl(PMDL mdl) {
    MdlInternals* block = mdl->Internals;
    if (block->manager != nullptr) {
        block->manager->FreeMdl(*block);  // checks for a second free
        return;
    }
    if (block->freed) {
        KeBugCheckMessage("IoFreeMdl on an MDL that was already freed");
    }
    delete block;
}

NTSTATUS MmProbeAndLockPages(PMDL mdl, KPROCESSOR_MODE accessMode, LOCK_OPERATION) {
    // Kernel addresses are usable as they stand: nothing is translated or pinned.
    if (accessMode == KernelMode) {
        mdl->MappedSystemVa = FirstByte(mdl);
        mdl->MdlFlags |= MDL_PAGES_LOCKED;
        return STATUS_SUCCESS;
    }
    IoProcess* process = CurrentIoProcess();
    if (process == nullptr) {
        return STATUS_ACCESS_VIOLATION;
    }
    return LockMdlInProcess(mdl, process->SharedMemory());
}

void MmUnlockPages(PMDL mdl) {
    if ((mdl->MdlFlags & MDL_PAGES_LOCKED) == 0) {
        KeBugCheckMessage("MmUnlockPages on an MDL that is not locked");
    }
    // MDL_MAPPED_TO_SYSTEM_VA goes too, since the mapping ends with the lock.
    mdl->MdlFlags &= static_cast<CSHORT>(~(MDL_PAGES_LOCKED | MDL_MAPPED_TO_SYSTEM_VA));
    mdl->MappedSystemVa = nullptr;
    mdl->Internals->pinned.reset();
}

void MmBuildMdlForNonPagedPool(PMDL mdl) {
    mdl->MappedSystemVa = FirstByte(mdl);
    mdl->MdlFlags |= MDL_SOURCE_IS_NONPAGED_POOL;
}

PVOID MmGetSystemAddressForMdlSafe(PMDL mdl, MM_PAGE_PRIORITY) {
    // Null means that neither a lock nor MmBuildMdlForNonPagedPool has supplied an address yet.
    if ((mdl->MdlFlags & (MDL_PAGES_LOCKED | MDL_SOURCE_IS_NONPAGED_POOL)) == 0) {
        return nullptr;
    }
    mdl->MdlFlags |= MDL_MAPPED_TO_SYSTEM_VA;
    return mdl->MappedSystemVa;
}
