/*
 * Answers the requests sent to one test device whose whole state sits in the device extension.
 * Entry creates the device and its link and fills the dispatch table, after which the I/O manager
 * calls the Dispatch functions. Requests end at once through Finish or wait, as a rule in the
 * queue that Pend fills. TakePending, Release and CancelPending take them off that queue under the
 * state's spin lock, and whoever clears the cancel routine owns the request, so a queued request
 * is completed by one of them only.
 */
#include "testing/echo_driver.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "ddk/io.h"
#include "ddk/io_manager.h"

namespace echo_driver {

namespace {

// The service name is the last part of a "\...\<name>" path the I/O manager gives the driver.
std::u16string LastPart(const UNICODE_STRING& path) {
    // Length counts bytes, not characters. Without a backslash rfind gives npos, and npos + 1
    // wraps to 0, so the whole path is the name. For "\Driver\echo" rfind gives 7 and the name
    // starts at index 8.
    const std::u16string_view whole(path.Buffer, path.Length / sizeof(WCHAR));
    return std::u16string(whole.substr(whole.rfind(u'\\') + 1));
}

// The I/O manager calls this with the cancel spin lock held and the cancel routine already
// cleared. The request is still queued then, because TakePending and Release pass over a request
// whose cancel routine is gone, so it has to be unlinked here.
void CancelPending(PDEVICE_OBJECT device, PIRP irp) {
    // The cancel lock is shared by the whole system, so it goes back first, at the IRQL saved in
    // the request, and is not held during the queue work or the completion.
    IoReleaseCancelSpinLock(irp->CancelIrql);
    EchoState& state = StateOf(device);
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    --state.pendingCount;
    KeReleaseSpinLock(&state.lock, irql);
    Finish(irp, STATUS_CANCELLED, 0);
}

// The cancel routine, the pending mark and the queue entry are set under one hold of the lock, so
// the functions that empty the queue find the request complete with all three. The caller must not
// touch the request afterwards: another thread may finish it as soon as the lock is free.
NTSTATUS Pend(EchoState& state, PIRP irp) {
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    IoSetCancelRoutine(irp, CancelPending);
    IoMarkIrpPending(irp);
    InsertTailList(&state.pending, &irp->Tail.Overlay.ListEntry);
    ++state.pendingCount;
    KeReleaseSpinLock(&state.lock, irql);
    return STATUS_PENDING;
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT device, PIRP irp) {
    StateOf(device).creates++;
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchCleanup(PDEVICE_OBJECT device, PIRP irp) {
    EchoState& state = StateOf(device);
    state.cleanups++;
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    // Only requests of the file being cleaned up are taken; those of other files stay queued. Each
    // one is off the queue before it is completed, and the lock is not held during the completion.
    while (PIRP pending = TakePending(state, file)) {
        Finish(pending, STATUS_CANCELLED, 0);
    }
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchClose(PDEVICE_OBJECT device, PIRP irp) {
    StateOf(device).closes++;
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchRead(PDEVICE_OBJECT device, PIRP irp) {
    if (device->Flags & DO_DIRECT_IO) {
        // A queued read is filled later through its MDL. A zero-length read has none, so it is
        // refused here instead of waiting for data it could not take.
        if (irp->MdlAddress == nullptr) {
            return Finish(irp, STATUS_INVALID_PARAMETER, 0);
        }
        return Pend(StateOf(device), irp);
    }
    const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length;
    // An empty read has no buffer to fill and still succeeds, with 0 bytes.
    if (length > 0) {
        std::memset(irp->AssociatedIrp.SystemBuffer, kReadByte, length);
    }
    return Finish(irp, STATUS_SUCCESS, length);
}

NTSTATUS DispatchWrite(PDEVICE_OBJECT device, PIRP irp) {
    const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.Write.Length;
    // The log line reads data[0], so an empty write skips it and succeeds with 0 bytes.
    if (length > 0) {
        const auto* data = static_cast<const BYTE*>(
            (device->Flags & DO_DIRECT_IO)
                ? MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority)
                : irp->AssociatedIrp.SystemBuffer);
        DbgPrint("write %u bytes, first %u\n", length, data[0]);
    }
    return Finish(irp, STATUS_SUCCESS, length);
}

// The record holds a 32-bit address in bytes 0 to 3 and a length in bytes 4 to 7. This must run in
// the context of the process that sent the request, since a user address has its meaning only
// there.
NTSTATUS LockUser(const BYTE* record) {
    ULONG address, length;
    std::memcpy(&address, record, 4);
    std::memcpy(&length, record + 4, 4);
    PMDL mdl =
        IoAllocateMdl(reinterpret_cast<PVOID>(ULONG_PTR{address}), length, FALSE, FALSE, nullptr);
    // Modify access, because the pages are written below. When locking fails there is nothing to
    // unlock and only the MDL is freed; when it succeeds, the pages must be unlocked before the
    // MDL goes.
    const NTSTATUS status = MmProbeAndLockPages(mdl, UserMode, IoModifyAccess);
    if (NT_SUCCESS(status)) {
        auto* bytes = static_cast<BYTE*>(MmGetSystemAddressForMdlSafe(mdl, NormalPagePriority));
        std::memset(bytes, 0xAB, length);
        MmUnlockPages(mdl);
    }
    IoFreeMdl(mdl);
    return status;
}

// Ends every pending control request with `value` as its output; pending reads stay.
void Release(EchoState& state, ULONG value) {
    // Requests move to this local list under the lock and are completed after it is released, so a
    // completion that leads back into the driver does not meet a held lock.
    LIST_ENTRY released;
    InitializeListHead(&released);
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    for (PLIST_ENTRY e = state.pending.Flink; e != &state.pending;) {
        PIRP irp = CONTAINING_RECORD(e, IRP, Tail.Overlay.ListEntry);
        // Step on before the request moves: InsertTailList rewrites its links, and following them
        // afterwards would lead into the released list.
        e = e->Flink;
        if (IoGetCurrentIrpStackLocation(irp)->MajorFunction != IRP_MJ_DEVICE_CONTROL ||
            IoSetCancelRoutine(irp, nullptr) == nullptr) {
            continue;  // a read, or being cancelled right now (the cancel routine ends it)
        }
        RemoveEntryList(&irp->Tail.Overlay.ListEntry);
        --state.pendingCount;
        InsertTailList(&released, &irp->Tail.Overlay.ListEntry);
    }
    KeReleaseSpinLock(&state.lock, irql);
    while (!IsListEmpty(&released)) {
        PIRP irp = CONTAINING_RECORD(RemoveHeadList(&released), IRP, Tail.Overlay.ListEntry);
        const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
        ULONG written = 0;
        // With room for fewer than 4 bytes the request still succeeds, but nothing is copied and
        // Information is 0.
        if (parameters.OutputBufferLength >= sizeof(value)) {
            std::memcpy(irp->AssociatedIrp.SystemBuffer, &value, sizeof(value));
            written = sizeof(value);
        }
        Finish(irp, STATUS_SUCCESS, written);
    }
}

NTSTATUS DispatchControl(PDEVICE_OBJECT device, PIRP irp) {
    EchoState& state = StateOf(device);
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    auto* buffer = static_cast<BYTE*>(irp->AssociatedIrp.SystemBuffer);
    switch (parameters.IoControlCode) {
        case IOCTL_ECHO_BUFFERED: {
            // Under METHOD_BUFFERED input and output share one system buffer, so the bytes change
            // in place. Input 01 02 FF with room for two gives 02 03 and a count of 2; an FF
            // within the count wraps to 00.
            const ULONG count =
                std::min(parameters.InputBufferLength, parameters.OutputBufferLength);
            for (ULONG i = 0; i < count; ++i) {
                buffer[i] = static_cast<BYTE>(buffer[i] + 1);
            }
            return Finish(irp, STATUS_SUCCESS, count);
        }
        case IOCTL_ECHO_DIRECT: {
            auto* out = static_cast<BYTE*>(
                MmGetSystemAddressForMdlSafe(irp->MdlAddress, NormalPagePriority));
            // The input lies in the system buffer and the output goes through the MDL, whose byte
            // count is the room the caller offered.
            const ULONG count =
                std::min(parameters.InputBufferLength, MmGetMdlByteCount(irp->MdlAddress));
            std::memcpy(out, buffer, count);
            return Finish(irp, STATUS_SUCCESS, count);
        }
        case IOCTL_PEND:
            return Pend(state, irp);
        case IOCTL_RELEASE: {
            ULONG value = 0;
            if (parameters.InputBufferLength < sizeof(value)) {
                return Finish(irp, STATUS_BUFFER_TOO_SMALL, 0);
            }
            std::memcpy(&value, buffer, sizeof(value));
            // The release request itself was never queued, so it is not among those it ends; it
            // completes after them.
            Release(state, value);
            return Finish(irp, STATUS_SUCCESS, 0);
        }
        case IOCTL_COUNT: {
            if (parameters.OutputBufferLength < sizeof(EchoCounts)) {
                return Finish(irp, STATUS_BUFFER_TOO_SMALL, 0);
            }
            KIRQL irql;
            KeAcquireSpinLock(&state.lock, &irql);
            // Three creates and one close give 2 open files. The lock keeps the pending count
            // steady; the other two are atomics that change outside it.
            const EchoCounts counts{static_cast<ULONG>(state.creates - state.closes),
                                    static_cast<ULONG>(state.pendingCount), CurrentIoProcessId()};
            KeReleaseSpinLock(&state.lock, irql);
            std::memcpy(buffer, &counts, sizeof(counts));
            return Finish(irp, STATUS_SUCCESS, sizeof(counts));
        }
        case IOCTL_LOCK_USER:
            return Finish(irp, LockUser(buffer), 0);
        case IOCTL_HOLD:
            // Kept apart from the pending queue, so Release, the cleanup and pendingCount all pass
            // it by.
            state.held = irp;
            IoMarkIrpPending(irp);
            return STATUS_PENDING;
        case IOCTL_COMPLETE_TWICE:
            Finish(irp, STATUS_SUCCESS, 0);
            return Finish(irp, STATUS_SUCCESS, 0);
        default:
            return Finish(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

void Unload(PDRIVER_OBJECT driver) {
    // The link name is built again from the driver's name, which must end in the same service name
    // as the registry path Entry was given.
    const std::u16string link = u"\\DosDevices\\" + LastPart(driver->DriverName);
    UNICODE_STRING linkName;
    RtlInitUnicodeString(&linkName, link.c_str());
    IoDeleteSymbolicLink(&linkName);
    IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath, Transfer transfer) {
    const std::u16string service = LastPart(*registryPath);
    const std::u16string device = u"\\Device\\" + service;
    const std::u16string link = u"\\DosDevices\\" + service;
    UNICODE_STRING deviceName, linkName;
    // These calls only point at the two strings, which therefore have to live until the last use
    // of the names.
    RtlInitUnicodeString(&deviceName, device.c_str());
    RtlInitUnicodeString(&linkName, link.c_str());
    PDEVICE_OBJECT object = nullptr;
    NTSTATUS status = IoCreateDevice(driver, sizeof(EchoState), &deviceName, FILE_DEVICE_UNKNOWN, 0,
                                     FALSE, &object);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    EchoState& state = StateOf(object);  // zeroed memory, as a driver gets it
    // An empty list head points at itself, so zeroed memory is not yet an empty list. Both must be
    // ready before the first request arrives.
    KeInitializeSpinLock(&state.lock);
    InitializeListHead(&state.pending);
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
    driver->MajorFunction[IRP_MJ_READ] = DispatchRead;
    driver->MajorFunction[IRP_MJ_WRITE] = DispatchWrite;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
    driver->DriverUnload = Unload;
    // The flag decides whether reads and writes bring an MDL or a system buffer. Control requests
    // follow the method in their own code instead.
    object->Flags |= transfer == Transfer::Direct ? DO_DIRECT_IO : DO_BUFFERED_IO;
    return IoCreateSymbolicLink(&linkName, &deviceName);
}

// A driver entry point has no parameter for the kind of transfer, so each kind has an entry of its
// own.
NTSTATUS BufferedEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    return Entry(driver, registryPath, Transfer::Buffered);
}

NTSTATUS DirectEntry(PDRIVER_OBJECT driver, PUNICODE_STRING registryPath) {
    return Entry(driver, registryPath, Transfer::Direct);
}

}  // namespace

NTSTATUS LoadEchoDriver(Kernel& kernel, const std::u16string& name, Transfer transfer,
                        PDRIVER_OBJECT* driver) {
    return kernel.Io().LoadDriver(name, transfer == Transfer::Direct ? DirectEntry : BufferedEntry,
                                  driver);
}

EchoState& StateOf(PDEVICE_OBJECT device) {
    return *static_cast<EchoState*>(device->DeviceExtension);
}

PIRP TakePending(EchoState& state, PFILE_OBJECT file) {
    PIRP taken = nullptr;
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    for (PLIST_ENTRY e = state.pending.Flink; e != &state.pending; e = e->Flink) {
        PIRP irp = CONTAINING_RECORD(e, IRP, Tail.Overlay.ListEntry);
        if (file == nullptr || IoGetCurrentIrpStackLocation(irp)->FileObject == file) {
            if (IoSetCancelRoutine(irp, nullptr) == nullptr) {
                continue;  // being cancelled right now; the cancel routine ends it
            }
            // The cancel routine is cleared, so the request now belongs to the caller, who must
            // complete it. Unlinking during the walk does no harm because the loop ends here.
            RemoveEntryList(e);
            --state.pendingCount;
            taken = irp;
            break;
        }
    }
    KeReleaseSpinLock(&state.lock, irql);
    return taken;
}

// The results go in before IoCompleteRequest, after which the request may no longer exist. The
// status returned is therefore the parameter and is not read back from the request.
NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

}  // namespace echo_driver
