// The I/O manager calls a driver makes. Calls with a driver or device argument work on that
// object's kernel; the others (symbolic links, the cancel spin lock, IoIsWdmVersionAvailable) on
// the calling thread's current kernel. Dispatch routines and cancel routines are always entered
// with their kernel current.
#pragma once

#include "ddk/io_types.h"

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG deviceExtensionSize,
                        PUNICODE_STRING deviceName, DEVICE_TYPE deviceType,
                        ULONG deviceCharacteristics, BOOLEAN exclusive,
                        PDEVICE_OBJECT* deviceObject);
// The device leaves the name space at once; its memory lives on while files still use it, and
// requests on those files fail with STATUS_NO_SUCH_DEVICE.
void IoDeleteDevice(PDEVICE_OBJECT deviceObject);

// Link names "\DosDevices\Name" and "\??\Name" are the same; user mode opens "\\.\Name".
NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName);
NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName);

BOOLEAN IoIsWdmVersionAvailable(UCHAR majorVersion, UCHAR minorVersion);

inline PIO_STACK_LOCATION IoGetCurrentIrpStackLocation(PIRP irp) {
    return irp->Tail.Overlay.CurrentStackLocation;
}
inline void IoMarkIrpPending(PIRP irp) {
    IoGetCurrentIrpStackLocation(irp)->Control |= SL_PENDING_RETURNED;
}

// Completes the IRP: buffered output goes back to the caller, the I/O manager's MDLs are
// unlocked and freed, and the requester learns IoStatus. Completing an IRP twice, or with a
// cancel routine still set, is a bug check.
void IoCompleteRequest(PIRP irp, CCHAR priorityBoost);

// Sends an IRP to a driver's dispatch routine (the I/O manager does this for every request).
NTSTATUS IoCallDriver(PDEVICE_OBJECT deviceObject, PIRP irp);

// Atomically replaces the IRP's cancel routine and returns the previous one.
PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL cancelRoutine);
void IoAcquireCancelSpinLock(PKIRQL irql);
void IoReleaseCancelSpinLock(KIRQL irql);
// Marks the IRP cancelled and calls its cancel routine (under the cancel spin lock, which the
// routine releases with irp->CancelIrql). FALSE when the IRP had no cancel routine.
BOOLEAN IoCancelIrp(PIRP irp);
