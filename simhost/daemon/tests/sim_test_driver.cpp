/*
 * Implements a small kernel-style test driver that completes its requests at once, except for a
 * pend request, which it parks on a per-device queue. A parked request ends through a release
 * request, the cleanup of its file or its cancel routine. Clearing the cancel routine decides who
 * owns it, so two of these paths cannot complete the same request. Requests are completed after
 * the device's spin lock is released. Entry connects the dispatch routines to the driver object,
 * and LoadSimTestDriver passes Entry to the I/O manager.
 */
#include "sim_test_driver.h"

#include <algorithm>
#include <cstring>

#include "ddk/io.h"
#include "ddk/io_manager.h"
#include "win32/interlocked.h"

namespace simtest {

namespace {

// Lives in the device extension. The lock guards the queue and pendingCount, which change
// together; openFiles is changed by interlocked operations without the lock.
struct DeviceState {
    KSPIN_LOCK lock;
    LIST_ENTRY pending;
    LONG openFiles;
    LONG pendingCount;
};

DeviceState& StateOf(PDEVICE_OBJECT device) {
    return *static_cast<DeviceState*>(device->DeviceExtension);
}

// Returns the status from the parameter because the request may no longer exist once
// IoCompleteRequest has run.
NTSTATUS Finish(PIRP irp, NTSTATUS status, ULONG_PTR information) {
    irp->IoStatus.Status = status;
    irp->IoStatus.Information = information;
    IoCompleteRequest(irp, IO_NO_INCREMENT);
    return status;
}

// Takes a pending request off the queue (of `file`, or of any file), its cancel routine
// cleared; null when none is left.
PIRP TakePending(DeviceState& state, PFILE_OBJECT file) {
    PIRP taken = nullptr;
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    for (PLIST_ENTRY e = state.pending.Flink; e != &state.pending; e = e->Flink) {
        PIRP irp = CONTAINING_RECORD(e, IRP, Tail.Overlay.ListEntry);
        if (file == nullptr || IoGetCurrentIrpStackLocation(irp)->FileObject == file) {
            // The swap is atomic: a null result means cancellation has already claimed the
            // request. Its entry must stay linked, since CancelPending unlinks it and lowers the
            // count itself.
            if (IoSetCancelRoutine(irp, nullptr) == nullptr) {
                continue;  // being cancelled right now; the cancel routine ends it
            }
            RemoveEntryList(e);
            --state.pendingCount;
            taken = irp;
            break;
        }
    }
    KeReleaseSpinLock(&state.lock, irql);
    return taken;
}

// Entered with the system's cancel spin lock held, which is released first at the IRQL saved in
// the request. TakePending leaves a claimed request linked, so the entry is still there to remove.
void CancelPending(PDEVICE_OBJECT device, PIRP irp) {
    IoReleaseCancelSpinLock(irp->CancelIrql);
    DeviceState& state = StateOf(device);
    KIRQL irql;
    KeAcquireSpinLock(&state.lock, &irql);
    RemoveEntryList(&irp->Tail.Overlay.ListEntry);
    --state.pendingCount;
    KeReleaseSpinLock(&state.lock, irql);
    Finish(irp, STATUS_CANCELLED, 0);
}

NTSTATUS DispatchCreate(PDEVICE_OBJECT device, PIRP irp) {
    InterlockedIncrement(&StateOf(device).openFiles);
    return Finish(irp, STATUS_SUCCESS, 0);
}

// Ends what the closing file still has parked and leaves the requests of other files queued. The
// cleanup request itself completes last.
NTSTATUS DispatchCleanup(PDEVICE_OBJECT device, PIRP irp) {
    PFILE_OBJECT file = IoGetCurrentIrpStackLocation(irp)->FileObject;
    while (PIRP pending = TakePending(StateOf(device), file)) {
        Finish(pending, STATUS_CANCELLED, 0);
    }
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchClose(PDEVICE_OBJECT device, PIRP irp) {
    InterlockedDecrement(&StateOf(device).openFiles);
    return Finish(irp, STATUS_SUCCESS, 0);
}

NTSTATUS DispatchRead(PDEVICE_OBJECT, PIRP irp) {
    const ULONG length = IoGetCurrentIrpStackLocation(irp)->Parameters.Read.Length;
    if (length > 0) {
        std::memset(irp->AssociatedIrp.SystemBuffer, kReadByte, length);
    }
    return Finish(irp, STATUS_SUCCESS, length);
}

// Drops the data and reports the full length as written.
NTSTATUS DispatchWrite(PDEVICE_OBJECT, PIRP irp) {
    return Finish(irp, STATUS_SUCCESS, IoGetCurrentIrpStackLocation(irp)->Parameters.Write.Length);
}

NTSTATUS DispatchControl(PDEVICE_OBJECT device, PIRP irp) {
    DeviceState& state = StateOf(device);
    const auto& parameters = IoGetCurrentIrpStackLocation(irp)->Parameters.DeviceIoControl;
    auto* buffer = static_cast<BYTE*>(irp->AssociatedIrp.SystemBuffer);
    switch (parameters.IoControlCode) {
        case IOCTL_SIMTEST_ECHO: {
            // Input and output share one system buffer, so the bytes change in place. With 4 bytes
            // in and room for 2 out, two bytes are raised by one and 2 is reported; 255 wraps to
            // 0.
            const ULONG count =
                std::min(parameters.InputBufferLength, parameters.OutputBufferLength);
            for (ULONG i = 0; i < count; ++i) {
                buffer[i] = static_cast<BYTE>(buffer[i] + 1);
            }
            return Finish(irp, STATUS_SUCCESS, count);
        }
        case IOCTL_SIMTEST_PEND: {
            KIRQL irql;
            // Holding the lock across all four steps keeps TakePending from seeing a half-queued
            // request, and makes a CancelPending that starts early wait until the entry is linked.
            // After the unlock another thread may complete the request, so it is not touched
            // again.
            KeAcquireSpinLock(&state.lock, &irql);
            IoSetCancelRoutine(irp, CancelPending);
            IoMarkIrpPending(irp);
            InsertTailList(&state.pending, &irp->Tail.Overlay.ListEntry);
            ++state.pendingCount;
            KeReleaseSpinLock(&state.lock, irql);
            return STATUS_PENDING;
        }
        case IOCTL_SIMTEST_RELEASE: {
            ULONG value = 0;
            if (parameters.InputBufferLength < sizeof(value)) {
                return Finish(irp, STATUS_BUFFER_TOO_SMALL, 0);
            }
            std::memcpy(&value, buffer, sizeof(value));
            while (PIRP pending = TakePending(state, nullptr)) {
                const auto& pendingParameters =
                    IoGetCurrentIrpStackLocation(pending)->Parameters.DeviceIoControl;
                ULONG written = 0;
                // A parked request with too small an output buffer still succeeds, with 0 bytes;
                // one with room for a ULONG gets the value and reports 4.
                if (pendingParameters.OutputBufferLength >= sizeof(value)) {
                    std::memcpy(pending->AssociatedIrp.SystemBuffer, &value, sizeof(value));
                    written = sizeof(value);
                }
                Finish(pending, STATUS_SUCCESS, written);
            }
            return Finish(irp, STATUS_SUCCESS, 0);
        }
        case IOCTL_SIMTEST_COUNT: {
            if (parameters.OutputBufferLength < sizeof(SimTestCounts)) {
                return Finish(irp, STATUS_BUFFER_TOO_SMALL, 0);
            }
            KIRQL irql;
            KeAcquireSpinLock(&state.lock, &irql);
            // Adding 0 is an atomic read of openFiles, which the lock does not cover; pendingCount
            // needs the lock.
            const SimTestCounts counts{
                static_cast<ULONG>(InterlockedExchangeAdd(&state.openFiles, 0)),
                static_cast<ULONG>(state.pendingCount), CurrentIoProcessId()};
            KeReleaseSpinLock(&state.lock, irql);
            std::memcpy(buffer, &counts, sizeof(counts));
            return Finish(irp, STATUS_SUCCESS, sizeof(counts));
        }
        default:
            return Finish(irp, STATUS_INVALID_DEVICE_REQUEST, 0);
    }
}

void Unload(PDRIVER_OBJECT driver) {
    UNICODE_STRING link;
    RtlInitUnicodeString(&link, u"\\DosDevices\\SimTest");
    IoDeleteSymbolicLink(&link);
    IoDeleteDevice(driver->DeviceObject);
}

NTSTATUS Entry(PDRIVER_OBJECT driver, PUNICODE_STRING) {
    UNICODE_STRING name, link;
    RtlInitUnicodeString(&name, u"\\Device\\SimTest");
    RtlInitUnicodeString(&link, u"\\DosDevices\\SimTest");
    PDEVICE_OBJECT device;
    NTSTATUS status =
        IoCreateDevice(driver, sizeof(DeviceState), &name, FILE_DEVICE_UNKNOWN, 0, FALSE, &device);
    if (!NT_SUCCESS(status)) {
        return status;
    }
    // The lock and list head must be ready before a dispatch routine uses them. The two counters
    // are not set here and rely on the extension starting zeroed.
    DeviceState& state = StateOf(device);
    KeInitializeSpinLock(&state.lock);
    InitializeListHead(&state.pending);
    driver->MajorFunction[IRP_MJ_CREATE] = DispatchCreate;
    driver->MajorFunction[IRP_MJ_CLEANUP] = DispatchCleanup;
    driver->MajorFunction[IRP_MJ_CLOSE] = DispatchClose;
    driver->MajorFunction[IRP_MJ_READ] = DispatchRead;
    driver->MajorFunction[IRP_MJ_WRITE] = DispatchWrite;
    driver->MajorFunction[IRP_MJ_DEVICE_CONTROL] = DispatchControl;
    driver->DriverUnload = Unload;
    // Makes reads and writes arrive with a system buffer, which DispatchRead fills.
    device->Flags |= DO_BUFFERED_IO;
    return IoCreateSymbolicLink(&link, &name);
}

}  // namespace

NTSTATUS LoadSimTestDriver(Kernel& kernel) {
    return kernel.Io().LoadDriver(u"SimTest", Entry);
}

}  // namespace simtest
