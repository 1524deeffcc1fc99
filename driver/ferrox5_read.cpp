// Reads: a read (IRP_MJ_READ or IOCTL_READ_FRAME) queues on the handle's instance until a frame
// arrives, and leaves the queue early through the cancel routine, IOCTL_CANCEL_READ or the
// instance closing. The instance's read lock decides who takes a read.
//
// Lock order: the cancel spin lock, then a binding's open lock, then an instance's read lock.
#include <atomic>
#include <cstring>

#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// The caller's address of a read's buffer: the start address of its MDL plus the offset.
ULONG_PTR CallerAddress(PIRP irp) {
    return irp->MdlAddress != nullptr
               ? reinterpret_cast<ULONG_PTR>(MmGetMdlVirtualAddress(irp->MdlAddress))
               : 0;
}

BOOLEAN RemoveQueued(OPEN_INSTANCE* instance, PIRP irp) {
    for (PLIST_ENTRY entry = instance->readQueue.Flink; entry != &instance->readQueue;
         entry = entry->Flink) {
        if (entry == &irp->Tail.Overlay.ListEntry) {
            RemoveEntryList(entry);
            return TRUE;
        }
    }
    return FALSE;
}

}  // namespace

NTSTATUS DispatchRead(PDEVICE_OBJECT /*deviceObject*/, PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    PFILE_OBJECT file = FileOf(irp);
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(file));
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_INVALID_HANDLE, 0);
    }
    PMDL mdl = irp->MdlAddress;
    auto* buffer = mdl != nullptr
                       ? static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority))
                       : nullptr;
    if (buffer == nullptr) {
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    // Too short for the capture header: nothing of it may be written.
    if (MmGetMdlByteCount(mdl) < CAPTURE_HEADER_SIZE) {
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_BUFFER_TOO_SMALL, 0);
    }
    const NDIS_STATUS pending = NDIS_STATUS_PENDING;
    std::memcpy(buffer + offsetof(CaptureHeader, status), &pending, sizeof(pending));

    // Under the cancel spin lock a cancel cannot slip in between our look at irp->Cancel and
    // setting the routine, which would leave the read queued for ever.
    KIRQL cancelIrql;
    IoAcquireCancelSpinLock(&cancelIrql);
    NdisAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* instance = FindOpenInstance(binding, FileOpenId(file));
    if (instance == nullptr || irp->Cancel) {
        NdisReleaseSpinLock(&binding->openLock);
        IoReleaseCancelSpinLock(cancelIrql);
        DereferenceBinding(binding);
        return CompleteIrp(irp, instance == nullptr ? STATUS_INVALID_HANDLE : STATUS_CANCELLED, 0);
    }
    IoSetCancelRoutine(irp, CancelRead);
    IoMarkIrpPending(irp);
    instance->active = TRUE;
    NdisAcquireSpinLock(&instance->readLock);
    InsertTailList(&instance->readQueue, &irp->Tail.Overlay.ListEntry);
    NdisReleaseSpinLock(&instance->readLock);
    NdisReleaseSpinLock(&binding->openLock);
    IoReleaseCancelSpinLock(cancelIrql);
    DereferenceBinding(binding);
    return STATUS_PENDING;
}

void CancelRead(PDEVICE_OBJECT /*deviceObject*/, PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    PFILE_OBJECT file = FileOf(irp);
    BOOLEAN removed = FALSE;
    if (ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(file))) {
        NdisAcquireSpinLock(&binding->openLock);
        if (OPEN_INSTANCE* instance = FindOpenInstance(binding, FileOpenId(file))) {
            NdisAcquireSpinLock(&instance->readLock);
            removed = RemoveQueued(instance, irp);
            NdisReleaseSpinLock(&instance->readLock);
        }
        NdisReleaseSpinLock(&binding->openLock);
        DereferenceBinding(binding);
    }
    if (removed) {
        IoSetCancelRoutine(irp, nullptr);
        IoReleaseCancelSpinLock(irp->CancelIrql);
        CompleteIrp(irp, STATUS_CANCELLED, 0);
        return;
    }
    DbgPrint("DID NOT Remove Pending Read\n");
    IoReleaseCancelSpinLock(irp->CancelIrql);
}

void RequeueRead(OPEN_INSTANCE* instance, PIRP irp) {
    KIRQL cancelIrql;
    IoAcquireCancelSpinLock(&cancelIrql);
    NTSTATUS finish = STATUS_PENDING;
    NdisAcquireSpinLock(&instance->readLock);
    if (instance->closed) {
        finish = STATUS_CANCELLED;  // the instance closed while we held the read
    } else if (irp->Cancel) {
        finish = STATUS_CANCELLED;  // cancelled while off the queue: nobody else will
    } else {
        InsertTailList(&instance->readQueue, &irp->Tail.Overlay.ListEntry);
        IoSetCancelRoutine(irp, CancelRead);
    }
    const BOOLEAN closed = instance->closed;
    NdisReleaseSpinLock(&instance->readLock);
    IoReleaseCancelSpinLock(cancelIrql);
    if (finish == STATUS_PENDING) {
        return;
    }
    if (closed) {
        CompleteReadClosed(irp);
    } else {
        CompleteIrp(irp, STATUS_CANCELLED, 0);
    }
}

NTSTATUS CancelReadControl(DRIVER_GLOBALS& globals, PIRP irp) {
    PFILE_OBJECT file = FileOf(irp);
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(file));
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    NdisAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* instance = FindOpenInstance(binding, FileOpenId(file));
    if (instance == nullptr) {
        NdisReleaseSpinLock(&binding->openLock);
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    const ULONG_PTR target = CallerAddress(irp);
    PIRP cancelled = nullptr;
    if (target != 0) {
        NdisAcquireSpinLock(&instance->readLock);
        for (PLIST_ENTRY entry = instance->readQueue.Flink; entry != &instance->readQueue;
             entry = entry->Flink) {
            PIRP read = CONTAINING_RECORD(entry, IRP, Tail.Overlay.ListEntry);
            const ULONG_PTR address = CallerAddress(read);
            if (address == 0) {
                break;
            }
            if (address == target) {
                // Taken off the queue under the lock: the cancel routine and the receive path
                // can no longer find it.
                RemoveEntryList(entry);
                IoSetCancelRoutine(read, nullptr);
                cancelled = read;
                break;
            }
        }
        NdisReleaseSpinLock(&instance->readLock);
    }
    NdisReleaseSpinLock(&binding->openLock);
    DereferenceBinding(binding);
    if (cancelled != nullptr) {
        CompleteIrp(cancelled, STATUS_CANCELLED, 0);
    }
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

}  // namespace ferrox5
