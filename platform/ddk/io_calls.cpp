/*
 * Turns driver-facing calls into work for the I/O manager that owns the object passed in, or for
 * the current kernel's when no object is given. IRP dispatch, the swap of cancel routines and the
 * cancel protocol are carried out here; the rest is handed on.
 */
#include "ddk/io_calls.h"

#include <atomic>

#include "ddk/io_manager.h"
#include "ddk/ke_bug.h"
#include "ddk/ke_spinlock.h"
#include "ddk/ke_status.h"
#include "ddk/kernel.h"

namespace {

Kernel& RequireKernel(const char* call) {
    Kernel* kernel = CurrentKernel();
    if (kernel == nullptr) {
        KeBugCheckMessage(call);
    }
    return *kernel;
}

}  // namespace

NTSTATUS IoCreateDevice(PDRIVER_OBJECT driverObject, ULONG deviceExtensionSize,
                        PUNICODE_STRING deviceName, DEVICE_TYPE deviceType,
                        ULONG deviceCharacteristics, BOOLEAN exclusive,
                        PDEVICE_OBJECT* deviceObject) {
    DriverInternals& driver = *driverObject->Internals;
    return driver.manager->CreateDevice(driver, deviceExtensionSize, deviceName, deviceType,
                                        deviceCharacteristics, exclusive, deviceObject);
}

void IoDeleteDevice(PDEVICE_OBJECT deviceObject) {
    DeviceInternals& device = *deviceObject->Internals;
    device.manager->DeleteDevice(device);
}

NTSTATUS IoCreateSymbolicLink(PUNICODE_STRING symbolicLinkName, PUNICODE_STRING deviceName) {
    Kernel* kernel = CurrentKernel();
    return kernel != nullptr ? kernel->Io().CreateSymbolicLink(symbolicLinkName, deviceName)
                             : STATUS_UNSUCCESSFUL;
}

NTSTATUS IoDeleteSymbolicLink(PUNICODE_STRING symbolicLinkName) {
    Kernel* kernel = CurrentKernel();
    return kernel != nullptr ? kernel->Io().DeleteSymbolicLink(symbolicLinkName)
                             : STATUS_UNSUCCESSFUL;
}

BOOLEAN IoIsWdmVersionAvailable(UCHAR majorVersion, UCHAR minorVersion) {
    Kernel* kernel = CurrentKernel();
    if (kernel == nullptr) {
        return FALSE;
    }
    const KernelSettings& settings = kernel->Settings();
    if (settings.wdmMajor == 0) {
        return FALSE;  // a system without WDM
    }
    return majorVersion < settings.wdmMajor ||
           (majorVersion == settings.wdmMajor && minorVersion <= settings.wdmMinor);
}

void IoCompleteRequest(PIRP irp, CCHAR) {
    IrpInternals& block = *irp->Internals;
    block.manager->CompleteRequest(block);
}

NTSTATUS IoCallDriver(PDEVICE_OBJECT deviceObject, PIRP irp) {
    PIO_STACK_LOCATION stack = IoGetCurrentIrpStackLocation(irp);
    // Recorded before the call because IoCancelIrp later takes the device for the cancel routine
    // from this stack location.
    stack->DeviceObject = deviceObject;
    PDRIVER_DISPATCH routine = deviceObject->DriverObject->MajorFunction[stack->MajorFunction];
    // A major function without a routine is completed here, since Dispatch bug-checks an IRP that
    // comes back neither completed nor pending.
    if (routine == nullptr) {
        irp->IoStatus.Status = STATUS_INVALID_DEVICE_REQUEST;
        irp->IoStatus.Information = 0;
        IoCompleteRequest(irp, IO_NO_INCREMENT);
        return STATUS_INVALID_DEVICE_REQUEST;
    }
    return routine(deviceObject, irp);
}

PDRIVER_CANCEL IoSetCancelRoutine(PIRP irp, PDRIVER_CANCEL cancelRoutine) {
    // The exchange decides races: when two threads both swap in null, only one gets the routine
    // back, and that one handles the cancellation.
    return std::atomic_ref<PDRIVER_CANCEL>(irp->CancelRoutine).exchange(cancelRoutine);
}

void IoAcquireCancelSpinLock(PKIRQL irql) {
    Kernel& kernel = RequireKernel("IoAcquireCancelSpinLock on a thread without a kernel");
    KeAcquireSpinLock(kernel.Io().CancelSpinLock(), irql);
}

void IoReleaseCancelSpinLock(KIRQL irql) {
    Kernel& kernel = RequireKernel("IoReleaseCancelSpinLock on a thread without a kernel");
    KeReleaseSpinLock(kernel.Io().CancelSpinLock(), irql);
}

BOOLEAN IoCancelIrp(PIRP irp) {
    IoManager& manager = *irp->Internals->manager;
    // The caller's thread may have no kernel current, but the lock calls below and the cancel
    // routine need one.
    KernelScope scope(manager.OwningKernel());
    KIRQL irql;
    IoAcquireCancelSpinLock(&irql);
    // Set before the routine is taken, so a driver that installs its routine too late for this
    // call can still find Cancel set.
    irp->Cancel = TRUE;
    PDRIVER_CANCEL routine = IoSetCancelRoutine(irp, nullptr);
    if (routine == nullptr) {
        IoReleaseCancelSpinLock(irql);
        return FALSE;
    }
    // Stored before the call because the routine needs this level to release the lock taken here.
    irp->CancelIrql = irql;
    // The routine releases the cancel spin lock.
    routine(IoGetCurrentIrpStackLocation(irp)->DeviceObject, irp);
    return TRUE;
}
