// The control device's handles: create, cleanup and close, and the device control requests that
// tie a handle to a binding and an instance (bind, look up, open instance, filter program).
#include <cstring>

#include "driver/ferrox5.h"

namespace ferrox5 {
namespace {

// The adapter name at the start of a request's input. Converted from ANSI when the system has
// WDM; on the 9x family the input itself is the counted name. A name without a NUL ends with
// the input buffer, so nothing beyond it is read.
NTSTATUS ReadAdapterName(DRIVER_GLOBALS& globals, PIRP irp, PUNICODE_STRING name,
                         BOOLEAN* allocated) {
    auto* input = static_cast<PCHAR>(irp->AssociatedIrp.SystemBuffer);
    ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.InputBufferLength;
    if (input == nullptr) {
        length = 0;
    }
    *allocated = FALSE;
    NdisZeroMemory(name, sizeof(*name));
    if (!globals.wdm) {
        // The name points into the request's own buffer, so it must not be used once the irp is
        // completed. Length is capped and made even: 7 input bytes give 6, and 70000 give 0xFFFE.
        name->Buffer = reinterpret_cast<PWSTR>(input);
        name->Length = static_cast<USHORT>((length < 0xFFFE ? length : 0xFFFE) & ~ULONG{1});
        name->MaximumLength = name->Length;
        return STATUS_SUCCESS;
    }
    ULONG characters = 0;
    while (characters < length && input[characters] != '\0') {
        ++characters;
    }
    // The UTF-16 form must fit a counted string's 16-bit length.
    if (characters > 0x7FFE) {
        // The converted string also gets a terminating NUL: 0x7FFE characters take 0xFFFC bytes
        // plus 2, which is 0xFFFE and fits, while 0x7FFF would need 0x10000.
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    ANSI_STRING ansi;
    ansi.Buffer = input;
    ansi.Length = static_cast<USHORT>(characters);
    ansi.MaximumLength = static_cast<USHORT>(characters);
    if (!NT_SUCCESS(RtlAnsiStringToUnicodeString(name, &ansi, TRUE))) {
        return STATUS_INSUFFICIENT_RESOURCES;
    }
    *allocated = TRUE;
    return STATUS_SUCCESS;
}

void FreeAdapterName(PUNICODE_STRING name, BOOLEAN allocated) {
    if (allocated) {
        RtlFreeUnicodeString(name);
    }
}

NTSTATUS BindAdapter(DRIVER_GLOBALS& globals, PIRP irp) {
    UNICODE_STRING name;
    BOOLEAN allocated;
    if (!NT_SUCCESS(ReadAdapterName(globals, irp, &name, &allocated))) {
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    // Marked before CreateBinding, which may complete the irp at once or leave that to another
    // thread. Once marked, STATUS_PENDING has to be returned even when the bind has already ended,
    // and the outcome travels in the irp, not in the local status.
    IoMarkIrpPending(irp);
    NDIS_STATUS status;
    CreateBinding(&status, nullptr, &name, irp);
    FreeAdapterName(&name, allocated);
    return STATUS_PENDING;
}

NTSTATUS LookupAdapter(DRIVER_GLOBALS& globals, PIRP irp) {
    UNICODE_STRING name;
    BOOLEAN allocated;
    if (!NT_SUCCESS(ReadAdapterName(globals, irp, &name, &allocated))) {
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    // Success says only that the name could be read; the binding list is not consulted and no data
    // is returned.
    FreeAdapterName(&name, allocated);
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

// Ties a new instance to a binding that must exist already; an unknown name ends in
// STATUS_NO_SUCH_DEVICE. The reference taken by the lookup keeps the binding from being freed
// while the instance is linked into it.
NTSTATUS OpenInstance(DRIVER_GLOBALS& globals, PIRP irp) {
    UNICODE_STRING name;
    BOOLEAN allocated;
    if (!NT_SUCCESS(ReadAdapterName(globals, irp, &name, &allocated))) {
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    ADAPTER_BINDING* binding = ReferenceBindingByName(globals, &name);
    FreeAdapterName(&name, allocated);
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_NO_SUCH_DEVICE, 0);
    }
    auto* instance = static_cast<OPEN_INSTANCE*>(AllocateZeroed(sizeof(OPEN_INSTANCE)));
    if (instance == nullptr) {
        DereferenceBinding(binding);
        return CompleteIrp(irp, STATUS_INSUFFICIENT_RESOURCES, 0);
    }
    instance->id = NextId(globals);
    instance->binding = binding;
    instance->references = 1;  // the binding's list
    NdisAllocateSpinLock(&instance->readLock);
    InitializeListHead(&instance->readQueue);

    NdisAcquireSpinLock(&binding->openLock);
    // From here the list owns the instance through the one reference set above; CloseOpenInstance
    // gives it up.
    InsertTailList(&binding->openInstances, &instance->links);
    NdisReleaseSpinLock(&binding->openLock);
    // The handle gets ids, not pointers, so later requests look both up again and notice if either
    // has gone. This is done while the reference still protects binding->id.
    SetFileContext(FileOf(irp), binding->id, instance->id);
    DereferenceBinding(binding);
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

// The program is checked and decoded here, once, so the receive path only runs it. A program
// that is refused leaves the one set before in place.
NTSTATUS SetFilterProgram(DRIVER_GLOBALS& globals, PIRP irp) {
    PFILE_OBJECT file = FileOf(irp);
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(file));
    if (binding == nullptr) {
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    const ULONG length =
        IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.InputBufferLength;
    FILTER_PROGRAM made;
    NdisZeroMemory(&made, sizeof(made));
    NTSTATUS status = STATUS_SUCCESS;
    if (length != 0) {
        // Decoded into a local before openLock is taken, so the lock covers just the search and
        // the swap. Input of 0 bytes skips this and leaves made empty, which removes the current
        // program.
        status = FilterMake(&made, irp->AssociatedIrp.SystemBuffer, length);
    }

    FILTER_PROGRAM old;
    NdisZeroMemory(&old, sizeof(old));
    BOOLEAN found = FALSE;
    NdisAcquireSpinLock(&binding->openLock);
    OPEN_INSTANCE* instance = FindOpenInstance(binding, FileOpenId(file));
    if (instance != nullptr && status != STATUS_INVALID_PARAMETER) {
        found = TRUE;
        // The old program is moved out and freed after the lock is released. The instance then
        // owns what made holds, which is why made is freed below only when no instance was found.
        old = instance->filter;
        instance->filter = made;  // empty when memory ran out: no program
    } else if (instance != nullptr) {
        found = TRUE;
    }
    NdisReleaseSpinLock(&binding->openLock);
    DereferenceBinding(binding);

    if (!found) {
        FilterFree(&made);
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    FilterFree(&old);
    return CompleteIrp(irp, status, 0);
}

void FreeInstance(OPEN_INSTANCE* instance) {
    FilterFree(&instance->filter);
    NdisFreeSpinLock(&instance->readLock);
    FreeMemory(instance, sizeof(*instance));
}

}  // namespace

// The irp belongs to the I/O manager again after IoCompleteRequest, so the status is returned from
// the argument, not read back from the irp. Callers must be done with the irp and its buffers.
NTSTATUS CompleteIrp(PIRP irp, NTSTATUS status, ULONG_PTR information, CCHAR boost) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, boost);
    return status;
}

// The caller holds openLock and keeps it while it uses the result, unless it takes a reference of
// its own. Id 0, which DispatchCreate stores, means no instance.
OPEN_INSTANCE* FindOpenInstance(ADAPTER_BINDING* binding, ULONG64 id) {
    if (id == 0) {
        return nullptr;
    }
    for (PLIST_ENTRY entry = binding->openInstances.Flink; entry != &binding->openInstances;
         entry = entry->Flink) {
        auto* instance = CONTAINING_RECORD(entry, OPEN_INSTANCE, links);
        if (instance->id == id) {
            return instance;
        }
    }
    return nullptr;
}

void ReferenceInstance(OPEN_INSTANCE* instance) {
    InterlockedIncrement(&instance->references);
}

// The thread that brings the count to 0 frees the instance, so callers must not touch it after
// giving up their reference.
void DereferenceInstance(OPEN_INSTANCE* instance) {
    if (InterlockedDecrement(&instance->references) == 0) {
        FreeInstance(instance);
    }
}

void CompleteReadClosed(PIRP irp) {
    PMDL mdl = irp->MdlAddress;
    auto* buffer = mdl != nullptr
                       ? static_cast<UCHAR*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority))
                       : nullptr;
    // Reads are queued only with room for the whole capture header.
    if (buffer != nullptr && MmGetMdlByteCount(mdl) >= CAPTURE_HEADER_SIZE) {
        // Marks the capture as empty and closing. The fields are copied bytewise, since the
        // caller's buffer need not be aligned for them.
        const ULONG zero = 0;
        const NDIS_STATUS closing = NDIS_STATUS_CLOSING;
        std::memcpy(buffer + offsetof(CaptureHeader, frameLength), &zero, sizeof(zero));
        std::memcpy(buffer + offsetof(CaptureHeader, status), &closing, sizeof(closing));
    }
    CompleteIrp(irp, STATUS_CANCELLED, 0, IO_NETWORK_INCREMENT);
}

// The caller holds binding->openLock; readLock is taken inside it, so code needing both must keep
// that order. Queued reads are completed with STATUS_CANCELLED, and the list's reference is
// dropped last. That may free the instance, so the caller must not use it afterwards.
void CloseOpenInstance(OPEN_INSTANCE* instance) {
    RemoveEntryList(&instance->links);
    instance->active = FALSE;
    NdisAcquireSpinLock(&instance->readLock);
    // Set before the queue is emptied: code that tests closed under readLock before queuing can
    // then add no read behind the drain.
    instance->closed = TRUE;
    NdisReleaseSpinLock(&instance->readLock);
    for (;;) {
        NdisAcquireSpinLock(&instance->readLock);
        if (IsListEmpty(&instance->readQueue)) {
            NdisReleaseSpinLock(&instance->readLock);
            break;
        }
        PIRP irp =
            CONTAINING_RECORD(RemoveHeadList(&instance->readQueue), IRP, Tail.Overlay.ListEntry);
        // A cancel routine already under way finds the read gone and leaves it to us.
        IoSetCancelRoutine(irp, nullptr);
        NdisReleaseSpinLock(&instance->readLock);
        CompleteReadClosed(irp);
    }
    DereferenceInstance(instance);
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT /*deviceObject*/, PIRP irp) {
    if (ProtocolHandle(Globals()) == nullptr) {
        return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
    // A new handle starts with no binding and no instance; the lookups treat id 0 as nothing to
    // find.
    SetFileContext(FileOf(irp), 0, 0);
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

// May run more than once for a handle: the first run sets both ids to 0, so a later one finds no
// binding and just completes the irp.
NTSTATUS DispatchCleanupClose(PDEVICE_OBJECT /*deviceObject*/, PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    PFILE_OBJECT file = FileOf(irp);
    ADAPTER_BINDING* binding = ReferenceLiveBinding(globals, FileBindingId(file));
    if (binding != nullptr) {
        NdisAcquireSpinLock(&binding->openLock);
        OPEN_INSTANCE* instance = FindOpenInstance(binding, FileOpenId(file));
        if (instance != nullptr) {
            instance->active = FALSE;
            CloseOpenInstance(instance);
        }
        const BOOLEAN empty = IsListEmpty(&binding->openInstances);
        NdisReleaseSpinLock(&binding->openLock);
        if (empty) {
            // An application's binding closes with its last instance; one NDIS made stays.
            NDIS_STATUS status = NDIS_STATUS_SUCCESS;
            // Passes our reference on: CloseBinding either frees the binding or, for one made by
            // NDIS, just drops the reference.
            CloseBinding(&status, binding, FALSE, TRUE);
        } else {
            DereferenceBinding(binding);
        }
    }
    SetFileContext(file, 0, 0);
    return CompleteIrp(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchDeviceControl(PDEVICE_OBJECT deviceObject, PIRP irp) {
    DRIVER_GLOBALS& globals = Globals();
    irp->IoStatus.Information = 0;
    switch (IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl.IoControlCode) {
        case IOCTL_BIND_ADAPTER:
            return BindAdapter(globals, irp);
        case IOCTL_LOOKUP_ADAPTER:
            return LookupAdapter(globals, irp);
        case IOCTL_OPEN_INSTANCE:
            return OpenInstance(globals, irp);
        case IOCTL_NO_OPERATION:
            return CompleteIrp(irp, STATUS_SUCCESS, 0);
        case IOCTL_NDIS_REQUEST:
            return NdisRequestControl(globals, irp);
        case IOCTL_SEND_FRAME:
            return SendFrameControl(globals, irp);
        case IOCTL_READ_FRAME:
            return DispatchRead(deviceObject, irp);
        case IOCTL_CANCEL_READ:
            return CancelReadControl(globals, irp);
        case IOCTL_DRIVER_REQUEST:
            return DriverRequestControl(globals, irp);
        case IOCTL_SET_FILTER_PROGRAM:
            return SetFilterProgram(globals, irp);
        default:
            return CompleteIrp(irp, STATUS_UNSUCCESSFUL, 0);
    }
}

}  // namespace ferrox5
